/*
 * Checks that undo and redo in StateController restore state exactly, and pins down the rules of
 * the UndoHistory ring underneath. The broad test builds a known state, takes a Snapshot, makes
 * one change, takes a second Snapshot, then expects undo to give the first and redo the second.
 * The other tests take single rules: how full the ring gets, when a gesture leaves a record, and
 * how records are stamped, worded and merged. A record holds the old value, so tests that write
 * one by hand do so before they change the parameter or key. Expected texts depend on the presets
 * and parameter ranges of the fixture managers.
 */
#include "kestrune/core/StateController.h"
#include "support/StateFixtures.h"
#include "support/kestrune/TestProduct.h"

#include <functional>

using namespace testsupport;

namespace
{
    /** Everything undo must bring back: values, slot names and selection, A/B flags and the
        inactive state (the active one is the parameters themselves), and the extra keys. */
    struct Snapshot
    {
        std::vector<double> values;
        // Kept beside the plain values because undo has to restore both forms: a plain double
        // worked back from the normalised float can be off by rounding, and comparing only the
        // floats would not show it.
        std::vector<float> normalised;
        std::vector<juce::String> names;
        int currentPreset = 0;
        bool presetChosen = false, bActive = false, abLinked = false;
        // The side that is not active: B's values while A is active, A's values while B is active.
        // Together with bActive this tells a switch from a copy.
        std::vector<double> inactiveValues;
        ExtraKeys inactiveKeys, currentKeys;
        bool abEqual = false, modified = false;

        // Compares doubles and floats with no tolerance, so a value that comes back off by one bit
        // counts as not restored. A field added to the struct must be added here too, or a failure
        // to restore it goes unnoticed.
        bool operator== (const Snapshot& o) const
        {
            return values == o.values && normalised == o.normalised && names == o.names && currentPreset == o.currentPreset
                && presetChosen == o.presetChosen && bActive == o.bActive && abLinked == o.abLinked
                && inactiveValues == o.inactiveValues && inactiveKeys == o.inactiveKeys && currentKeys == o.currentKeys
                && abEqual == o.abEqual && modified == o.modified;
        }
    };

    // GoogleTest prints snapshots through this operator when a comparison fails, and finds it
    // because it sits in the same namespace as Snapshot. The normalised values and the inactive
    // keys are not printed, so two snapshots that differ only there look alike in the message.
    std::ostream& operator<< (std::ostream& os, const Snapshot& s)
    {
        os << "preset " << s.currentPreset << (s.presetChosen ? " chosen" : "") << (s.bActive ? " B" : " A")
           << (s.abLinked ? " linked" : "") << " values";
        for (auto v : s.values) os << ' ' << v;
        os << " inactive";
        for (auto v : s.inactiveValues) os << ' ' << v;
        os << " names";
        for (auto& n : s.names) os << " '" << n << "'";
        os << " keys";
        for (auto& k : s.currentKeys) os << ' ' << k.first << '=' << k.second;
        return os << (s.abEqual ? " equal" : "") << (s.modified ? " modified" : "");
    }

    // Copies everything by value, so a snapshot stays as it was while the controller goes on
    // changing.
    Snapshot snapshot (StateController& c)
    {
        auto& m = c.getParamManager();
        Snapshot s;
        for (int i = 0; i < m.getParameterCount(); ++i)
        {
            s.values.push_back (m.params[i]->getValue());
            s.normalised.push_back (m.params[i]->getNormalisedValue());
        }
        for (auto& p : m.presets)
            s.names.push_back (p.name);
        s.currentPreset = m.currentPreset;
        s.presetChosen = m.presetChosen;
        s.bActive = m.bActive;
        s.abLinked = m.abLinked;
        const auto& inactive = m.bActive ? m.stateA : m.stateB;
        s.inactiveValues = inactive.values;
        s.inactiveKeys = inactive.extraKeys;
        s.currentKeys = m.currentExtraKeys;
        // Both flags are worked out here from the manager. The controller keeps its own
        // abStatesEqual and presetModified, which the tests compare with these to see that undo
        // refreshes them.
        s.abEqual = m.equalsInactiveABState();
        s.modified = m.isCurrentPresetModified();
        return s;
    }

