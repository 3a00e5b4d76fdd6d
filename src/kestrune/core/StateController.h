#pragma once

#include "kestrune/core/ParamManager.h"
#include "kestrune/core/ProductSettingsStore.h"
#include "kestrune/core/UndoHistory.h"

#include <atomic>
#include <memory>
#include <vector>

/** Owner of the product's parameter manager and undo history: everything that changes the
    plug-in's state as a whole (presets, A/B states, undo and redo, the state element) goes
    through it, under its state mutex; the product settings too.

    None of these operations tells the host: after one that changes many parameters, the caller
    hands the changes on (syncHostParameters, then flushChangesToHost) once the mutex is free. */
class StateController
{
public:
    /** Takes the manager built by the product's factory and loads the user presets from the
        product settings file "<product title>.conf". */
    StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle,
                     ProductSettingsStore& store = ProductSettingsStore::getProcessStore());
    virtual ~StateController() = default;

    ParamManager& getParamManager() noexcept             { return *paramManager; }
    const ParamManager& getParamManager() const noexcept { return *paramManager; }
    ParamList& getParams() noexcept                      { return paramManager->params; }

    /** Guards presets, A/B states, the undo history and the fields below; taken before the
        settings file lock, and never held while the processing lock is taken or waited for. */
    juce::CriticalSection stateMutex;

    /** "<product title>.conf" */
    const juce::String confFileName;

    /** Full path of the product settings file in the per-user data folder. */
    juce::File getConfFilePath() const;

    //==============================================================================
    // Results the editor's refresh reads. The editor write path sets abStatesEqual false and
    // presetModified true when a control moves, and undoChanged when it makes a record.

    /** The history or the state changed; the editor's refresh clears it. */
    std::atomic<bool> undoChanged { false };
    /** Last result of ParamManager::equalsInactiveABState. */
    std::atomic<bool> abStatesEqual { false };
    /** The current preset differs from its saved version (also after a failed save). */
    std::atomic<bool> presetModified { false };

    /** One bit per parameter: a control gesture is in progress, and its record was made when it
        began; the editor write path makes no further records for it. */
    std::vector<bool> touchedParameters;
    bool isTouched (int index) const noexcept;

    UndoHistory undoHistory;

    //==============================================================================
    /** Selects a slot (an invalid one changes nothing, but the attempt is still recorded). */
    void loadPreset (int slot);

    /** The current slot returns to its saved version: a user slot, or slot 0 once the default
        was overwritten, from the file; any other slot as built. */
    void revertCurrentPreset();

    /** Writes the current slot to the file; false (and the preset still shown modified) when
        nothing could be written. */
    bool saveCurrentPreset();

    /** Renames a slot; slot 0 keeps its name until a preset has been selected once. A rename of
        the current slot is recorded. Invalid slots are ignored. */
    void setPresetName (int slot, const juce::String& name);

    /** The slot's name, "N/A" when it has none; empty for an index outside the slots. */
    juce::String getPresetName (int slot);

    /** The current slot's name as stored (empty when it has none). */
    juce::String getCurrentPresetName();

    /** Whether any slot bears the name, letter case aside. */
    bool isPresetNameUsed (const juce::String& name);

    /** Selects the nearest slot below (direction < 0) or above the current one that is a
        factory slot or a user slot holding a stored preset, as one undo step. Answers the slot,
        or -1 when there is none: then nothing changes and no record is left. */
    int stepPreset (int direction);

    void switchToA();
    void switchToB();
    void copyAToB();
    void copyBToA();

    void undo();
    void redo();

    /** The user grabs and lets go of a control. Indices outside the parameters are ignored. */
    void beginParameterGesture (int index);
    void endParameterGesture (int index);

    /** The inverse of a record: the present state of everything it would change, stamped now.
        The caller holds stateMutex. */
    void captureUndoInverse (UndoRecord& out, const UndoRecord& in);

    /** Restores what a record holds. The caller holds stateMutex. */
    void applyUndoRecord (const UndoRecord& record);

    /** The tooltip text of a record as an undo step ("... back to ..."). */
    juce::String describeUndoRecord (const UndoRecord& record);

    /** Fills an element with the current state: one display-text attribute per stored
        parameter, then the extra keys; with withExactValues also a "logical" child holding the
        exact values (as a user preset does), which a reader prefers to the texts. */
    void writeStateXml (juce::XmlElement& element, bool withExactValues = false);

    /** Reads a state element back (as a preset element, with the current slot's defaults and
        the parameters' present values) and applies it; the current slot and the A/B states that
        follow take it over. No record. */
    void readStateXml (const juce::XmlElement& element);

    /** readStateXml as one undo step of the values, extra keys and name shown before; a state
        that changes nothing leaves no record. A value text equal to the parameter's present
        text keeps the present, exact value. Answers whether the record was made. */
    bool readStateXmlAsUndoStep (const juce::XmlElement& element);

    //==============================================================================
    /** Product settings (sections and keys of the product settings file), shared by every
        instance in the process through one cached document. */
    bool getConfigValue (const juce::String& section, const juce::String& key, const juce::String& alternativeKey, juce::String& out);
    bool setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value);

    /** Moves whenever the product settings were loaded or written; an editor compares it with
        configGenerationSeen and re-reads its settings when they differ. */
    uint32_t getConfigGeneration() const noexcept        { return settingsStore.getConfigGeneration(); }
    uint32_t configGenerationSeen = 0;

    ProductSettingsStore& getSettingsStore() noexcept    { return settingsStore; }

private:
    void switchTo (bool toB);
    void copyBetweenStates (bool aToB);
    void updateDerivedFlags();
    std::vector<double> currentValues() const;

    ProductSettingsStore& settingsStore;
    std::unique_ptr<ParamManager> paramManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateController)
};
