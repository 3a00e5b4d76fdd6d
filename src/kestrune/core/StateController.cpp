/*
 * Carries out changes to parameters, presets and the A/B pair as whole steps under stateMutex, and
 * records them for undo. A step usually pushes its record while the old values are still in place,
 * then changes the ParamManager, then refreshes the flags for equal A/B states and a modified
 * preset. Undo and redo share one mechanism: capture the inverse of a record, apply the record,
 * and hand the inverse to the history for the way back. Live values sit in the parameters, while
 * the stored states can lag behind them, so they are captured before a switch, copy or preset load
 * overwrites anything. Public methods call each other with the mutex held, which works because
 * JUCE's critical section can be entered again by the same thread.
 */
#include "kestrune/core/StateController.h"

#include "kestrune/core/SettingsFile.h"

namespace
{
    // Limits for describeUndoRecord: the number of entries it lists before it ends with " <...>",
    // and the length beyond which a value is cut.
    constexpr int longestListedParameters = 6;
    constexpr int longestListedExtraKeys = 7;
    constexpr int longestShownValue = 31;

    // Accepts null because the constructor calls it in its initialisers, before its body asserts
    // that there is a manager.
    int parameterCountOf (const std::unique_ptr<ParamManager>& manager)
    {
        return manager != nullptr ? manager->getParameterCount() : 0;
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    /** " <label>" when the parameter has a label. */
    juce::String unitOf (const Parameter& p)
    {
        const auto label = p.getLabel();
        return label.isNotEmpty() ? " " + label : juce::String();
    }
}

// The parameter count is read from the argument before the argument is moved away. Members are
// initialised in the order of their declaration, so paramManager has to stay declared after
// touchedParameters and undoHistory; otherwise both would see a null pointer and be sized for zero
// parameters.
StateController::StateController (std::unique_ptr<ParamManager> manager, const juce::String& productTitle,
                                  ProductSettingsStore& store)
    : confFileName (productTitle + ".conf"),
      touchedParameters ((size_t) parameterCountOf (manager), false),
      undoHistory (parameterCountOf (manager)),
      settingsStore (store),
      paramManager (std::move (manager))
{
    jassert (paramManager != nullptr);
    paramManager->settingsStore = &settingsStore;

    const juce::ScopedLock sl (stateMutex);
    // Where both locks are held, stateMutex is taken first and the file lock second, here as in
    // revertCurrentPreset and saveCurrentPreset. Code that took them the other way round could
    // deadlock with these.
    const ProductSettingsStore::ScopedFileLock fl (settingsStore);
    paramManager->loadUserPresets (confFileName);
}

juce::File StateController::getConfFilePath() const
{
    return SettingsFile::getConfigPath (confFileName);
}

// An index outside the table, a negative one included, answers false.
bool StateController::isTouched (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) touchedParameters.size()) && touchedParameters[(size_t) index];
}

// Gives the plain values, not the normalised ones, with one entry for each parameter index. An
// index without a parameter keeps 0.0, so positions still match indices in undo records and
// states. It takes no lock itself; the callers here hold stateMutex.
std::vector<double> StateController::currentValues() const
{
    const auto& m = *paramManager;
    std::vector<double> values ((size_t) m.getParameterCount(), 0.0);

    for (int i = 0; i < m.getParameterCount(); ++i)
        if (auto* p = m.getParameter (i))
            values[(size_t) i] = p->getValue();

    return values;
}

// Called with stateMutex held, after a change is complete: both flags come from comparing the
// values as they are at that moment.
void StateController::updateDerivedFlags()
{
    abStatesEqual = paramManager->equalsInactiveABState();
    presetModified = paramManager->isCurrentPresetModified();
}