    class UndoTest : public FreshDataFolderTest
    {
    protected:
        /** A known state with A and B apart: slot 1 selected and renamed, A active, an extra key. */
        std::unique_ptr<StateController> makeKnownState (bool bActive)
        {
            auto c = std::make_unique<StateController> (makeSmallManager(), "Undo Test");
            auto& m = c->getParamManager();
            m.knownExtraKeys.insert ("colour");
            m.knownExtraKeys.insert ("shape");
            // The preset is loaded before the key, the name and the mix value are set, so those
            // edits are made on top of slot 1 and are what later undo texts refer to: "Bright
            // Mine", "red" and 42.0 %.
            c->loadPreset (1);
            m.currentExtraKeys["colour"] = "red";
            c->setPresetName (1, "Bright Mine");
            m.params[smallMix]->setValue (false, 42.0);
            // Copying now gives both sides the mix value 42. The frequency is changed to 19000
            // only after the switch to B, so that parameter is what sets A and B apart. Without a
            // difference, the copy cases would change nothing and fail their check that the state
            // moved.
            c->copyAToB();
            c->switchToB();
            m.params[smallFreq]->setValue (false, 19000.0);
            c->switchToA();

            // These setup calls go through the controller and can leave undo records of their own,
            // so tests look at the record just before the cursor instead of expecting an empty
            // history.
            if (bActive)
                c->switchToB();

            return c;
        }
    };

    // Uses the parameter's own range to convert, so a hand-made record holds the same float the
    // parameter would produce for that plain value.
    float normalisedOf (StateController& c, int index, double plain)
    {
        return c.getParamManager().params[index]->normalise (plain);
    }
}

