#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace juce
{

/** The link of one processor to REAPER's extension API. REAPER hands out its functions by name
    through the VST 2 host callback; the addresses go into one process-wide table that is filled
    by the first linked instance and only read afterwards.

    Only the functions the plug-in calls are declared and resolved here; their signatures follow
    REAPER's published API. */
class ReaperExtensions
{
public:
    /** The host callback as JUCE's VST 2 wrapper forwards it: the wrapper adds our own effect
        record, which REAPER needs in the track and take queries. */
    using HostCallback = std::function<pointer_sized_int (int32 opcode, int32 index, pointer_sized_int value, void* ptr, float opt)>;

    /** Resolves one function name through a link; null when the host does not know it. */
    using Getter = void* (*) (const ReaperExtensions& link, const char* name);

    /** REAPER's functions the plug-in calls; each stays null when the host did not resolve it. */
    struct Api
    {
        int (*Audio_IsRunning)() = nullptr;
        double (*GetCursorPosition)() = nullptr;        // never called: proves the API is there
        void (*OnPlayButton)() = nullptr;
        void (*OnStopButton)() = nullptr;
        void (*CSurf_OnRecord)() = nullptr;
        void (*CSurf_OnStop)() = nullptr;
        void (*CSurf_GoStart)() = nullptr;
        void (*SetEditCurPos)(double seconds, bool moveView, bool seekPlay) = nullptr;
        const char* (*GetTakeName)(void* take) = nullptr;
        bool (*GetSetMediaTrackInfo_String)(void* track, const char* parameterName, char* text, bool set) = nullptr;
    };

    /** The table as filled in this process (all null before the first link). */
    static const Api& getApi() noexcept;

    /** Size of the buffer GetSetMediaTrackInfo_String writes a track name into. */
    static constexpr int trackNameBufferSize = 2048;

    struct Native
    {
        /** Fills the API table through the link's getter, in table order; names the host does
            not resolve leave their entry null. */
        static void performInit (const ReaperExtensions* link);
    };

    /** Whether the host behind the callback is REAPER. JUCE only recognises REAPER by its
        executable's name, which it does not look at on Linux, so the host's product string
        decides there. */
    static bool isReaper (const HostCallback& hostCallback);

    /** The VST 2 link when the host is REAPER and its API is present, else null. The table is
        filled through the first such link in the process; later links reuse it and make no
        look-ups. Runs on the thread that creates instances (the message thread). */
    static std::unique_ptr<ReaperExtensions> linkThroughHostCallback (const HostCallback& hostCallback);

    explicit ReaperExtensions (HostCallback hostCallback);

    /** The address of a REAPER function through this link's getter. */
    void* getFunction (const char* name) const;

    /** This instance's track and take as REAPER identifies them; null when there is none. */
    void* getTrack() const;
    void* getTake() const;

private:
    static void* lookUpThroughHostCallback (const ReaperExtensions& link, const char* name);
    void* getParent (int which) const;

    HostCallback hostCallback;
    Getter getter = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ReaperExtensions)
};

} // namespace juce