//==============================================================================
void StateController::loadPreset (int slot)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    // The record names the slot being left, so it is pushed before currentPreset changes. Going
    // from slot 3 to slot 7 records 3; undo then loads 3 and keeps 7 as the inverse for redo.
    if (undoHistory.pushPresetChange (m.currentPreset))
        undoChanged = true;

    if (auto* state = m.getPreset (slot))
    {
        // The parameters may have moved since their state was last stored, and applyState is about
        // to overwrite them.
        m.captureCurrentState();
        m.applyState (*state);

        // Loading the current slot again restores its values but does not count as a change of
        // preset.
        if (m.currentPreset != slot)
            m.currentPresetChanged = true;

        m.currentPreset = slot;
        // From now on slot 0 may be renamed as well; setPresetName and takeName both ask for this
        // flag there.
        m.presetChosen = true;
    }

    updateDerivedFlags();
}

void StateController::revertCurrentPreset()
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;
    auto& slot = m.getCurrentPresetState();

    // Takes all values, the name and the extra keys before the revert replaces them, so that one
    // undo step brings everything back.
    if (undoHistory.pushPresetValues (slot.name, currentValues(), m.currentExtraKeys))
        undoChanged = true;

    // User slots, and slot 0 once it is stored, are read again from the configuration file under
    // the file lock. The other slots go back through the manager's own revert, which needs neither
    // the file name nor that lock.
    if (m.isUserSlot (m.currentPreset) || (m.currentPreset == 0 && slot.stored))
    {
        const ProductSettingsStore::ScopedFileLock fl (settingsStore);
        m.reloadCurrentPreset (confFileName);
    }
    else
    {
        m.revertCurrentPreset();
    }

    abStatesEqual = m.equalsInactiveABState();
    presetModified = false;
}

bool StateController::saveCurrentPreset()
{
    const juce::ScopedLock sl (stateMutex);
    const ProductSettingsStore::ScopedFileLock fl (settingsStore, true);

    // A preset that did not reach the file is not saved: it stays shown as modified.
    const bool saved = paramManager->saveCurrentPreset (confFileName);
    presetModified = ! saved;
    return saved;
}

void StateController::setPresetName (int slot, const juce::String& newName)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;
    auto* state = m.getPreset (slot);
    if (state == nullptr)
        return;

    const auto name = ParamManager::cleanPresetName (newName);
    // Slot 0 takes a new name only after a preset has been chosen. The comparison uses the cleaned
    // name, so input that differs only in what cleaning removes is no rename.
    const bool renames = (slot != 0 || m.presetChosen) && name != state->name;

    bool recorded = false;
    if (slot == m.currentPreset)
    {
        // Only a rename of the current slot is recorded: the record gets the old name but no slot,
        // and applyUndoRecord gives that name to the slot that is current when it runs.
        auto r = undoHistory.makeRecord (UndoRecord::presetRename);
        r.name = state->name;
        recorded = undoHistory.push (r);
        if (recorded)
            undoChanged = true;
    }

    if (! renames)
    {
        // The record was pushed before it was known to be needed. Dropping is tied to recorded,
        // because otherwise the last entry would belong to some earlier step.
        if (recorded)
            undoHistory.dropLast();
        return;
    }

    state->name = name;
    state->changed = true;
    m.namesChanged = true;
    presetModified = true;
}

juce::String StateController::getPresetName (int slot)
{
    const juce::ScopedLock sl (stateMutex);
    const auto* state = paramManager->getPreset (slot);
    if (state == nullptr)
        return {};

    // A slot without a name reads "N/A", while an invalid slot gave an empty text above, so a
    // caller can tell the two apart.
    return state->name.isNotEmpty() ? state->name : juce::String ("N/A");
}

juce::String StateController::getCurrentPresetName()
{
    const juce::ScopedLock sl (stateMutex);
    return paramManager->getCurrentPresetState().name;
}

// Compares without regard to case and looks at all presets, so a preset's own present name also
// counts as used, and an empty name matches a preset that has none.
bool StateController::isPresetNameUsed (const juce::String& name)
{
    const juce::ScopedLock sl (stateMutex);
    const auto wanted = name.toLowerCase();

    for (const auto& state : paramManager->presets)
        if (state.name.toLowerCase() == wanted)
            return true;

    return false;
}

