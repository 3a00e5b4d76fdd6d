#pragma once

#include <juce_core/juce_core.h>

class StateController;

/** The preset operations the editor's dialogs confirm: creating a user preset from the current
    state, overwriting or renaming the current user preset, deleting it, and overwriting or
    reverting the default preset. Each takes the state mutex, then the settings file lock, and
    releases both before it returns; none tells the host. The answer says which host calls the
    caller owes once the locks are free. */
struct PresetActions
{
    struct HostCalls
    {
        bool syncParameters = false;    // KestruneAudioProcessor::syncHostParameters
        bool flushChanges = false;      // KestruneAudioProcessor::flushChangesToHost

        bool operator== (const HostCalls& other) const noexcept
        {
            return syncParameters == other.syncParameters && flushChanges == other.flushChanges;
        }
    };

    /** The first free user slot receives the current values, extra keys and the name, becomes
        the current slot and is written to the file; the preset current until now drops its
        unsaved changes, while the parameters keep the values they show. No undo record.
        Returns the new slot, or -1 when every user slot is in use (nothing changes) or the name
        is empty. Also used when a pasted state carries a preset name. */
    static int createUserPreset (StateController& controller, const juce::String& name, HostCalls& hostCalls);

    /** With a new name the current user preset is renamed (an undo step) and saved; with the
        same name its current values are saved. A factory slot is left alone. */
    static void overwriteCurrentUserPreset (StateController& controller, const juce::String& name, HostCalls& hostCalls);

    /** Marks the current user preset deleted in the file, restores the slot as built, removes it
        from the undo history and moves to the preset that was current before it (slot 0 when
        the history does not tell). With a factory slot current only the host calls follow. */
    static void deleteCurrentUserPreset (StateController& controller, HostCalls& hostCalls);

    /** The overwritten default goes back to its factory setting and becomes current, as one undo
        step of the values shown before. Does nothing while the default is not overwritten. */
    static void revertDefaultPreset (StateController& controller, HostCalls& hostCalls);

    /** The current state becomes the default preset (slot 0, made current) and is written to the
        file. The parameters keep their values: no host call follows. */
    static void overwriteDefaultPreset (StateController& controller, HostCalls& hostCalls);
};