//==============================================================================
TEST_F (UndoTest, EveryRecordTypeUndoesAndRedoesExactly)
{
    using Do = std::function<void (StateController&)>;

    // One row for each kind of change: the side to start on, the action, and the type and text
    // expected of the record it leaves on top.
    struct Case
    {
        const char* what;
        bool startOnB;
        int type;
        Do change;
        const char* description;
    };

    // Both copy directions run from both sides because the target differs: copying A to B
    // overwrites the stored state while A is active, but the live parameters while B is active.
    const Case cases[] = {
        { "parameter gesture", false, UndoRecord::oneParameter, [] (StateController& c) {
              c.beginParameterGesture (smallMix);
              c.getParamManager().params[smallMix]->setNormalisedValue (true, Parameter::allConsumers, 0.3f);
              c.endParameterGesture (smallMix); },
          "Change \"Mix\" parameter value back to 42.0 %" },
        { "preset selection", false, UndoRecord::presetSelection, [] (StateController& c) { c.loadPreset (2); },
          "Change the current preset back to \"Bright Mine\"" },
        { "revert", false, UndoRecord::presetValues, [] (StateController& c) { c.revertCurrentPreset(); },
          "Restore \"Bright Mine\" preset values" },
        { "switch to B", false, UndoRecord::abSwitch, [] (StateController& c) { c.switchToB(); },
          "Restore A/B back to A" },
        { "switch to A", true, UndoRecord::abSwitch, [] (StateController& c) { c.switchToA(); },
          "Restore A/B back to B" },
        { "copy A>B while A is active", false, UndoRecord::copyAToB, [] (StateController& c) { c.copyAToB(); },
          "Restore overwritten values by copy A>B operation" },
        { "copy A>B while B is active", true, UndoRecord::copyAToB, [] (StateController& c) { c.copyAToB(); },
          "Restore overwritten values by copy A>B operation" },
        { "copy B>A while A is active", false, UndoRecord::copyBToA, [] (StateController& c) { c.copyBToA(); },
          "Restore overwritten values by copy B>A operation" },
        { "copy B>A while B is active", true, UndoRecord::copyBToA, [] (StateController& c) { c.copyBToA(); },
          "Restore overwritten values by copy B>A operation" },
        { "rename", false, UndoRecord::presetRename, [] (StateController& c) { c.setPresetName (1, "Renamed"); },
          "Restore the preset name back to \"Bright Mine\"" },
        { "several parameters", false, UndoRecord::severalParameters, [] (StateController& c) {
              // As the editor write path merges quick changes of two parameters.
              auto& params = c.getParamManager().params;
              // The record is filled and pushed while the parameters still hold their old values;
              // after the two writes below it would note the new ones. Gain is noted first, yet
              // the expected text names Mix first, so the wording does not follow the order of
              // noting.
              auto r = c.undoHistory.makeRecord (UndoRecord::severalParameters);
              r.noteParameterValue (smallGain, *params[smallGain]);
              r.noteParameterValue (smallMix, *params[smallMix]);
              c.undoHistory.push (r);
              params[smallMix]->setNormalisedValue (true, Parameter::allConsumers, 0.1f);
              params[smallGain]->setNormalisedValue (true, Parameter::allConsumers, 0.9f); },
          "Change \"Mix\" to 42.0 % and \"Gain\" to 0.0 dB" },
        { "extra keys", false, UndoRecord::extraKeyValues, [] (StateController& c) {
              auto& m = c.getParamManager();
              // The known state sets "colour" but not "shape", so undo has to put one key back to
              // "red" and take the other out again.
              auto r = c.undoHistory.makeRecord (UndoRecord::extraKeyValues);
              r.extraKeys["colour"] = "red";
              r.extraKeys["shape"] = "";
              c.undoHistory.push (r);
              m.currentExtraKeys["colour"] = "blue";
              m.currentExtraKeys["shape"] = "round"; },
          "Set \"colour\" parameter value back to \"red\" and remove \"shape\" parameter value" },
    };

    for (const auto& c : cases)
    {
        // A fresh controller for each row, so no row depends on the records or values left by the
        // one before.
        auto controller = makeKnownState (c.startOnB);
        const auto before = snapshot (*controller);

        c.change (*controller);
        const auto after = snapshot (*controller);
        // Guards the test itself: if the change did nothing, the undo comparison below would pass
        // without proving anything.
        EXPECT_FALSE (after == before) << c.what;

        const auto* record = controller->undoHistory.getRecordBeforeCursor();
        // ASSERT leaves the test function here, since the next lines dereference the record; the
        // remaining rows are then not run.
        ASSERT_NE (record, nullptr) << c.what;
        EXPECT_EQ (record->type, c.type) << c.what;
        EXPECT_EQ (controller->describeUndoRecord (*record), c.description) << c.what;
        EXPECT_FALSE (controller->undoHistory.canRedo()) << c.what;

        // The second round matters because redo has to leave a record behind that undoes just as
        // exactly as the first one did.
        for (int round = 0; round < 2; ++round)
        {
            // Cleared before each undo so that the check below sees this call set it, not an
            // earlier one.
            controller->undoChanged = false;
            controller->undo();
            EXPECT_EQ (snapshot (*controller), before) << c.what << ", undo " << round;
            EXPECT_TRUE (controller->undoChanged) << c.what;
            EXPECT_EQ (controller->abStatesEqual, before.abEqual) << c.what;
            EXPECT_EQ (controller->presetModified, before.modified) << c.what;
            ASSERT_TRUE (controller->undoHistory.canRedo()) << c.what;

            controller->redo();
            EXPECT_EQ (snapshot (*controller), after) << c.what << ", redo " << round;
            EXPECT_FALSE (controller->undoHistory.canRedo()) << c.what;
        }
    }
}