// Loads the next usable slot in the given direction and answers its index. Zero counts as forward.
// The search stops at the last valid slot without wrapping round, and -1 means that nothing was
// loaded.
int StateController::stepPreset (int direction)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;
    const int step = direction < 0 ? -1 : 1;

    for (int slot = m.currentPreset + step; m.isValidSlot (slot); slot += step)
    {
        const auto* state = m.getPreset (slot);
        // User slots that hold nothing stored are passed over: from slot 4 going up, with 5 and 6
        // empty user slots and 7 stored, slot 7 is loaded.
        if (state != nullptr && (! m.isUserSlot (slot) || state->stored))
        {
            loadPreset (slot);
            return slot;
        }
    }

    updateDerivedFlags();
    return -1;
}

//==============================================================================
void StateController::switchToA()   { switchTo (false); }
void StateController::switchToB()   { switchTo (true); }
void StateController::copyAToB()    { copyBetweenStates (true); }
void StateController::copyBToA()    { copyBetweenStates (false); }

void StateController::switchTo (bool toB)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    // Records the side being left, so it has to come before bActive is set.
    if (undoHistory.pushABSwitch (m.bActive))
        undoChanged = true;

    // Must run while bActive still names the old side: the live values belong to that side and
    // would be lost, or end up in the other one, if the order were changed.
    m.captureCurrentState();
    m.applyEveryParameter (toB ? m.stateB : m.stateA, false);
    m.bActive = toB;
    updateDerivedFlags();
}

void StateController::copyBetweenStates (bool aToB)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;
    auto& source = aToB ? m.stateA : m.stateB;
    auto& target = aToB ? m.stateB : m.stateA;

    // Captured first: the record must hold the target's latest values, also when it is the
    // active state and the parameters moved since it was last captured.
    m.captureCurrentState();

    auto r = undoHistory.makeRecord (aToB ? UndoRecord::copyAToB : UndoRecord::copyBToA);
    // While the sides are linked the record holds just the flag, since undoing such a copy only
    // sets the link again. Otherwise it needs the target's values and extra keys, which the copy
    // overwrites.
    r.abLinked = m.abLinked;
    if (! m.abLinked)
    {
        r.values.assign ((size_t) undoHistory.parameterCount, 0.0);
        for (int i = 0; i < undoHistory.parameterCount; ++i)
            r.values[(size_t) i] = target.getValue (i);
        r.extraKeys = target.extraKeys;
    }

    if (undoHistory.push (r))
        undoChanged = true;

    // Copies the whole state, extra keys included, and not just the values. The parameters follow
    // only for an active target: copying A to B with B active applies B, while with A active
    // nothing audible moves.
    target = source;

    // The copy lands in the active state only when the target is the active one.
    if (m.bActive == aToB)
        m.applyEveryParameter (target, true);

    // The link ends with the copy, so the next copy records real values. The sides are now the
    // same by construction, which is why the equality flag is set without a comparison.
    m.abLinked = false;
    abStatesEqual = true;
    presetModified = m.isCurrentPresetModified();
}

//==============================================================================
void StateController::undo()
{
    const juce::ScopedLock sl (stateMutex);

    const auto* before = undoHistory.getRecordBeforeCursor();
    if (before == nullptr)
        return;

    // A copy, because stepBack changes the history that the pointer leads into.
    const UndoRecord r = *before;
    UndoRecord inverse;
    // The inverse has to be captured before the record is applied, since applying overwrites what
    // it describes. With a parameter at 0.8 and a record of 0.3, the inverse takes 0.8, the
    // parameter goes to 0.3, and stepBack receives the 0.8 for a later redo.
    captureUndoInverse (inverse, r);
    applyUndoRecord (r);
    undoHistory.stepBack (inverse);

    updateDerivedFlags();
    undoChanged = true;
}

