/*
 * Drives parameter changes through the editor path of a TestProduct and checks what its
 * UndoHistory records. The fixture replaces the history's clock with a plain counter, so the time
 * between two changes is exact and no test has to wait. Each change sets the counter first and the
 * parameter second. The tests then read the history cursor as the number of records, or undo and
 * compare the parameter values with those saved at the start.
 */
#include "support/kestrune/TestProduct.h"

#include <gtest/gtest.h>

namespace
{
    using P = testsupport::TestProduct;

    /** An instance whose undo history runs on a clock the test moves. */
    struct EditorUndo : ::testing::Test
    {
        void SetUp() override
        {
            history().setClock ([this] { return clock; });
        }

        UndoHistory& history()      { return processor.getStateController().undoHistory; }
        int records()               { return processor.getStateController().undoHistory.getCursor(); }

        // The clock has to move before the parameter is set, because the history reads it through
        // the lambda from SetUp while it records the change.
        void change (int index, float value, uint32_t at)
        {
            clock = at;
            processor.setParameterFromEditor (index, value);
        }

        P processor;
        uint32_t clock = 1000;
    };
}

TEST_F (EditorUndo, MergeWindowsSlideWithTheLastMergedChange)
{
    struct Case
    {
        const char* what;
        std::vector<std::tuple<int, float, uint32_t>> changes;
        int expectedRecords;
    };

    // The times pin each window from both sides: two parameters merge at 30 ms but not at 60, one
    // parameter at 800 ms but not at 1200. In the sliding case the third change comes 1800 ms
    // after the first but 900 ms after the second, so a window fixed to the first change would
    // give two records.
    const Case cases[] = {
        { "two parameters 30 ms apart",      { { P::levelIndex, 0.2f, 1000 }, { P::toneIndex, 0.3f, 1030 } }, 1 },
        { "two parameters 60 ms apart",      { { P::levelIndex, 0.2f, 1000 }, { P::toneIndex, 0.3f, 1060 } }, 2 },
        { "same parameter 800 ms apart",     { { P::levelIndex, 0.2f, 1000 }, { P::levelIndex, 0.3f, 1800 } }, 1 },
        { "same parameter 1200 ms apart",    { { P::levelIndex, 0.2f, 1000 }, { P::levelIndex, 0.3f, 2200 } }, 2 },
        { "window slides: 900 + 900 ms",     { { P::levelIndex, 0.2f, 1000 }, { P::levelIndex, 0.3f, 1900 }, { P::levelIndex, 0.4f, 2800 } }, 1 },
        { "unchanged value makes nothing",   { { P::levelIndex, 1.0f, 1000 } }, 0 },
        { "noUndo display option",           { { P::meterIndex, 0.0f, 1000 }, { P::meterIndex, 1.0f, 5000 } }, 0 },
    };

    for (const auto& c : cases)
    {
        // A new product per case keeps the last change of one case from merging with the first of
        // the next.
        P fresh;
        fresh.getStateController().undoHistory.setClock ([this] { return clock; });
        const int before = fresh.getStateController().undoHistory.getCursor();

        for (auto [index, value, at] : c.changes)
        {
            clock = at;
            fresh.setParameterFromEditor (index, value);
        }

        EXPECT_EQ (fresh.getStateController().undoHistory.getCursor() - before, c.expectedRecords) << c.what;
    }
}

TEST_F (EditorUndo, MergedRecordOfTwoParametersUndoesBoth)
{
    auto& level = processor.getParameterAt (P::levelIndex);
    auto& tone = processor.getParameterAt (P::toneIndex);
    const double levelBefore = level.getValue(), toneBefore = tone.getValue();

    change (P::levelIndex, 0.2f, 1000);
    change (P::toneIndex, 0.3f, 1030);
    ASSERT_EQ (records(), 1);
    ASSERT_EQ (history().getRecordBeforeCursor()->type, (int) UndoRecord::severalParameters);

    processor.getStateController().undo();
    EXPECT_DOUBLE_EQ (level.getValue(), levelBefore);
    EXPECT_DOUBLE_EQ (tone.getValue(), toneBefore);
}

TEST_F (EditorUndo, QuickChangeAfterAnUndoDiscardsTheRedoRecords)
{
    change (P::levelIndex, 0.2f, 1000);
    change (P::levelIndex, 0.3f, 3000);
    ASSERT_EQ (records(), 2);

    processor.getStateController().undo();
    ASSERT_TRUE (history().canRedo());

    // The change at 3000 was undone, which leaves one record before the cursor. Merging into that
    // one would leave the count at 1; a new record in place of the undone one brings it back to 2.
    change (P::levelIndex, 0.5f, 3010);      // within every merge window
    EXPECT_FALSE (history().canRedo());
    EXPECT_EQ (records(), 2);
    EXPECT_EQ (history().getEnd(), history().getCursor());
}

TEST_F (EditorUndo, GestureMakesOneRecordHoldingTheValueFromBefore)
{
    auto& width = processor.getParameterAt (P::widthIndex);
    const double before = width.getValue();

    processor.getStateController().beginParameterGesture (P::widthIndex);
    // The changes lie 4000 ms apart, beyond the merge windows tested above, so it is the gesture
    // that holds them together.
    change (P::widthIndex, 0.1f, 1000);
    change (P::widthIndex, 0.2f, 5000);
    change (P::widthIndex, 0.9f, 9000);
    processor.getStateController().endParameterGesture (P::widthIndex);

    EXPECT_LE (records(), 1);
    processor.getStateController().undo();
    EXPECT_DOUBLE_EQ (width.getValue(), before);
}

TEST_F (EditorUndo, ControlChangesMarkThePresetModified)
{
    auto& state = processor.getStateController();
    // Both flags start at the opposite of the expected value, so the change itself has to flip
    // them.
    state.presetModified = false;
    state.abStatesEqual = true;

    change (P::levelIndex, 0.4f, 1000);
    EXPECT_TRUE (state.presetModified.load());
    EXPECT_FALSE (state.abStatesEqual.load());
    EXPECT_TRUE (state.undoChanged.load());
}