TEST_F (UndoTest, TheRingKeepsTheNewest255AndANewChangeDropsTheRedoRecords)
{
    StateController c (makeSmallManager(), "Undo Test");
    auto& mix = *c.getParamManager().params[smallMix];
    const float initial = mix.getNormalisedValue();
    // Used both to set and to check values, so the exact float comparisons compare the same
    // division result.
    const auto valueOf = [] (int k) { return (float) k / 1000.0f; };

    // Gesture k moves from step k-1 to step k, so its record holds valueOf (k-1). The first record
    // holds the initial value instead.
    for (int k = 1; k <= 300; ++k)
    {
        c.beginParameterGesture (smallMix);
        mix.setNormalisedValue (true, Parameter::allConsumers, valueOf (k));
        c.endParameterGesture (smallMix);
    }

    auto& h = c.undoHistory;
    // One slot stays free so that a full ring differs from an empty one: 256 slots hold 255
    // records. After 300 pushes the end is at 300 - 256 = 44 and the oldest at 45. Counting pushes
    // from 0, slot 45 holds number 45, whose value is valueOf (45), and the newest, number 299,
    // holds valueOf (299).
    EXPECT_EQ (h.getEnd(), 300 % UndoHistory::capacity);
    EXPECT_EQ (h.getCursor(), h.getEnd());
    EXPECT_EQ (h.getOldest(), (h.getEnd() + 1) % UndoHistory::capacity);
    EXPECT_EQ (h.getRecordBeforeCursor()->value, valueOf (299));
    EXPECT_EQ (h.getRecord (h.getOldest()).value, valueOf (45));

    int undone = 0;
    while (h.canUndo())
    {
        c.undo();
        ++undone;
    }
    EXPECT_EQ (undone, 255);
    EXPECT_EQ (mix.getNormalisedValue(), valueOf (45));
    // The record with the initial value was among the 45 overwritten ones, so undo can get back
    // only as far as step 45.
    EXPECT_NE (mix.getNormalisedValue(), initial);

    c.undo();   // nothing left
    EXPECT_EQ (mix.getNormalisedValue(), valueOf (45));

    // 255 redos lead from step 45 up to 300, which shows that undoing the whole ring lost no
    // record.
    for (int k = 0; k < 255; ++k)
        c.redo();
    EXPECT_EQ (mix.getNormalisedValue(), valueOf (300));
    EXPECT_FALSE (h.canRedo());

    // Three steps back, then a new change: the redo records are gone.
    c.undo();
    c.undo();
    c.undo();
    EXPECT_EQ (mix.getNormalisedValue(), valueOf (297));
    // The new record holds step 297, where the three undos ended, and takes the place of the
    // records for steps 298 to 300.
    c.beginParameterGesture (smallMix);
    mix.setNormalisedValue (true, Parameter::allConsumers, 0.777f);
    c.endParameterGesture (smallMix);
    EXPECT_FALSE (h.canRedo());
    c.redo();
    EXPECT_EQ (mix.getNormalisedValue(), 0.777f);
    c.undo();
    EXPECT_EQ (mix.getNormalisedValue(), valueOf (297));
}

TEST_F (UndoTest, DropLastAndPushAtTheRingsEdges)
{
    // The argument is the number of values in each preset record; the push of a single value below
    // shows it.
    UndoHistory h (3);
    h.dropLast();   // empty: nothing happens
    EXPECT_EQ (h.getEnd(), 0);
    EXPECT_FALSE (h.canUndo());

    // 255 pushes fill slots 0 to 254, which is as full as the ring gets before the oldest record
    // has to go.
    for (int k = 0; k < UndoHistory::capacity - 1; ++k)
        h.pushPresetChange (k);
    EXPECT_EQ (h.getOldest(), 0);
    EXPECT_EQ (h.getEnd(), UndoHistory::capacity - 1);

    // Written into slot 255, so the end wraps to 0. That would meet the oldest record, and equal
    // positions mean empty, so the oldest moves on to 1.
    h.pushPresetChange (1000);   // fills the last slot: the oldest goes
    EXPECT_EQ (h.getEnd(), 0);
    EXPECT_EQ (h.getOldest(), 1);
    EXPECT_EQ (h.getRecordBeforeCursor()->presetIndex, 1000);

    // Cursor and end have to step back together across the wrap. The record then on top is the
    // last one from the loop, with k = 254.
    h.dropLast();   // from 0 back to the top
    EXPECT_EQ (h.getEnd(), UndoHistory::capacity - 1);
    EXPECT_EQ (h.getCursor(), UndoHistory::capacity - 1);
    EXPECT_EQ (h.getRecordBeforeCursor()->presetIndex, UndoHistory::capacity - 2);

    std::vector<double> values { 1.0 };
    // One value goes in and three come out: the list is brought to the size given to the
    // constructor.
    h.pushPresetValues ("n", values, {});
    EXPECT_EQ (h.getRecordBeforeCursor()->values.size(), 3u);

    // A push while undo is off reports false and leaves the earlier record on top.
    h.undoEnabled = false;
    EXPECT_FALSE (h.pushABSwitch (true));
    EXPECT_EQ (h.getRecordBeforeCursor()->type, UndoRecord::presetValues);
}