void StateController::redo()
{
    const juce::ScopedLock sl (stateMutex);

    const auto* at = undoHistory.getRecordAtCursor();
    if (at == nullptr)
        return;

    // Works like undo from here on: a record only says what to put back, whichever way the cursor
    // moves, so the same two helpers serve both directions.
    const UndoRecord r = *at;
    UndoRecord inverse;
    captureUndoInverse (inverse, r);
    applyUndoRecord (r);
    undoHistory.stepForward (inverse);

    updateDerivedFlags();
    undoChanged = true;
}

void StateController::beginParameterGesture (int index)
{
    const juce::ScopedLock sl (stateMutex);
    auto* p = paramManager->getParameter (index);
    if (p == nullptr || ! juce::isPositiveAndBelow (index, (int) touchedParameters.size()))
        return;

    // The value is recorded once, before the gesture moves it, so a long drag becomes a single
    // undo step. A parameter flagged noUndo gets no record but is still marked as touched below.
    if ((p->getFlags() & Parameter::noUndo) == 0 && undoHistory.pushParameterValue (index, *p))
        undoChanged = true;

    touchedParameters[(size_t) index] = true;
}

void StateController::endParameterGesture (int index)
{
    const juce::ScopedLock sl (stateMutex);
    auto* p = paramManager->getParameter (index);
    if (p == nullptr || ! juce::isPositiveAndBelow (index, (int) touchedParameters.size()))
        return;

    // A gesture that changed nothing leaves no record. While undo is off the record before the
    // cursor is not this gesture's.
    if (undoHistory.undoEnabled && (p->getFlags() & Parameter::noUndo) == 0)
    {
        // All of type, index and value must match before the record is dropped, so that an
        // unrelated earlier step is never removed. A drag from 0.5 to 0.7 and back to 0.5 ends
        // equal to its record and goes; one that ends at 0.51 stays.
        const auto* last = undoHistory.getRecordBeforeCursor();
        if (last != nullptr && last->type == UndoRecord::oneParameter && last->index == index
            && last->value == p->getNormalisedValue())
        {
            undoHistory.dropLast();
            abStatesEqual = paramManager->equalsInactiveABState();
            undoChanged = true;
        }
    }

    touchedParameters[(size_t) index] = false;
}

//==============================================================================
void StateController::captureUndoInverse (UndoRecord& out, const UndoRecord& in)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;
    // The inverse has the same type as the record it answers, so applyUndoRecord can take either.
    // out is overwritten before the rest of in is read, so the two must be different objects.
    out = undoHistory.makeRecord (in.type);

    const auto stateValues = [this] (const ParamState& s)
    {
        std::vector<double> values ((size_t) undoHistory.parameterCount, 0.0);
        for (int i = 0; i < undoHistory.parameterCount; ++i)
            values[(size_t) i] = s.getValue (i);
        return values;
    };

    switch (in.type)
    {
        case UndoRecord::oneParameter:
            out.index = in.index;
            if (auto* p = m.getParameter (in.index))
                out.noteParameterValue (in.index, *p);
            break;

        case UndoRecord::presetSelection:
            // Notes the slot selected now, not the one in the record: that one is where applying
            // the record will lead.
            out.presetIndex = m.currentPreset;
            break;

        case UndoRecord::presetValues:
            out.values = currentValues();
            out.name = m.getCurrentPresetState().name;
            out.extraKeys = m.currentExtraKeys;
            break;

        case UndoRecord::abSwitch:
            out.abState = m.bActive;
            break;

        case UndoRecord::copyAToB:
        case UndoRecord::copyBToA:
        {
            // The active state lives in the parameters; its stored copy lags until captured.
            const bool toB = in.type == UndoRecord::copyAToB;
            // Takes the link as it is now, not as the record has it. A copy made while linked has
            // since ended the link, so undoing it keeps "not linked" and the target's values here,
            // and redo puts both back.
            out.abLinked = m.abLinked;
            if (m.abLinked)
                break;

            // toB names the side the copy wrote to. After a copy from A to B, an undo with B
            // active reads the parameters, and with A active it reads stateB, which is not being
            // edited.
            if (m.bActive == toB)
            {
                out.values = currentValues();
                out.extraKeys = m.currentExtraKeys;
            }
            else
            {
                const auto& target = toB ? m.stateB : m.stateA;
                out.values = stateValues (target);
                out.extraKeys = target.extraKeys;
            }
            break;
        }

        case UndoRecord::presetRename:
            out.name = m.getCurrentPresetState().name;
            break;

        case UndoRecord::severalParameters:
            // Covers just the parameters named in the record; those that no longer exist are left
            // out.
            for (const auto& entry : in.parameterValues)
                if (auto* p = m.getParameter (entry.first))
                    out.noteParameterValue (entry.first, *p);
            break;

        case UndoRecord::extraKeyValues:
            for (const auto& entry : in.extraKeys)
            {
                // A key that is absent now is noted as an empty text, which applyUndoRecord takes
                // as an order to remove it.
                const auto found = m.currentExtraKeys.find (entry.first);
                out.extraKeys[entry.first] = found != m.currentExtraKeys.end() ? found->second : juce::String();
            }
            break;

        default:
            break;
    }
}

