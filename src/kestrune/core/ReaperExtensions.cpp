/*
 * Reaches REAPER's functions, and the track and take of an instance, through the VST 2 host
 * callback. linkThroughHostCallback identifies the host, makes a link and, under tableLock, lets
 * the first one fill the shared table name by name. The link is handed out only when the table's
 * probe entry was resolved. getApi takes no lock, so a caller needs a link first and must still
 * test the entry it wants for null.
 */
#include "kestrune/core/ReaperExtensions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <strings.h>
#include <mutex>

namespace juce
{

namespace
{
    // REAPER's private VST 2 host opcodes.
    constexpr int32 reaperApiOpcode = (int32) 0xdeadbeef;
    constexpr int32 functionLookup = (int32) 0xdeadf00d;
    constexpr int32 parentLookup = (int32) 0xdeadf00e;
    constexpr pointer_sized_int trackParent = 1, takeParent = 2;

    constexpr int32 audioMasterGetProductString = 33;
    constexpr int productStringBufferSize = 256;   // hosts write at most 64 bytes

    ReaperExtensions::Api api;

    // Filled once, on the thread that creates instances; never cleared.
    std::mutex tableLock;
    // Set after the first pass whatever that pass resolved: if it found nothing, later links do
    // not ask again and come back null too.
    bool tableFilled = false;

    // performInit copies the bytes of a void* over each function pointer; with unequal sizes it
    // would leave part of one unset or write past it.
    static_assert (sizeof (void*) == sizeof (void (*)()), "function addresses must fit a data pointer");
}

const ReaperExtensions::Api& ReaperExtensions::getApi() noexcept
{
    return api;
}

//==============================================================================
ReaperExtensions::ReaperExtensions (HostCallback callback)
    : hostCallback (std::move (callback)),
      getter (&ReaperExtensions::lookUpThroughHostCallback)
{
}

void* ReaperExtensions::lookUpThroughHostCallback (const ReaperExtensions& link, const char* name)
{
    if (! link.hostCallback)
        return nullptr;

    // The name travels in the pointer argument, which is not const, hence the cast. The answer is
    // an integer holding the address, so 0 becomes null.
    return reinterpret_cast<void*> (link.hostCallback (reaperApiOpcode, functionLookup, 0, const_cast<char*> (name), 0.0f));
}

void* ReaperExtensions::getFunction (const char* name) const
{
    return getter != nullptr ? getter (*this, name) : nullptr;
}

void* ReaperExtensions::getParent (int which) const
{
    if (! hostCallback)
        return nullptr;

    return reinterpret_cast<void*> (hostCallback (reaperApiOpcode, parentLookup, which, nullptr, 0.0f));
}

void* ReaperExtensions::getTrack() const  { return getParent (trackParent); }
void* ReaperExtensions::getTake() const   { return getParent (takeParent); }

//==============================================================================
void ReaperExtensions::Native::performInit (const ReaperExtensions* link)
{
    struct Entry
    {
        void* variable;     // the address of one of the table's function pointers
        const char* name;
    };

    static const Entry table[] = {
        { &api.Audio_IsRunning,             "Audio_IsRunning" },
        { &api.GetCursorPosition,           "GetCursorPosition" },
        { &api.OnPlayButton,                "OnPlayButton" },
        { &api.OnStopButton,                "OnStopButton" },
        { &api.CSurf_OnRecord,              "CSurf_OnRecord" },
        { &api.CSurf_OnStop,                "CSurf_OnStop" },
        { &api.CSurf_GoStart,               "CSurf_GoStart" },
        { &api.SetEditCurPos,               "SetEditCurPos" },
        { &api.GetTakeName,                 "GetTakeName" },
        { &api.GetSetMediaTrackInfo_String, "GetSetMediaTrackInfo_String" },
        { nullptr,                          nullptr }
    };

    if (link == nullptr)
        return;

    for (const Entry* entry = table; entry->name != nullptr; ++entry)
    {
        void* address = link->getFunction (entry->name);
        // The entries have different function types, so the address is copied as bytes and not
        // assigned through a pointer of one type.
        std::memcpy (entry->variable, &address, sizeof (address));
    }
}

//==============================================================================
bool ReaperExtensions::isReaper (const HostCallback& callback)
{
    if (PluginHostType().isReaper())
        return true;

    if (! callback)
        return false;

    // Zeroed first, so a host that writes nothing leaves an empty text, which does not match.
    char product[productStringBufferSize] = {};
    callback (audioMasterGetProductString, 0, 0, product, 0.0f);
    product[productStringBufferSize - 1] = 0;

    // Compared as bytes: a host may answer with any encoding.
    const char* text = product;
    while (*text == ' ')
        ++text;

    // Six bytes decide, in either case: "  Reaper64" matches once its blanks are skipped, "REAPE"
    // does not.
    return strncasecmp (text, "REAPER", 6) == 0;
}

std::unique_ptr<ReaperExtensions> ReaperExtensions::linkThroughHostCallback (const HostCallback& callback)
{
    if (! isReaper (callback))
        return {};

    auto link = std::make_unique<ReaperExtensions> (callback);

    {
        // Test and fill share the lock, so a second instance cannot see the table half filled.
        const std::lock_guard<std::mutex> lock (tableLock);
        if (! tableFilled)
        {
            Native::performInit (link.get());
            tableFilled = true;
        }
    }

    if (api.GetCursorPosition == nullptr)
        return {};

    return link;
}

} // namespace juce
