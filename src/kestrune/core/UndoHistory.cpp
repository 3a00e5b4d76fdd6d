/*
 * Keeps undo and redo steps in a fixed ring of records, walked by a cursor. Records from oldest up
 * to the cursor can be undone, those from the cursor up to end redone, and each holds the state to
 * return to rather than the change made. A push writes at the cursor and cuts off the redo part;
 * stepBack and stepForward move the cursor and swap the record passed for its inverse, so one slot
 * serves both directions.
 */
#include "kestrune/core/UndoHistory.h"

void UndoRecord::noteParameterValue (int parameterIndex, const Parameter& parameter)
{
    const float normalised = parameter.getNormalisedValue();
    const double plain = parameter.getValue();

    if (type == severalParameters)
    {
        // The first value noted for a parameter wins, so a record gathering several moves still
        // leads back to where the parameter started.
        if (parameterValues.count (parameterIndex) != 0)
            return;

        parameterValues[parameterIndex] = normalised;
    }
    else
    {
        index = parameterIndex;
        value = normalised;
        exactValues.clear();
    }

    // The float can lose digits of the plain value, so the double is kept beside it, but only
    // while it normalises to that very float; otherwise an entry left from before has to go.
    if (parameter.normalise (plain) == normalised)
        exactValues[parameterIndex] = plain;
    else
        exactValues.erase (parameterIndex);
}

void UndoRecord::becomeSeveralParameters()
{
    if (type != oneParameter)
        return;

    // exactValues stays as it is, being keyed by parameter index in both forms.
    parameterValues[index] = value;
    index = 0;
    value = 0.0f;
    type = severalParameters;
}

UndoHistory::UndoHistory (int parameterCountArgument)
    : parameterCount (juce::jmax (0, parameterCountArgument)),
      records ((size_t) capacity)
{
    for (auto& r : records)
        r.time = now();
}

void UndoHistory::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

uint32_t UndoHistory::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

UndoRecord UndoHistory::makeRecord (int type) const
{
    UndoRecord r;
    r.type = type;
    r.time = now();
    return r;
}

bool UndoHistory::push (const UndoRecord& record)
{
    if (! undoEnabled)
        return false;

    const int slot = cursor;
    records[(size_t) slot] = record;

    // Setting end to the cursor drops the redo records. As end == oldest means empty, one slot
    // stays vacant: with capacity 4, oldest 0 and cursor 3, a push fills slot 3, wraps end to 0
    // and moves oldest to 1.
    end = cursor = wrap (slot + 1);
    if (end == oldest)
        oldest = wrap (oldest + 1);

    return true;
}

// Takes back the newest record. Call it only after a push that returned true, or an older step is
// lost; redo records cut off by that push do not return.
void UndoHistory::dropLast()
{
    if (end == oldest)
        return;

    end = wrap (end - 1);
    cursor = end;
}

bool UndoHistory::pushParameterValue (int index, float normalisedValue)
{
    auto r = makeRecord (UndoRecord::oneParameter);
    r.index = index;
    r.value = normalisedValue;
    return push (r);
}

bool UndoHistory::pushParameterValue (int index, const Parameter& parameter)
{
    auto r = makeRecord (UndoRecord::oneParameter);
    r.noteParameterValue (index, parameter);
    return push (r);
}

bool UndoHistory::pushPresetChange (int previousSlot)
{
    auto r = makeRecord (UndoRecord::presetSelection);
    r.presetIndex = previousSlot;
    return push (r);
}

bool UndoHistory::pushPresetValues (const juce::String& name, const std::vector<double>& values, const ExtraKeys& extraKeys)
{
    auto r = makeRecord (UndoRecord::presetValues);
    r.name = name;
    r.values = values;
    // Pads with 0.0 or cuts, so the record holds exactly one value per parameter.
    r.values.resize ((size_t) parameterCount, 0.0);
    r.extraKeys = extraKeys;
    return push (r);
}