void StateController::applyUndoRecord (const UndoRecord& r)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    // Stops at the shorter of the two counts, so a record of another length cannot be read past
    // its end and leaves the remaining parameters as they are.
    const auto setAllValues = [&m] (const std::vector<double>& values, bool force)
    {
        for (int i = 0; i < m.getParameterCount() && i < (int) values.size(); ++i)
            if (auto* p = m.getParameter (i))
                p->setValue (force, values[(size_t) i]);
    };

    // Follows the rule of setPresetName: slot 0 keeps its name until a preset has been chosen. An
    // equal name leaves the slot unmarked, so restoring values alone does not make it look
    // renamed.
    const auto takeName = [&m] (const juce::String& name)
    {
        auto& slot = m.getCurrentPresetState();
        if ((m.currentPreset != 0 || m.presetChosen) && slot.name != name)
        {
            slot.name = name;
            slot.changed = true;
            m.namesChanged = true;
        }
    };

    const auto restoreParameter = [&m, &r] (int index, float normalised)
    {
        auto* p = m.getParameter (index);
        if (p == nullptr)
            return;

        // The normalised value is a float and may not convert back to the same number, so an exact
        // value is preferred when the record holds one.
        if (const auto exact = r.exactValues.find (index); exact != r.exactValues.end())
            p->setValue (true, exact->second);
        else
            p->setNormalisedValue (true, Parameter::allConsumers, normalised);
    };

    switch (r.type)
    {
        case UndoRecord::oneParameter:
            restoreParameter (r.index, r.value);
            break;

        case UndoRecord::presetSelection:
            // A slot index from a record is checked like any other from outside.
            if (auto* state = m.getPreset (r.presetIndex))
            {
                // The same steps as loadPreset, but without a new record: the caller has already
                // captured the inverse. An invalid slot leaves everything as it is.
                m.captureCurrentState();
                m.applyState (*state);
                if (m.currentPreset != r.presetIndex)
                    m.currentPresetChanged = true;
                m.currentPreset = r.presetIndex;
                m.presetChosen = true;
            }
            break;

        case UndoRecord::presetValues:
            setAllValues (r.values, true);
            takeName (r.name);
            // The record holds all extra keys from before: restoring them whole returns exactly.
            m.currentExtraKeys = r.extraKeys;
            break;

        case UndoRecord::abSwitch:
            // As in switchTo, the live values are stored under the old side before bActive
            // changes.
            m.captureCurrentState();
            m.applyEveryParameter (r.abState ? m.stateB : m.stateA, false);
            m.bActive = r.abState;
            break;

        case UndoRecord::copyAToB:
        case UndoRecord::copyBToA:
        {
            const bool toB = r.type == UndoRecord::copyAToB;
            // For a linked record this flag is all there is to restore. Its value list was never
            // filled, so the code leaves before using it.
            m.abLinked = r.abLinked;
            if (r.abLinked)
                break;

            if (m.bActive == toB)
            {
                setAllValues (r.values, true);
                m.currentExtraKeys = r.extraKeys;
            }
            else
            {
                // The target is not the active side, so only its stored state is written and no
                // parameter moves. Each restored value is marked present, but changed is set only
                // where setValue reports true.
                auto& target = toB ? m.stateB : m.stateA;
                for (int i = 0; i < target.getCount() && i < (int) r.values.size(); ++i)
                {
                    if (target.setValue (i, r.values[(size_t) i]))
                        target.changed = true;
                    target.setPresent (i, true);
                }
                target.extraKeys = r.extraKeys;
            }
            break;
        }

        case UndoRecord::presetRename:
            takeName (r.name);
            break;

        case UndoRecord::severalParameters:
            for (const auto& entry : r.parameterValues)
                restoreParameter (entry.first, entry.second);
            break;

        case UndoRecord::extraKeyValues:
            // An empty text stands for a key that was absent.
            for (const auto& entry : r.extraKeys)
            {
                if (entry.second.isEmpty())
                    m.currentExtraKeys.erase (entry.first);
                else
                    m.currentExtraKeys[entry.first] = entry.second;
            }
            break;

        default:
            break;
    }
}