TEST_F (UndoTest, RecordsAreStampedByTheInjectedClock)
{
    StateController c (makeSmallManager(), "Undo Test");
    uint32_t now = 4000000000u;
    // The lambda holds a reference to now, so later changes to the variable reach the history, and
    // the variable must outlive the last call that reads the clock.
    c.undoHistory.setClock ([&now] { return now; });

    c.loadPreset (1);
    EXPECT_EQ (c.undoHistory.getRecordBeforeCursor()->time, 4000000000u);

    // 4000000000 + 1000000000 is 5000000000, which less 2^32 (4294967296) leaves 705032704.
    // Unsigned subtraction of the two stamps still gives the true distance of 1000000000, so ages
    // stay right across the wrap.
    now += 1000000000u;   // wraps like the millisecond counter
    c.beginParameterGesture (smallMix);
    EXPECT_EQ (c.undoHistory.getRecordBeforeCursor()->time, 705032704u);
    EXPECT_EQ (c.undoHistory.getRecordBeforeCursor()->time - 4000000000u, 1000000000u);

    UndoRecord inverse;
    // The inverse gets the current clock time.
    c.captureUndoInverse (inverse, *c.undoHistory.getRecordBeforeCursor());
    EXPECT_EQ (inverse.time, now);
    c.endParameterGesture (smallMix);
}

TEST_F (UndoTest, GesturesRecordOnlyWhatChanged)
{
    StateController c (makeSmallManager(), "Undo Test");
    auto& params = c.getParamManager().params;
    auto& h = c.undoHistory;

    // Grabbed and released without moving: no record.
    c.beginParameterGesture (smallMix);
    EXPECT_TRUE (c.isTouched (smallMix));
    // The record is pushed at the grab, before it is known whether the value will move; the
    // release takes it back if nothing changed.
    EXPECT_TRUE (h.canUndo());
    c.endParameterGesture (smallMix);
    EXPECT_FALSE (h.canUndo());
    EXPECT_FALSE (c.isTouched (smallMix));

    // Moved: one record with the value from before the grab.
    const float before = params[smallMix]->getNormalisedValue();
    c.beginParameterGesture (smallMix);
    params[smallMix]->setNormalisedValue (true, Parameter::allConsumers, 0.2f);
    params[smallMix]->setNormalisedValue (true, Parameter::allConsumers, 0.25f);
    c.endParameterGesture (smallMix);
    ASSERT_TRUE (h.canUndo());
    // Two moves within one gesture share a record. If each move made its own, the one on top would
    // hold 0.2 instead of the value before the grab.
    EXPECT_EQ (h.getRecordBeforeCursor()->value, before);
    EXPECT_EQ (h.getRecordBeforeCursor()->index, (int) smallMix);

    // A parameter without undo makes no record but is still marked touched.
    const int cursor = h.getCursor();
    c.beginParameterGesture (smallSwitch);
    EXPECT_TRUE (c.isTouched (smallSwitch));
    params[smallSwitch]->setNormalisedValue (true, Parameter::allConsumers, 0.0f);
    c.endParameterGesture (smallSwitch);
    EXPECT_EQ (h.getCursor(), cursor);

    // Indices outside the parameters are ignored.
    c.beginParameterGesture (-1);
    // -1 and smallCount are the nearest indices on either side of the valid range.
    c.beginParameterGesture (smallCount);
    c.endParameterGesture (smallCount);
    EXPECT_EQ (h.getCursor(), cursor);
    EXPECT_FALSE (c.isTouched (smallCount));

    // While undo is off, a gesture neither records nor drops an older record.
    h.undoEnabled = false;
    c.beginParameterGesture (smallMix);
    // Moves the parameter back to the very value held by the older record on top. A release that
    // only compared the two would take this for a gesture without movement and drop that record,
    // so the cursor must stay put.
    params[smallMix]->setNormalisedValue (true, Parameter::allConsumers, before);
    c.endParameterGesture (smallMix);
    EXPECT_EQ (h.getCursor(), cursor);
}

