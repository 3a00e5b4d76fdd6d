/*
 * Answers a plug-in's host callbacks the way REAPER would and records what the plug-in does with
 * the answers. options() puts a placement's track and take into a hook; a callback passes through
 * it to answer(), which deals with the product string, function look-ups and parent queries and
 * declines the rest. lookUp() hands out addresses of the stubs below. A stub is a plain function
 * without a host pointer, so it finds its host through current() and records the call there.
 * hostsLock guards the list of hosts and each host's own lock guards its records; the two are not
 * held together.
 */
#include "ReaperLikeHost.h"

#include <pluginterfaces/fst/fst.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace vsthost
{

namespace
{
    // The name stub gets no size argument, so a caller's buffer must hold at least this many
    // bytes.
    constexpr size_t trackNameBufferSize = 2048;

    std::mutex hostsLock;
    std::vector<ReaperLikeHost*> liveHosts;     // the last one is current

    // Both belong to the process and are not reset when a host goes away. They are atomic because
    // they are updated outside any lock.
    std::atomic<int> processLookups { 0 };
    std::atomic<bool> processLookupsAllResolved { true };

    using MediaObject = ReaperLikeHost::MediaObject;

    // The pointer must be null or one that answer() handed out: it is cast back to MediaObject
    // unchecked, so a foreign pointer would be read as the wrong type.
    std::string describe (const void* object)
    {
        if (object == nullptr)
            return "null";

        const auto* media = static_cast<const MediaObject*> (object);
        return media->kind + " " + media->name;
    }

    std::string describe (bool flag)             { return flag ? "true" : "false"; }

    // The stream's default format keeps six significant digits: 12.5 becomes "12.5", 0.0 becomes
    // "0" and 1234567.0 becomes "1.23457e+06". Tests that compare arguments as text have to expect
    // this form.
    std::string describe (double number)
    {
        std::ostringstream text;
        text << number;
        return text.str();
    }

    // Does nothing when no host exists. The host is used after current() has released hostsLock,
    // so it must not be destroyed while a stub may still be running.
    void report (const char* function, const std::string& arguments = {})
    {
        if (auto* host = ReaperLikeHost::current())
            host->record (function, arguments);
    }

    //==============================================================================
    // The stubs, with REAPER's signatures.
    int stubAudio_IsRunning()
    {
        // Bumps a counter instead of adding to the call list, which would grow with every audio
        // block. Without a host the answer is 0, as for stopped audio.
        auto* host = ReaperLikeHost::current();
        return host != nullptr && host->isAudioRunning() ? 1 : 0;
    }

    double stubGetCursorPosition()          { report ("GetCursorPosition"); return 0.0; }
    void stubOnPlayButton()                 { report ("OnPlayButton"); }
    void stubOnStopButton()                 { report ("OnStopButton"); }
    void stubCSurf_OnRecord()               { report ("CSurf_OnRecord"); }
    void stubCSurf_OnStop()                 { report ("CSurf_OnStop"); }
    void stubCSurf_GoStart()                { report ("CSurf_GoStart"); }

    void stubSetEditCurPos (double seconds, bool moveView, bool seekPlay)
    {
        report ("SetEditCurPos", describe (seconds) + ", " + describe (moveView) + ", " + describe (seekPlay));
    }

    // The returned text belongs to the MediaObject, so it is valid only as long as the host that
    // made the take. A null take is recorded too, and answered with null.
    const char* stubGetTakeName (void* take)
    {
        report ("GetTakeName", describe (static_cast<const void*> (take)));
        return take != nullptr ? static_cast<const MediaObject*> (take)->name.c_str() : nullptr;
    }

    bool stubGetSetMediaTrackInfo_String (void* track, const char* parameterName, char* text, bool set)
    {
        // Recorded before any check, so refused requests show up in the calls as well. A null
        // parameter name is replaced first, since a std::string cannot be made from null.
        report ("GetSetMediaTrackInfo_String",
                describe (static_cast<const void*> (track)) + ", " + (parameterName != nullptr ? parameterName : "null") + ", " + describe (set));

        // Only reading P_NAME is supported; an attempt to set it is refused and changes nothing.
        if (track == nullptr || text == nullptr || parameterName == nullptr || std::strcmp (parameterName, "P_NAME") != 0 || set)
            return false;

        const auto* media = static_cast<const MediaObject*> (track);
        // A refused request leaves the caller's buffer untouched.
        if (! media->nameRequestSucceeds)
            return false;

        // Like REAPER, which is given no size: the name fills the buffer up to its end, so a name
        // of 2048 bytes or more leaves it unterminated.
        const size_t length = std::min (media->name.size(), trackNameBufferSize);
        std::memcpy (text, media->name.data(), length);
        // A name of 2047 bytes still gets its terminator, in the last byte of the buffer.
        if (length < trackNameBufferSize)
            text[length] = 0;

        return true;
    }

    struct Function
    {
        const char* name;
        void* address;
    };

    // Serves both functionNames() and lookUp(), so a new stub needs only an entry here. The
    // plug-in casts the address back to a function pointer by itself, so a stub's signature must
    // match what callers of that name expect; nothing checks it.
    const Function functions[] = {
        { "Audio_IsRunning",             reinterpret_cast<void*> (&stubAudio_IsRunning) },
        { "GetCursorPosition",           reinterpret_cast<void*> (&stubGetCursorPosition) },
        { "OnPlayButton",                reinterpret_cast<void*> (&stubOnPlayButton) },
        { "OnStopButton",                reinterpret_cast<void*> (&stubOnStopButton) },
        { "CSurf_OnRecord",              reinterpret_cast<void*> (&stubCSurf_OnRecord) },
        { "CSurf_OnStop",                reinterpret_cast<void*> (&stubCSurf_OnStop) },
        { "CSurf_GoStart",               reinterpret_cast<void*> (&stubCSurf_GoStart) },
        { "SetEditCurPos",               reinterpret_cast<void*> (&stubSetEditCurPos) },
        { "GetTakeName",                 reinterpret_cast<void*> (&stubGetTakeName) },
        { "GetSetMediaTrackInfo_String", reinterpret_cast<void*> (&stubGetSetMediaTrackInfo_String) },
    };
}

//==============================================================================
const std::vector<std::string>& ReaperLikeHost::functionNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> result;
        for (const auto& f : functions)
            result.emplace_back (f.name);
        return result;
    }();

    return names;
}