// Describes what applying the record would do, not what the user once did. The answer is empty for
// an unknown type or a parameter that no longer exists.
juce::String StateController::describeUndoRecord (const UndoRecord& r)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    const auto valueText = [] (const Parameter& p, float normalised)
    {
        return p.getTextForNormalisedValue (normalised) + unitOf (p);
    };

    switch (r.type)
    {
        case UndoRecord::oneParameter:
            if (auto* p = m.getParameter (r.index))
                return "Change " + quoted (p->getName()) + " parameter value back to " + valueText (*p, r.value);
            return {};

        case UndoRecord::presetSelection:
        {
            const auto* state = m.getPreset (r.presetIndex);
            return "Change the current preset back to " + quoted (state != nullptr ? state->name : juce::String());
        }

        case UndoRecord::presetValues:
            return "Restore " + quoted (r.name) + " preset values";

        case UndoRecord::abSwitch:
            return juce::String::formatted ("Restore A/B back to %c", r.abState ? 'B' : 'A');

        case UndoRecord::copyAToB:
            // Mirrors the two forms of a copy record: a linked one only restores the link, any
            // other puts values back.
            return r.abLinked ? "Revert A>B to initial state" : "Restore overwritten values by copy A>B operation";

        case UndoRecord::copyBToA:
            return r.abLinked ? "Revert B>A to initial state" : "Restore overwritten values by copy B>A operation";

        case UndoRecord::presetRename:
            return "Restore the preset name back to " + quoted (r.name);

        case UndoRecord::severalParameters:
        {
            juce::String text;
            int listed = 0;

            for (const auto& entry : r.parameterValues)
            {
                auto* p = m.getParameter (entry.first);
                if (p == nullptr)
                    continue;

                // listed counts only the parameters found, so the sentence begins with "Change"
                // even when the first entries of the record are missing: Change "Gain" to 3 dB and
                // "Pan" to 0.
                text << (listed == 0 ? "Change " : " and ") << quoted (p->getName()) << " to " << valueText (*p, entry.second);

                if (++listed == longestListedParameters)
                {
                    text << " <...>";
                    break;
                }
            }

            return text;
        }

        case UndoRecord::extraKeyValues:
        {
            juce::String text;
            int listed = 0;

            for (const auto& entry : r.extraKeys)
            {
                // An empty text stands for a key that was absent, so going back means removing it,
                // and the wording says so.
                if (entry.second.isNotEmpty())
                {
                    auto value = entry.second;
                    if (value.length() > longestShownValue)
                        value = value.substring (0, longestShownValue + 1) + "...";

                    text << (listed == 0 ? "Set " : " and set ") << quoted (entry.first)
                         << " parameter value back to " << quoted (value);
                }
                else
                {
                    text << (listed == 0 ? "Remove " : " and remove ") << quoted (entry.first) << " parameter value";
                }

                if (++listed == longestListedExtraKeys)
                {
                    text << " <...>";
                    break;
                }
            }

            return text;
        }

        default:
            return {};
    }
}