bool UndoHistory::pushABSwitch (bool bActiveBefore)
{
    auto r = makeRecord (UndoRecord::abSwitch);
    r.abState = bActiveBefore;
    return push (r);
}

UndoRecord* UndoHistory::getRecordBeforeCursor() noexcept
{
    return canUndo() ? &records[(size_t) wrap (cursor - 1)] : nullptr;
}

const UndoRecord* UndoHistory::getRecordBeforeCursor() const noexcept
{
    return canUndo() ? &records[(size_t) wrap (cursor - 1)] : nullptr;
}

UndoRecord* UndoHistory::getRecordAtCursor() noexcept
{
    return canRedo() ? &records[(size_t) cursor] : nullptr;
}

const UndoRecord* UndoHistory::getRecordAtCursor() const noexcept
{
    return canRedo() ? &records[(size_t) cursor] : nullptr;
}

void UndoHistory::stepBack (const UndoRecord& inverse)
{
    if (! canUndo())
        return;

    cursor = wrap (cursor - 1);
    // Overwrites the slot getRecordBeforeCursor points to, so the record must be applied, and its
    // inverse captured, before this call.
    records[(size_t) cursor] = inverse;
}

void UndoHistory::stepForward (const UndoRecord& inverse)
{
    if (! canRedo())
        return;

    records[(size_t) cursor] = inverse;
    cursor = wrap (cursor + 1);
}

// Expects the deleted slot to be the current one. Returns the slot most recently current before
// it, or -1 when the history names no other.
int UndoHistory::purgePresetSlot (int deletedSlot)
{
    discardRedoRecords();

    std::vector<UndoRecord> kept;
    for (int position = oldest; position != cursor; position = wrap (position + 1))
        kept.push_back (records[(size_t) position]);

    const auto belongsToPreset = [] (int type)
    {
        return type == UndoRecord::oneParameter || type == UndoRecord::presetValues
            || type == UndoRecord::presetRename || type == UndoRecord::severalParameters
            || type == UndoRecord::extraKeyValues;
    };

    // Newest first: the slot that was current when each record was made is known only from the
    // switches after it.
    std::vector<bool> removed (kept.size(), false);
    int tracked = deletedSlot;
    int fallback = -1;

    for (size_t i = kept.size(); i-- > 0;)
    {
        const auto& r = kept[i];

        if (r.type == UndoRecord::presetSelection)
        {
            // A selection record holds the slot left, so older records belong to that slot.
            tracked = r.presetIndex;
            if (fallback < 0 && tracked != deletedSlot)
                fallback = tracked;
            if (tracked == deletedSlot)
                removed[i] = true;
        }
        else if (belongsToPreset (r.type) && tracked == deletedSlot)
        {
            removed[i] = true;
        }
    }

    // With the deleted slot's stretches gone, a switch can lead from a slot to itself.
    tracked = deletedSlot;
    // Deleting 3 after selecting 1, 3, 1, 3 leaves two records that both lead to 1; the older is
    // removed here.
    for (size_t i = kept.size(); i-- > 0;)
    {
        const auto& r = kept[i];
        if (removed[i] || r.type != UndoRecord::presetSelection)
            continue;

        if (r.presetIndex == tracked)
            removed[i] = true;
        else
            tracked = r.presetIndex;
    }

    std::vector<UndoRecord> survivors;
    for (size_t i = 0; i < kept.size(); ++i)
        if (! removed[i])
            survivors.push_back (std::move (kept[i]));

    // The caller lands on the fallback slot, where a last switch back to it would do nothing.
    if (! survivors.empty() && survivors.back().type == UndoRecord::presetSelection
        && survivors.back().presetIndex == fallback)
        survivors.pop_back();

    records.assign ((size_t) capacity, UndoRecord());
    for (auto& r : records)
        r.time = now();

    for (size_t i = 0; i < survivors.size(); ++i)
        records[i] = std::move (survivors[i]);

    oldest = 0;
    cursor = end = (int) survivors.size();
    return fallback;
}