ReaperLikeHost::ReaperLikeHost()
{
    // The newest host goes to the end of the list and thereby receives the stubs' reports from now
    // on.
    const std::lock_guard<std::mutex> guard (hostsLock);
    liveHosts.push_back (this);
}

ReaperLikeHost::~ReaperLikeHost()
{
    const std::lock_guard<std::mutex> guard (hostsLock);
    // Hosts may go in any order, so this one is searched for instead of popped. With A, B and C
    // alive, destroying B leaves C current, while destroying C makes B current.
    liveHosts.erase (std::remove (liveHosts.begin(), liveHosts.end(), this), liveHosts.end());
}

ReaperLikeHost* ReaperLikeHost::current()
{
    const std::lock_guard<std::mutex> guard (hostsLock);
    return liveHosts.empty() ? nullptr : liveHosts.back();
}

int ReaperLikeHost::lookupsInProcess()                  { return processLookups.load(); }
bool ReaperLikeHost::everyLookupInProcessResolved()     { return processLookupsAllResolved.load(); }

//==============================================================================
HostOptions ReaperLikeHost::options (Placement placement)
{
    const MediaObject* track = nullptr;
    const MediaObject* take = nullptr;

    {
        // objects is a deque because push_back leaves references to its existing elements valid,
        // so the pointers in earlier hooks survive later calls. Nothing is removed from it while
        // the host lives.
        const std::lock_guard<std::mutex> guard (lock);
        // An empty optional leaves the pointer null, whereas an empty name still makes an object:
        // a track without a name is not the same as no track.
        if (placement.track)
        {
            objects.push_back ({ "track", *placement.track, placement.trackNameRequestSucceeds });
            track = &objects.back();
        }
        if (placement.take)
        {
            objects.push_back ({ "take", *placement.take, true });
            take = &objects.back();
        }
    }

    HostOptions result;
    result.productString = productString;
    // The hook holds a plain pointer to this host. Its return value says whether the opcode was
    // dealt with; the answer itself travels through the last argument.
    result.hook = [this, track, take] (int opcode, int index, intptr_t value, void* ptr, float, intptr_t& answered)
    {
        return answer (track, take, opcode, index, value, ptr, answered);
    };
    return result;
}

