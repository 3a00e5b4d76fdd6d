/*
 * Checks how preset data moves between the live parameters, the slots in presets, their reference
 * copies in storedPresets and the two A/B states. captureCurrentState copies live values into the
 * current slot and states, applyState goes the other way, and revertCurrentPreset brings back the
 * stored copy. The comparison functions look at the live parameters, so edits count before any
 * capture. Every manager test builds its own small manager, so nothing carries over between them.
 */
#include "support/StateFixtures.h"

#include <cmath>

using namespace testsupport;

namespace
{
    // Both helpers read the live parameter rather than a slot or state, so they show what an apply
    // or a revert really did.
    double valueOf (ParamManager& m, int index)     { return m.params[index]->getValue(); }
    double defaultOf (ParamManager& m, int index)   { return m.params[index]->getDefaultValue(); }
}

// Assignment copies contents into the shape of the target: its count and partial flag stay, while
// values, name, stored flag and extra keys come across.
TEST (ParamState, AssignmentKeepsTheTargetsCountAndPartialFlag)
{
    ParamState wide (4);
    wide.setPartial (true);
    // Values run 1, 2, 3, 4, so each index can be recognised after the copy.
    for (int i = 0; i < 4; ++i)
        wide.setValue (i, i + 1.0);
    wide.name = "wide";
    wide.stored = true;
    wide.extraKeys["k"] = "v";

    ParamState narrow (2);
    narrow = wide;
    EXPECT_EQ (narrow.getCount(), 2);
    EXPECT_FALSE (narrow.isPartial());
    EXPECT_EQ (narrow.getValue (1), 2.0);
    EXPECT_EQ (narrow.getValue (3), 0.0);   // beyond the count: reads 0
    EXPECT_EQ (narrow.name, "wide");
    EXPECT_TRUE (narrow.stored);
    EXPECT_EQ (narrow.extraKeys.at ("k"), "v");

    // The source has two values and the target six, so indices 2 to 5 have nothing to take.
    ParamState longer (6);
    longer = narrow;
    EXPECT_EQ (longer.getValue (5), 0.0);   // missing values come in as 0

    // Index 7 is outside the two values, so the write is refused and reported as no change.
    EXPECT_FALSE (narrow.setValue (7, 1.0));
    // The result says whether the value changed. NaN compares unequal even to itself, so writing
    // it a second time counts as a change again.
    EXPECT_TRUE (narrow.setValue (0, std::nan ("")));
    EXPECT_TRUE (narrow.setValue (0, std::nan ("")));   // not a number never equals
}

TEST (ParamManager, BuiltSlotsCarryTheirOwnValuesAsDefaults)
{
    auto m = makeSmallManager();

    // Slots and stored copies are matched by index, hence the equal sizes. A new manager starts on
    // slot 0 with both states linked, and reports a preset change but no name change.
    EXPECT_EQ (m->currentPreset, 0);
    EXPECT_EQ (m->presets.size(), m->storedPresets.size());
    EXPECT_EQ (m->presets[1].getDefault (smallFreq), 25000.0);
    EXPECT_EQ (m->storedPresets[2].getValue (smallGain), -6.0);
    EXPECT_FALSE (m->presets[1].changed);
    EXPECT_EQ (m->stateA.getValue (smallFreq), 21000.0);
    EXPECT_TRUE (m->abLinked);
    EXPECT_TRUE (m->currentPresetChanged);
    EXPECT_FALSE (m->namesChanged);
}

TEST (ParamManager, CaptureFollowsTheLinkedOrActiveStates)
{
    auto m = makeSmallManager();

    // Linked: both states follow.
    m->params[smallMix]->setValue (false, 40.0);
    m->captureCurrentState();
    EXPECT_EQ (m->presets[0].getValue (smallMix), 40.0);
    EXPECT_TRUE (m->presets[0].changed);
    EXPECT_EQ (m->stateA.getValue (smallMix), 40.0);
    EXPECT_EQ (m->stateB.getValue (smallMix), 40.0);
    EXPECT_TRUE (m->equalsInactiveABState());

    // Unlinked, B active: only B follows.
    m->abLinked = false;
    m->bActive = true;
    m->params[smallMix]->setValue (false, 30.0);
    m->captureCurrentState();
    EXPECT_EQ (m->stateA.getValue (smallMix), 40.0);
    EXPECT_EQ (m->stateB.getValue (smallMix), 30.0);
    EXPECT_FALSE (m->equalsInactiveABState());

    // Same values, but one extra key differs.
    m->params[smallMix]->setValue (false, 40.0);
    EXPECT_TRUE (m->equalsInactiveABState());
    m->currentExtraKeys["colour"] = "red";
    EXPECT_FALSE (m->equalsInactiveABState());
}

