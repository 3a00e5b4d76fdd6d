#pragma once

#include "kestrune/core/ParamList.h"
#include "kestrune/core/ParamState.h"

#include <atomic>
#include <set>
#include <vector>

class ProductSettingsStore;

/** The product's parameters together with its preset slots (factory slots first, then user
    slots), the current slot, the A and B states and the extra keys. It captures the parameters
    into states, applies states to them, and reads and writes the user presets in the product
    settings file.

    Every operation runs under the owning StateController's state mutex; the file operations
    also take the settings file lock (after the state mutex). */
class ParamManager
{
public:
    ParamManager (int numParameters, int numFactoryPresets, int numUserPresets);
    virtual ~ParamManager() = default;

    ParamList params;
    const int numParameters;
    const int numFactoryPresets;
    const int numUserPresets;

    std::set<juce::String> knownExtraKeys;
    ExtraKeys currentExtraKeys;
    ExtraKeys defaultExtraKeys;

    /** Working state of every slot, and every slot as built; revert and the modified test
        compare with the built copy. */
    std::vector<ParamState> presets;
    std::vector<ParamState> storedPresets;

    /** Every slot as last saved to or read from the product settings file (as built while it
        holds no saved preset): what the modified test compares with. */
    std::vector<ParamState> savedPresets;

    /** Always a valid slot index. */
    int currentPreset = 0;
    bool presetChosen = false;

    ParamState stateA, stateB;
    bool bActive = false;
    bool abLinked = true;

    /** Consumed by the editor's refresh, which may run while a host thread selects a program. */
    std::atomic<bool> namesChanged { false };
    std::atomic<bool> currentPresetChanged { true };

    /** Where the file operations take their lock and write; the process's store unless the
        owner points it elsewhere. */
    ProductSettingsStore* settingsStore;

    //==============================================================================
    int getParameterCount() const noexcept          { return params.size(); }
    int getNumPresets() const noexcept              { return numFactoryPresets + numUserPresets; }
    bool isValidSlot (int slot) const noexcept      { return juce::isPositiveAndBelow (slot, (int) presets.size()); }
    bool isUserSlot (int slot) const noexcept       { return isValidSlot (slot) && slot >= numFactoryPresets; }

    /** The working state of a slot, or null for an index outside the slots. */
    ParamState* getPreset (int slot) noexcept;
    const ParamState* getPreset (int slot) const noexcept;
    ParamState& getCurrentPresetState() noexcept;

    /** The parameter at an index, or null outside the list. */
    Parameter* getParameter (int index) const noexcept;

    /** The number a slot has in the file: i + 1 for factory slot i, 1000 + the user number for
        a user slot; and back (-1 for a number that names no slot). */
    int getSlotNumber (int slot) const noexcept;
    int getSlotForNumber (int number) const noexcept;

    /** A preset name as the system keeps it: no control characters, at most 32 characters. */
    static juce::String cleanPresetName (const juce::String& name);
    static constexpr int maximumPresetNameLength = 32;

    //==============================================================================
    /** For the product's factory, once all parameters exist: every slot takes the current
        values (all present) and extra keys; the known and default extra keys are taken from
        the current ones. */
    void fillPresetSlotsFromParameters();

    /** For the product's factory, after the slots are named and filled: clears their changed
        and stored flags, makes each slot's defaults its own values, keeps this as the built copy, applies
        the current slot and sets A and B to it. */
    void finishBuiltPresets();

    //==============================================================================
    /** Records the parameters into the current slot and the A/B states that follow them. */
    void captureCurrentState();

    /** Makes the parameters show a state (only its present parameters when it is partial);
        parameters flagged keepOnRecall are left alone. */
    void applyState (const ParamState& state);

    /** Sets every parameter (no flag consulted) to a state's value and default, and takes its
        extra keys; force false marks only the values that change. */
    void applyEveryParameter (const ParamState& state, bool force);

    /** The current slot returns to its built state. */
    void revertCurrentPreset();

    bool equalsInactiveABState() const;
    bool isCurrentPresetModified() const;

    //==============================================================================
    /** Writes a state as attributes of a preset element (display texts), optionally with the
        exact values in a "logical" child. */
    void writePresetXml (const ParamState& state, juce::XmlElement& element, bool withLogical) const;

    /** Reads a preset element into a state; unreadable entries fall back to the exact value,
        then to the alternative id. Values are limited to each parameter's range. */
    void readPresetXml (ParamState& state, const juce::XmlElement& element) const;

    /** Writes the current slot to the file. The slot is marked stored only once the write
        succeeded; false when nothing was written (no data folder, a file that cannot be parsed,
        a failed write). */
    bool saveCurrentPreset (const juce::String& fileName);

    /** The current slot returns to its last saved state (its built state when the file holds
        none) and is applied. */
    void reloadCurrentPreset (const juce::String& fileName);

    /** Marks a slot's file entry deleted; the slot itself is left to the caller. False when the
        slot is invalid or the file could not be updated. */
    bool deleteUserPreset (const juce::String& fileName, int slot);

    /** The first user slot without a live file entry, or -1 when every user slot is taken. */
    int findFreeUserSlot (const juce::String& fileName) const;

    /** Reads every live preset of the file into its slot; applies the current slot when the
        file held it. Called once, when the owner is constructed. */
    void loadUserPresets (const juce::String& fileName);

private:
    ProductSettingsStore& getSettingsStore() const noexcept;
    void captureInto (ParamState& state);
    bool readParameterValue (const Parameter& parameter, const juce::XmlElement& element,
                             const juce::XmlElement* logical, const juce::String& id, double& value) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamManager)
};