//==============================================================================
void StateController::writeStateXml (juce::XmlElement& element, bool withExactValues)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    // Built from the live parameters and not from a stored slot or side, which may lag behind
    // them. Every value is marked present, since all of them are known here.
    ParamState state (m.getParameterCount());
    const auto values = currentValues();
    for (int i = 0; i < state.getCount(); ++i)
    {
        state.setValue (i, values[(size_t) i]);
        state.setPresent (i, true);
    }
    state.extraKeys = m.currentExtraKeys;

    m.writePresetXml (state, element, withExactValues);
}

void StateController::readStateXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    // Default values come from the current slot. A value the element does not carry, or
    // carries in a form that cannot be read, stays as the parameter has it now: the slot may
    // lag behind the parameters, and a damaged state must not move what it cannot name.
    ParamState state (m.getCurrentPresetState());
    const auto values = currentValues();
    for (int i = 0; i < state.getCount() && i < (int) values.size(); ++i)
        state.setValue (i, values[(size_t) i]);

    // Whatever the element carries is laid over the present values in this temporary state. Only
    // then is the state applied, and the capture after it brings the stored state level with the
    // parameters before the flags are compared.
    m.readPresetXml (state, element);
    m.applyState (state);
    m.captureCurrentState();
    updateDerivedFlags();
}

// Answers true only when an undo step remains afterwards. False does not mean failure: the element
// is applied either way, but it may have changed nothing or the history may have taken no record.
bool StateController::readStateXmlAsUndoStep (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (stateMutex);
    auto& m = *paramManager;

    const auto valuesBefore = currentValues();
    const auto keysBefore = m.currentExtraKeys;
    const bool recorded = undoHistory.pushPresetValues (m.getCurrentPresetState().name, valuesBefore, keysBefore);

    // A value text equal to the one the parameter shows now names the present value: keep it
    // exactly instead of the rounded value its text reads back as.
    juce::XmlElement state (element);
    // A parameter at 0.3337 that shows "0.33" would drop to 0.33 if that text were read back.
    // Removing the attribute makes readStateXml keep the live value; the caller's element is
    // untouched, as this is a copy.
    for (int i = 0; i < m.getParameterCount(); ++i)
        if (auto* p = m.getParameter (i); p != nullptr && state.hasAttribute (p->getID())
                                          && state.getStringAttribute (p->getID()) == p->getText (p->getValue()))
            state.removeAttribute (p->getID());

    readStateXml (state);

    // Exact comparison is wanted here, since the untouched values were never converted. The record
    // is dropped only if this call pushed it.
    if (recorded && currentValues() == valuesBefore && m.currentExtraKeys == keysBefore)
    {
        undoHistory.dropLast();
        return false;
    }

    if (recorded)
        undoChanged = true;

    return recorded;
}

//==============================================================================
bool StateController::getConfigValue (const juce::String& section, const juce::String& key, const juce::String& alternativeKey, juce::String& out)
{
    // Both configuration calls only fill in this product's file name and leave the rest to the
    // store; neither takes stateMutex.
    return settingsStore.getConfigValue (confFileName, section, key, alternativeKey, out);
}

bool StateController::setConfigValue (const juce::String& section, const juce::String& key, const juce::String& value)
{
    return settingsStore.setConfigValue (confFileName, section, key, value);
}