//==============================================================================
TEST_F (UndoTest, DescriptionsOfEveryTypeAndTheirCutOffForms)
{
    using P = TestProduct;
    StateController c (P::createParamManager(), P::title);
    auto& m = c.getParamManager();
    m.presets[P::numFactoryPresets + 1].name = "";

    // Known values for the list texts, whatever the presets make of them.
    for (auto [index, plain] : { std::pair<int, double> { P::toneIndex, 8000.0 }, { P::bypassIndex, 0.0 }, { P::levelIndex, 100.0 },
                                 { P::widthIndex, 100.0 }, { P::modeIndex, 0.0 }, { P::boostIndex, 0.0 } })
        m.params[index]->setValue (true, plain);

    const auto record = [&c] (int type) { return c.undoHistory.makeRecord (type); };
    // Takes the current values of the first n parameters as the old ones, so the texts show the
    // values set above, in index order.
    const auto severalOf = [&] (int n)
    {
        auto r = record (UndoRecord::severalParameters);
        for (int i = 0; i < n; ++i)
            r.parameterValues[i] = m.params[i]->getNormalisedValue();
        return r;
    };
    const auto keysOf = [&] (std::initializer_list<std::pair<const char*, juce::String>> keys)
    {
        auto r = record (UndoRecord::extraKeyValues);
        for (auto& k : keys)
            r.extraKeys[k.first] = k.second;
        return r;
    };

    const juce::String x31 = juce::String::repeatedString ("x", 31);
    const juce::String x32 = juce::String::repeatedString ("y", 32);
    const juce::String x40 = juce::String::repeatedString ("z", 40);

    struct Case { const char* what; UndoRecord r; juce::String expected; };
    std::vector<Case> cases;

    auto tone = record (UndoRecord::oneParameter);
    tone.index = P::toneIndex;
    tone.value = normalisedOf (c, P::toneIndex, 8000.0);
    cases.push_back ({ "frequency", tone, "Change \"Tone\" parameter value back to 8000 Hz" });

    auto bypass = record (UndoRecord::oneParameter);
    bypass.index = P::bypassIndex;
    // The parameter itself is Off at this point, so the expected "On" shows that the text comes
    // from the value in the record.
    bypass.value = 1.0f;
    cases.push_back ({ "no label", bypass, "Change \"Bypass\" parameter value back to On" });

    auto outside = record (UndoRecord::oneParameter);
    // An index beyond the parameters must give an empty text and not reach into the list.
    outside.index = 99;
    cases.push_back ({ "parameter outside", outside, "" });

    auto preset = record (UndoRecord::presetSelection);
    // The same record is changed and added three times; each Case keeps its own copy, so later
    // changes do not touch earlier rows.
    preset.presetIndex = P::numFactoryPresets;
    cases.push_back ({ "preset", preset, "Change the current preset back to \"USER001\"" });
    preset.presetIndex = P::numFactoryPresets + 1;
    cases.push_back ({ "preset without name", preset, "Change the current preset back to \"\"" });
    preset.presetIndex = 99;
    cases.push_back ({ "slot outside", preset, "Change the current preset back to \"\"" });

    auto values = record (UndoRecord::presetValues);
    values.name = "Mine";
    cases.push_back ({ "revert", values, "Restore \"Mine\" preset values" });

    auto ab = record (UndoRecord::abSwitch);
    cases.push_back ({ "A/B from A", ab, "Restore A/B back to A" });
    ab.abState = true;
    cases.push_back ({ "A/B from B", ab, "Restore A/B back to B" });

    auto aToB = record (UndoRecord::copyAToB);
    // The link flag alone changes the wording: a linked copy is described as reverted to the
    // initial state, an unlinked one as restoring overwritten values.
    aToB.abLinked = true;
    cases.push_back ({ "A>B linked", aToB, "Revert A>B to initial state" });
    auto bToA = record (UndoRecord::copyBToA);
    bToA.abLinked = true;
    cases.push_back ({ "B>A linked", bToA, "Revert B>A to initial state" });
    bToA.abLinked = false;
    cases.push_back ({ "B>A", bToA, "Restore overwritten values by copy B>A operation" });

    auto rename = record (UndoRecord::presetRename);
    rename.name = "Old";
    cases.push_back ({ "rename", rename, "Restore the preset name back to \"Old\"" });

    const juce::String firstSix = "Change \"Tone\" to 8000 Hz and \"Bypass\" to Off and \"Level\" to 100.0 %"
                                  " and \"Width\" to 100.0 % and \"Mode\" to Soft and \"Boost\" to Off";
    cases.push_back ({ "five parameters", severalOf (5), "Change \"Tone\" to 8000 Hz and \"Bypass\" to Off and \"Level\" to 100.0 %"
                                                         " and \"Width\" to 100.0 % and \"Mode\" to Soft" });
    // The text names at most six parameters. The mark follows the sixth entry even when there is
    // no seventh, so six and seven give the same text, while five end without it.
    cases.push_back ({ "six parameters", severalOf (6), firstSix + " <...>" });
    cases.push_back ({ "seven parameters", severalOf (7), firstSix + " <...>" });

    cases.push_back ({ "value of 31", keysOf ({ { "k", x31 } }), "Set \"k\" parameter value back to \"" + x31 + "\"" });
    // Values are shown up to 32 characters. The dots start at a length of exactly 32, where the
    // whole value is still shown; 31 has none and 40 is cut to its first 32.
    cases.push_back ({ "value of 32", keysOf ({ { "k", x32 } }), "Set \"k\" parameter value back to \"" + x32 + "...\"" });
    cases.push_back ({ "value of 40", keysOf ({ { "k", x40 } }), "Set \"k\" parameter value back to \"" + x40.substring (0, 32) + "...\"" });
    // Only the first entry starts with a capital letter, whichever verb it has. The row below
    // stops after seven keys, one more than the limit for parameters.
    cases.push_back ({ "removal first", keysOf ({ { "a", "" }, { "b", "1" } }),
                       "Remove \"a\" parameter value and set \"b\" parameter value back to \"1\"" });
    cases.push_back ({ "eight keys", keysOf ({ { "a", "" }, { "b", "" }, { "c", "" }, { "d", "" }, { "e", "" }, { "f", "" }, { "g", "" }, { "h", "" } }),
                       "Remove \"a\" parameter value and remove \"b\" parameter value and remove \"c\" parameter value"
                       " and remove \"d\" parameter value and remove \"e\" parameter value and remove \"f\" parameter value"
                       " and remove \"g\" parameter value <...>" });
    cases.push_back ({ "blank record", record (UndoRecord::emptyRecord), "" });

    for (const auto& t : cases)
        EXPECT_EQ (c.describeUndoRecord (t.r), t.expected) << t.what;
}