TEST (ParamManager, ApplyingStatesRespectsPartialAndKeepOnRecall)
{
    auto m = makeSmallManager();
    // Differs from the 5 this parameter has in slot 0, so the test can tell a kept value from a
    // recalled one.
    m->params[smallKept]->setValue (false, 9.0);
    m->currentExtraKeys["a"] = "1";

    // A partial state with one parameter changes that parameter and its default only.
    ParamState partial (smallCount);
    partial.setPartial (true);
    partial.setValue (smallMix, 12.0);
    partial.setDefault (smallMix, 13.0);
    // In a partial state only parameters marked present are applied; without this mark the 12 and
    // 13 would be ignored like the unset entries.
    partial.setPresent (smallMix, true);
    partial.extraKeys["b"] = "2";
    m->applyState (partial);

    EXPECT_EQ (valueOf (*m, smallMix), 12.0);
    EXPECT_EQ (defaultOf (*m, smallMix), 13.0);
    EXPECT_EQ (valueOf (*m, smallFreq), 21000.0);
    EXPECT_EQ (defaultOf (*m, smallFreq), 21000.0);
    // A partial state merges its keys: "a" was there before and "b" is added.
    EXPECT_EQ (m->currentExtraKeys.size(), 2u);

    // A complete preset leaves the kept parameter alone, and replaces the extra keys...
    m->applyState (m->presets[2]);
    EXPECT_EQ (valueOf (*m, smallFreq), 18000.0);
    EXPECT_EQ (defaultOf (*m, smallFreq), 18000.0);
    EXPECT_EQ (valueOf (*m, smallKept), 9.0);
    EXPECT_TRUE (m->currentExtraKeys.empty());

    // ...but a revert sets it too.
    m->revertCurrentPreset();
    EXPECT_EQ (valueOf (*m, smallKept), 5.0);
    EXPECT_EQ (valueOf (*m, smallFreq), 21000.0);
}

TEST (ParamManager, RevertClearsFlagsOnlyOnSlotZeroAndUserSlots)
{
    auto m = makeSmallManager();
    // Set on the stored copy too, so that slot 1 can show the difference between flags being
    // copied and flags being cleared. For the other slots both would give false.
    m->presets[1].stored = true;   // as a factory preset read from its document is
    m->storedPresets[1].stored = true;

    // A factory slot other than 0 takes its flags as built (slot 1 built stored).
    struct Case { int slot; bool changedAfter; bool storedAfter; };
    const Case cases[] = { { 0, false, false }, { 1, false, true }, { 2, false, false }, { 4, false, false } };

    for (const auto& c : cases)
    {
        m->currentPreset = c.slot;
        // Makes the slot differ from its stored copy in both flags and the name. namesChanged is
        // reset for each case, so a true afterwards must come from this revert.
        m->presets[(size_t) c.slot].changed = true;
        m->presets[(size_t) c.slot].stored = true;
        m->presets[(size_t) c.slot].name = "renamed";
        m->namesChanged = false;

        m->revertCurrentPreset();
        const auto& slot = m->presets[(size_t) c.slot];
        EXPECT_EQ (slot.name, m->storedPresets[(size_t) c.slot].name) << c.slot;
        EXPECT_TRUE (m->namesChanged) << c.slot;

        EXPECT_EQ (slot.changed, c.changedAfter) << c.slot;
        EXPECT_EQ (slot.stored, c.storedAfter) << c.slot;
    }
}

// Changes one thing at a time and puts it back before the next, so each true result has a single
// cause. The values are changed on the live parameters without a capture.
TEST (ParamManager, ModifiedFollowsNameValuesAndExtraKeys)
{
    auto m = makeSmallManager();
    EXPECT_FALSE (m->isCurrentPresetModified());

    m->presets[0].name = "Other";
    EXPECT_TRUE (m->isCurrentPresetModified());
    m->presets[0].name = "Default";
    EXPECT_FALSE (m->isCurrentPresetModified());

    m->params[smallGain]->setValue (false, 3.0);
    EXPECT_TRUE (m->isCurrentPresetModified());
    m->params[smallGain]->setValue (false, 0.0);
    EXPECT_FALSE (m->isCurrentPresetModified());

    // Name and values match the stored slot again at this point, so the additional key alone makes
    // the preset modified.
    m->currentExtraKeys["x"] = "";
    EXPECT_TRUE (m->isCurrentPresetModified());
}

// Slots 0 to 2 are numbered 1 to 3, and the user slots after them count from 1000. Slot 6 is thus
// 1000 + (6 - 3) = 1003.
TEST (ParamManager, SlotNumbersMapBothWays)
{
    auto m = makeSmallManager();
    EXPECT_EQ (m->getSlotNumber (0), 1);
    EXPECT_EQ (m->getSlotNumber (2), 3);
    EXPECT_EQ (m->getSlotNumber (3), 1000);
    EXPECT_EQ (m->getSlotNumber (6), 1003);

    struct Case { int number; int slot; };
    // Tests the edges of both ranges: 4 and 999 lie in the gap between them, 1004 is one past the
    // last slot, and the largest int must be rejected like any other unknown number.
    const Case cases[] = { { 1, 0 }, { 3, 2 }, { 4, -1 }, { 0, -1 }, { -1, -1 }, { 999, -1 },
                           { 1000, 3 }, { 1003, 6 }, { 1004, -1 }, { 2147483647, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (m->getSlotForNumber (c.number), c.slot) << c.number;

    // Valid indices run from 0 to the count minus one; both neighbours of that range give null.
    EXPECT_EQ (m->getPreset (-1), nullptr);
    EXPECT_EQ (m->getPreset (m->getNumPresets()), nullptr);
}
