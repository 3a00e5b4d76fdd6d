#include "kestrune/core/PresetActions.h"

#include "kestrune/core/StateController.h"

namespace
{
    /** A slot's working state takes the parameters' present values (raising its changed flag for
        any that differ), all marked present, and the manager's extra keys. */
    void takeCurrentState (ParamManager& m, ParamState& state)
    {
        for (int i = 0; i < state.getCount(); ++i)
        {
            if (auto* p = m.getParameter (i))
                if (state.setValue (i, p->getValue()))
                    state.changed = true;

            state.setPresent (i, true);
        }

        state.extraKeys = m.currentExtraKeys;
    }

    /** Makes a slot current with every parameter at its stored value and default; no record. */
    void selectWithoutRecord (ParamManager& m, int slot)
    {
        const auto* state = m.getPreset (slot);
        if (state == nullptr)
            return;

        m.captureCurrentState();
        m.applyEveryParameter (*state, true);

        if (m.currentPreset != slot)
            m.currentPresetChanged = true;

        m.currentPreset = slot;
        m.presetChosen = true;
    }

    /** The preset current until now forgets its unsaved changes: the ones kept in the file
        (a user slot, an overwritten default) from there, the others as built. */
    void dropUnsavedChanges (StateController& controller)
    {
        auto& m = controller.getParamManager();
        const bool inFile = m.isUserSlot (m.currentPreset) || (m.currentPreset == 0 && m.getCurrentPresetState().stored);

        if (inFile)
            m.reloadCurrentPreset (controller.confFileName);
        else
            m.revertCurrentPreset();
    }

    void refreshFlags (StateController& controller)
    {
        auto& m = controller.getParamManager();
        controller.abStatesEqual = m.equalsInactiveABState();
        controller.presetModified = m.isCurrentPresetModified();
    }
}

int PresetActions::createUserPreset (StateController& controller, const juce::String& name, HostCalls& hostCalls)
{
    auto& m = controller.getParamManager();
    auto& store = controller.getSettingsStore();

    const auto cleanName = ParamManager::cleanPresetName (name.trim()).trim();
    if (cleanName.isEmpty())
        return -1;

    int slot = -1;
    {
        const ProductSettingsStore::ScopedFileLock fl (store);
        slot = m.findFreeUserSlot (controller.confFileName);
    }

    if (slot < 0)
        return -1;

    {
        const juce::ScopedLock sl (controller.stateMutex);
        const ProductSettingsStore::ScopedFileLock fl (store);

        auto* state = m.getPreset (slot);
        if (state == nullptr)
            return -1;

        takeCurrentState (m, *state);

        if (state->name != cleanName)
        {
            state->name = cleanName;
            state->changed = true;
        }

        // The free slot can be the current one (another instance deleted its preset from the
        // file): reverting it now would throw away the values it just took.
        if (slot != m.currentPreset)
            dropUnsavedChanges (controller);

        selectWithoutRecord (m, slot);

        const bool saved = m.saveCurrentPreset (controller.confFileName);
        m.namesChanged = true;

        controller.abStatesEqual = m.equalsInactiveABState();
        controller.presetModified = ! saved;
    }

    hostCalls.flushChanges = true;
    return slot;
}

void PresetActions::overwriteCurrentUserPreset (StateController& controller, const juce::String& name, HostCalls& hostCalls)
{
    auto& m = controller.getParamManager();
    int slot = 0;
    juce::String currentName;

    {
        const juce::ScopedLock sl (controller.stateMutex);
        slot = m.currentPreset;
        currentName = m.getCurrentPresetState().name;
    }

    // The host may have selected a factory program while the dialog was open: never write a
    // factory slot into the file from here.
    if (! m.isUserSlot (slot))
        return;

    if (currentName != name)
    {
        controller.setPresetName (slot, name);
        controller.saveCurrentPreset();
        hostCalls.flushChanges = true;
    }
    else
    {
        controller.saveCurrentPreset();
    }
}

void PresetActions::deleteCurrentUserPreset (StateController& controller, HostCalls& hostCalls)
{
    auto& m = controller.getParamManager();

    {
        const juce::ScopedLock sl (controller.stateMutex);
        const ProductSettingsStore::ScopedFileLock fl (controller.getSettingsStore());

        const int deleted = m.currentPreset;
        if (deleted >= m.numFactoryPresets)
        {
            m.deleteUserPreset (controller.confFileName, deleted);
            controller.revertCurrentPreset();

            const int fallback = controller.undoHistory.purgePresetSlot (deleted);
            selectWithoutRecord (m, fallback >= 0 ? fallback : 0);

            refreshFlags (controller);
            controller.undoChanged = true;
        }
    }

    hostCalls.syncParameters = true;
    hostCalls.flushChanges = true;
}

void PresetActions::revertDefaultPreset (StateController& controller, HostCalls& hostCalls)
{
    auto& m = controller.getParamManager();

    {
        const juce::ScopedLock sl (controller.stateMutex);

        // Factory settings are what the default already has: reverting would only throw away
        // what the user has not saved.
        auto* slot0 = m.getPreset (0);
        if (slot0 == nullptr || ! slot0->stored)
            return;

        // The step restores the values into slot 0, which is where they land: under its name,
        // so undoing never gives the default another preset's name.
        std::vector<double> values ((size_t) m.getParameterCount(), 0.0);
        for (int i = 0; i < m.getParameterCount(); ++i)
            if (auto* p = m.getParameter (i))
                values[(size_t) i] = p->getValue();

        if (controller.undoHistory.pushPresetValues (slot0->name, values, m.currentExtraKeys))
            controller.undoChanged = true;

        const ProductSettingsStore::ScopedFileLock fl (controller.getSettingsStore());
        selectWithoutRecord (m, 0);
        m.deleteUserPreset (controller.confFileName, 0);
        m.revertCurrentPreset();
        m.namesChanged = true;

        refreshFlags (controller);
    }

    hostCalls.syncParameters = true;
}

void PresetActions::overwriteDefaultPreset (StateController& controller, HostCalls&)
{
    auto& m = controller.getParamManager();

    const juce::ScopedLock sl (controller.stateMutex);
    const ProductSettingsStore::ScopedFileLock fl (controller.getSettingsStore());

    auto* slot0 = m.getPreset (0);
    if (slot0 == nullptr)
        return;

    takeCurrentState (m, *slot0);
    selectWithoutRecord (m, 0);

    const bool saved = m.saveCurrentPreset (controller.confFileName);
    m.namesChanged = true;

    controller.abStatesEqual = m.equalsInactiveABState();
    controller.presetModified = ! saved;
}