TEST_F (UndoTest, AMergedRecordRestoresEveryParameterExactly)
{
    // The editor write path's merge: a one-parameter record taken before the first change
    // becomes a several-parameter record when a second parameter follows quickly.
    StateController c (makeSmallManager(), "Undo Test");
    c.loadPreset (2);   // freq 18000 and gain -6.0 from the preset: plain values a float cannot carry
    auto& params = c.getParamManager().params;
    // The flag has to start out false, or the same check after undo would say nothing about
    // whether the preset values came back exactly.
    ASSERT_FALSE (c.presetModified);

    c.undoHistory.pushParameterValue (smallFreq, *params[smallFreq]);
    params[smallFreq]->setNormalisedValue (true, Parameter::allConsumers, 0.9f);

    // This points at the record inside the history, so the merge below edits what undo will use.
    // Nothing is pushed while the pointer is in use.
    auto* r = c.undoHistory.getRecordBeforeCursor();
    r->becomeSeveralParameters();
    r->noteParameterValue (smallGain, *params[smallGain]);
    params[smallGain]->setNormalisedValue (true, Parameter::allConsumers, 0.1f);
    // Gain is at 0.1 by now. Had this call replaced the entry, undo would stop at 0.1 instead of
    // returning to -6.0 dB.
    r->noteParameterValue (smallGain, *params[smallGain]);   // an existing entry keeps its older value
    params[smallGain]->setNormalisedValue (true, Parameter::allConsumers, 0.2f);

    EXPECT_EQ (c.describeUndoRecord (*r), "Change \"Frequency\" to 18000 Hz and \"Gain\" to -6.0 dB");

    c.undo();
    // One undo restores both parameters, compared as exact doubles; a result that only came close
    // would also leave the preset marked as modified.
    EXPECT_EQ (params[smallFreq]->getValue(), 18000.0);
    EXPECT_EQ (params[smallGain]->getValue(), -6.0);
    EXPECT_FALSE (c.presetModified);

    // Redo goes to the last values before the undo, 0.9 and 0.2; the step at 0.1 in between is not
    // kept.
    c.redo();
    EXPECT_EQ (params[smallFreq]->getNormalisedValue(), 0.9f);
    EXPECT_EQ (params[smallGain]->getNormalisedValue(), 0.2f);
}
