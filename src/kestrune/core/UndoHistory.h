#pragma once

#include "kestrune/core/ParamState.h"
#include "kestrune/core/Parameter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

/** One undo step: what is needed to return to the state before a change. Every record has all
    fields; each type uses some. Undo applies a record and puts its inverse in its place, so
    redo goes forward with the same mechanism. */
struct UndoRecord
{
    enum Type
    {
        emptyRecord        = 0,
        oneParameter       = 1,  // index, value (normalised, before)
        presetSelection    = 2,  // presetIndex (slot before)
        presetValues       = 3,  // name, values, extraKeys (before a revert)
        abSwitch           = 4,  // abState (B was active)
        copyAToB           = 5,  // abLinked; unless linked, values and extraKeys of B
        copyBToA           = 6,  // abLinked; unless linked, values and extraKeys of A
        presetRename       = 7,  // name (before)
        severalParameters  = 8,  // parameterValues (normalised, before)
        extraKeyValues     = 9   // extraKeys (before; empty text: the key was absent)
    };

    juce::String name;
    int index = 0;
    float value = 0.0f;
    std::vector<double> values;
    int presetIndex = 0;
    bool abState = false;
    bool abLinked = false;
    std::map<int, float> parameterValues;
    ExtraKeys extraKeys;
    int type = emptyRecord;
    uint32_t time = 0;

    /** Plain values from before, for types 1 and 8, by parameter index. A normalised float
        does not always lead back to the exact plain value a preset had set; where the
        parameter's plain value and normalised value agree, the plain one is kept here and
        undo restores it instead, so undoing back to a preset leaves it unmodified. */
    std::map<int, double> exactValues;

    /** Notes a parameter's present value for a type-1 or type-8 record: `value` (type 1) or an
        entry of `parameterValues` (type 8, an existing entry keeps its older value), with its
        exact value. */
    void noteParameterValue (int parameterIndex, const Parameter& parameter);

    /** Turns a type-1 record into a type-8 one whose only entry is the type-1 parameter (the
        editor write path's merge of a second parameter); other types are left alone. */
    void becomeSeveralParameters();
};

/** The ring of undo records. `end` is one past the newest record, `cursor` one past the last
    applied one (the redo records lie between them), `oldest` the oldest record; all wrap at the
    capacity, and one slot always stays free between `end` and `oldest`, so at most 255 records
    can be undone.

    Used only under the StateController's state mutex. The editor write path reads the record
    before the cursor (getRecordBeforeCursor) and merges into it in place (becomeSeveralParameters,
    noteParameterValue, `time` = now()), or pushes a new one-parameter record with
    pushParameterValue (index, parameter), taken before the value changes. */
class UndoHistory
{
public:
    /** Milliseconds, wrapping like juce::Time::getMillisecondCounter, the default. */
    using Clock = std::function<uint32_t()>;

    static constexpr int capacity = 256;

    explicit UndoHistory (int parameterCount);

    /** Replaces the clock; an empty function restores the default. */
    void setClock (Clock newClock);
    uint32_t now() const;

    /** A blank record of a type, stamped now. */
    UndoRecord makeRecord (int type) const;

    /** Stores a copy of the record at the cursor, discarding the redo records; the oldest
        record goes when the ring is full. Nothing is recorded while undo is disabled: the
        answer says whether the record went in. */
    bool push (const UndoRecord& record);

    /** Removes the newest record; only meant right after a push. */
    void dropLast();

    bool pushParameterValue (int index, float normalisedValue);

    /** A type-1 record of a parameter's present value, with its exact value (preferred by the
        editor write path). */
    bool pushParameterValue (int index, const Parameter& parameter);
    bool pushPresetChange (int previousSlot);
    bool pushPresetValues (const juce::String& name, const std::vector<double>& values, const ExtraKeys& extraKeys);
    bool pushABSwitch (bool bActiveBefore);

    /** Rebuilds the history without a deleted preset slot: drops the redo records and every
        record that belongs to the slot (changes made while it was current, switches back to it,
        switches that became a switch from a slot to itself), keeping A/B records, and returns
        the slot the owner moves to: the one that was current before the latest switch to the
        deleted slot, or -1 when the history holds none (the owner takes slot 0). A trailing
        switch record that would lead back to that slot goes too. The survivors are renumbered
        from position 0. */
    int purgePresetSlot (int deletedSlot);

    /** Forgets everything that could be redone. */
    void discardRedoRecords() noexcept                   { end = cursor; }

    bool canUndo() const noexcept                       { return cursor != oldest; }
    bool canRedo() const noexcept                       { return cursor != end; }

    /** The record undo would apply, or null when there is none. */
    UndoRecord* getRecordBeforeCursor() noexcept;
    const UndoRecord* getRecordBeforeCursor() const noexcept;

    /** The record redo would apply, or null when there is none. */
    UndoRecord* getRecordAtCursor() noexcept;
    const UndoRecord* getRecordAtCursor() const noexcept;

    /** The ring steps of undo and redo: the applied record's place receives its inverse. */
    void stepBack (const UndoRecord& inverse);
    void stepForward (const UndoRecord& inverse);

    int getEnd() const noexcept                         { return end; }
    int getCursor() const noexcept                      { return cursor; }
    int getOldest() const noexcept                      { return oldest; }
    const UndoRecord& getRecord (int position) const    { return records[(size_t) wrap (position)]; }

    /** Records are made only while this is set; on after construction. */
    bool undoEnabled = true;

    /** Length of the value arrays of records made from all parameters. */
    const int parameterCount;

private:
    static int wrap (int position) noexcept             { return ((position % capacity) + capacity) % capacity; }

    std::vector<UndoRecord> records;
    int end = 0, cursor = 0, oldest = 0;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
