#pragma once

// The part of a VST 2 host callback that REAPER adds: a product string naming the host, the
// look-up of REAPER's API functions by name (opcode 0xdeadbeef, index 0xdeadf00d, the name in
// ptr) and the query for the instance's track or take (index 0xdeadf00e, 1 or 2 in value).
// The functions handed out are recording stubs, so a test sees which REAPER calls a plug-in made
// and with which arguments.
//
// A plug-in keeps the addresses it resolved for the life of the process, so the stubs are
// process-wide: they report to the ReaperLikeHost made last that still exists.

#include "HostOptions.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vsthost
{

/** Where an instance sits in a REAPER-like project. No value: the host answers null for that
    object. */
struct ReaperPlacement
{
    std::optional<std::string> track = std::string();
    std::optional<std::string> take;
    bool trackNameRequestSucceeds = true;
};

class ReaperLikeHost
{
public:
    static constexpr int apiOpcode = (int) 0xdeadbeef;
    static constexpr int functionLookup = (int) 0xdeadf00d;
    static constexpr int parentLookup = (int) 0xdeadf00e;

    /** The ten functions a REAPER-like host resolves, in no particular order. */
    static const std::vector<std::string>& functionNames();

    using Placement = ReaperPlacement;

    static Placement onTrack (const std::string& trackName)                             { return { trackName, std::nullopt, true }; }
    static Placement onTake (const std::string& takeName, const std::string& trackName) { return { trackName, takeName, true }; }

    /** One call a plug-in made to a stub: the function's name and its arguments as text, e.g.
        "12.5, true, true" or "track Vocals, P_NAME, false". */
    struct Call
    {
        std::string function;
        std::string arguments;

        bool operator== (const Call& other) const { return function == other.function && arguments == other.arguments; }
    };

    ReaperLikeHost();
    ~ReaperLikeHost();

    ReaperLikeHost (const ReaperLikeHost&) = delete;
    ReaperLikeHost& operator= (const ReaperLikeHost&) = delete;

    /** Host options for an instance at a placement: this host's product string and a hook that
        answers the API look-ups and the track and take queries. Keep the host alive as long as
        the instance. */
    HostOptions options (Placement placement = {});

    /** The same answers as a whole host callback without a vsthost::Instance, as JUCE's wrapper
        forwards it to a processor: product string, look-ups, track and take; 0 for the rest. */
    using Callback = std::function<intptr_t (int opcode, int index, intptr_t value, void* ptr, float opt)>;
    Callback callback (Placement placement = {});

    /** Answered to audioMasterGetProductString; "REAPER" makes a plug-in link. */
    std::string productString = "REAPER";

    /** Names answered with 0 as REAPER does for functions it does not know. */
    std::set<std::string> unresolved;

    /** What the Audio_IsRunning stub answers. */
    std::atomic<bool> audioRunning { true };

    /** The names looked up through this host, in order. */
    std::vector<std::string> getLookups() const;
    int countLookups() const;

    /** Calls made to the stubs while this host was the current one (Audio_IsRunning is only
        counted: a plug-in calls it from its audio thread). */
    std::vector<Call> getCalls() const;
    std::vector<Call> getCalls (const std::string& function) const;
    void clearCalls();
    int countAudioIsRunningCalls() const  { return audioIsRunningCalls.load(); }

    /** Look-ups answered by any ReaperLikeHost in this process so far. */
    static int lookupsInProcess();

    /** True while every look-up in this process resolved: the plug-in's table then holds all
        the stubs. */
    static bool everyLookupInProcessResolved();

    //==============================================================================
    // Used by the stubs.
    struct MediaObject
    {
        std::string kind;       // "track" or "take"
        std::string name;
        bool nameRequestSucceeds = true;
    };

    void record (const std::string& function, const std::string& arguments);
    bool isAudioRunning();
    static ReaperLikeHost* current();

private:
    bool answer (const MediaObject* track, const MediaObject* take, int opcode, int index, intptr_t value, void* ptr, intptr_t& result);
    intptr_t lookUp (const char* name);

    mutable std::mutex lock;
    std::vector<std::string> lookups;
    std::vector<Call> calls;
    std::deque<MediaObject> objects;
    std::atomic<int> audioIsRunningCalls { 0 };
};

} // namespace vsthost