ReaperLikeHost::Callback ReaperLikeHost::callback (Placement placement)
{
    auto hook = options (std::move (placement)).hook;

    return [hook] (int opcode, int index, intptr_t value, void* ptr, float opt) -> intptr_t
    {
        intptr_t result = 0;
        if (hook (opcode, index, value, ptr, opt, result))
            return result;

        // Declined opcodes end here: the version query gets 2400, the others 0.
        return opcode == audioMasterVersion ? 2400 : 0;
    };
}

bool ReaperLikeHost::answer (const MediaObject* track, const MediaObject* take, int opcode, int index, intptr_t value, void* ptr, intptr_t& result)
{
    if (opcode == audioMasterGetProductString)
    {
        if (ptr != nullptr)
        {
            const std::lock_guard<std::mutex> guard (lock);
            std::strncpy (static_cast<char*> (ptr), productString.c_str(), kVstMaxProductStrLen - 1);
        }
        // Without a buffer the request still counts as handled, with 0 as its result.
        result = ptr != nullptr ? 1 : 0;
        return true;
    }

    if (opcode != apiOpcode)
        return false;

    if (index == functionLookup)
    {
        result = lookUp (static_cast<const char*> (ptr));
        return true;
    }

    if (index == parentLookup)
    {
        const MediaObject* parent = value == 1 ? track : value == 2 ? take : nullptr;
        // A missing track or take, or any other value, gives 0 but still counts as handled, so the
        // caller does not go on to its default answers.
        result = reinterpret_cast<intptr_t> (parent);
        return true;
    }

    return false;
}

intptr_t ReaperLikeHost::lookUp (const char* name)
{
    // A null name is logged as an empty one, so every look-up leaves an entry.
    const std::string wanted = name != nullptr ? name : "";
    void* address = nullptr;

    {
        const std::lock_guard<std::mutex> guard (lock);
        lookups.push_back (wanted);

        // unresolved wins over the table, which lets a test withhold a function that has a stub.
        // Names must match exactly, including case.
        if (unresolved.count (wanted) == 0)
            for (const auto& f : functions)
                if (wanted == f.name)
                    address = f.address;
    }

    ++processLookups;
    // One failed look-up clears this for the rest of the process; nothing sets it back.
    if (address == nullptr)
        processLookupsAllResolved = false;

    return reinterpret_cast<intptr_t> (address);
}

//==============================================================================
void ReaperLikeHost::record (const std::string& function, const std::string& arguments)
{
    const std::lock_guard<std::mutex> guard (lock);
    calls.push_back ({ function, arguments });
}

bool ReaperLikeHost::isAudioRunning()
{
    ++audioIsRunningCalls;
    return audioRunning.load();
}

std::vector<std::string> ReaperLikeHost::getLookups() const
{
    // Returns a copy made under the lock, so a caller can walk it while the plug-in adds more.
    const std::lock_guard<std::mutex> guard (lock);
    return lookups;
}

int ReaperLikeHost::countLookups() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) lookups.size();
}

std::vector<ReaperLikeHost::Call> ReaperLikeHost::getCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls;
}

// Keeps the order in which the calls were made.
std::vector<ReaperLikeHost::Call> ReaperLikeHost::getCalls (const std::string& function) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<Call> result;
    for (const auto& call : calls)
        if (call.function == function)
            result.push_back (call);
    return result;
}

void ReaperLikeHost::clearCalls()
{
    // Clears only the recorded calls; the look-ups and the Audio_IsRunning count stay.
    const std::lock_guard<std::mutex> guard (lock);
    calls.clear();
}

} // namespace vsthost
