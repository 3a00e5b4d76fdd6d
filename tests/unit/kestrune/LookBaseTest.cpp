/*
 * Checks how design lengths become pixels and how colour tables reach a look. A table built for a
 * scheme is applied to a TableLook, and argbOf then reads single ids back through findColour, so
 * the assertions cover the table contents and their application together. Tables can be laid on
 * top of one another, and the later one wins for the ids it holds. Ids that no table names are
 * compared with a plain JUCE look.
 */
#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/ScalableLookAndFeel.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    // The base is only ever built as a concrete look.
    class TableLook : public juce::ScalableLookAndFeel
    {
    public:
        explicit TableLook (const ColourTable& table)   { applyColourTable (table); }
        TableLook() = default;
    };

    juce::uint32 argbOf (const juce::LookAndFeel& look, int colourId)
    {
        // The id has to be set in the look: JUCE answers an unknown one with black and asserts in
        // debug builds.
        return look.findColour (colourId).getARGB();
    }
}

TEST (ScaledLength, TruncatesDesignLengthTimesScale)
{
    struct Case { float design; float scale; int expected; };
    // The product is cut, not rounded: 8.5 x 1.25 = 10.625 gives 10 and 5.5 x 1.25 = 6.875 gives
    // 6. The half in a design length can still show at a larger scale: 5.5 x 1.5 = 8.25 gives 8,
    // where 5 x 1.5 would give 7.
    const Case cases[] = {
        { 8.5f, 1.0f, 8 },  { 8.5f, 1.25f, 10 }, { 8.5f, 1.5f, 12 },
        { 5.5f, 1.0f, 5 },  { 5.5f, 1.25f, 6 },  { 5.5f, 1.5f, 8 },
        { 4.5f, 1.0f, 4 },  { 4.5f, 1.25f, 5 },  { 4.5f, 1.5f, 6 },
        { 64.5f, 1.25f, 80 }, { 18.0f, 1.5f, 27 }, { 0.0f, 1.5f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaledLength (c.design, c.scale), c.expected) << c.design << " x " << c.scale;

    // Font heights keep their fraction, unlike lengths.
    EXPECT_FLOAT_EQ (scaledHeight (15.0f, 1.5f), 22.5f);
    EXPECT_FLOAT_EQ (scaledHeight (14.0f, 1.25f), 17.5f);
}

TEST (ScalableLookAndFeel, StartsAtScaleOneAndScalesThroughItsScale)
{
    TableLook look;
    EXPECT_EQ (look.scale, 1.0f);
    EXPECT_EQ (look.scaled (8.5f), 8);

    // scaled() and scaledFont() read this public field when they are called, so writing it takes
    // effect with no further step.
    look.scale = 1.25f;
    EXPECT_EQ (look.scaled (8.5f), 10);
    EXPECT_FLOAT_EQ (look.scaledFont (16.0f), 20.0f);
}

TEST (LookColourTables, FullTablesHold98DistinctIdsAndShortTables79)
{
    EXPECT_EQ (getCommonColourTable().size(), 66u);

    for (auto scheme : { LookColourScheme::contextMenu, LookColourScheme::overlay, LookColourScheme::textEditor,
                         LookColourScheme::overlayButton, LookColourScheme::toolbar,
                         LookColourScheme::bubbleTextEditor, LookColourScheme::overlayCheckbox })
    {
        const auto full = makeFullColourTable (scheme);
        std::set<int> ids;

        // The set drops repeats, so its size falls below 98 as soon as one id stands twice in the
        // table.
        for (const auto& pair : full)
            ids.insert (pair.colourId);

        EXPECT_EQ (full.size(), 98u);
        EXPECT_EQ (ids.size(), 98u) << "ids repeat in scheme " << (int) scheme;

        const auto shortTable = makeShortColourTable (scheme);
        // A short table leaves out 98 - 79 = 19 ids.
        EXPECT_EQ (shortTable.size(), 79u);

        for (const auto& pair : shortTable)
            EXPECT_FALSE (isOutsideShortColourTable (pair.colourId));
    }
}

TEST (LookColourTables, AppliedTablesGiveTheLooksTheirColours)
{
    const TableLook contextMenu (makeFullColourTable (LookColourScheme::contextMenu));
    EXPECT_EQ (argbOf (contextMenu, juce::PopupMenu::backgroundColourId), 0xffffffffu);
    EXPECT_EQ (argbOf (contextMenu, juce::PopupMenu::highlightedBackgroundColourId), 0xffe0e0e0u);

    const TableLook toolbar (makeFullColourTable (LookColourScheme::toolbar));
    EXPECT_EQ (argbOf (toolbar, juce::PopupMenu::backgroundColourId), 0xff323232u);
    EXPECT_EQ (argbOf (toolbar, juce::PopupMenu::highlightedBackgroundColourId), 0x99222222u);

    // A short table over the overlay table: the ids it leaves out keep the overlay's values.
    TableLook bubble (makeFullColourTable (LookColourScheme::overlay));
    // Order matters: applied first, the short table would be overwritten by the full one wherever
    // they share ids.
    bubble.applyColourTable (makeShortColourTable (LookColourScheme::bubbleTextEditor));
    EXPECT_EQ (argbOf (bubble, ExternalColourIds::codeEditorHighlight), 0x20000000u);
    EXPECT_EQ (argbOf (bubble, juce::TextEditor::backgroundColourId), 0xffe3e3e3u);
    EXPECT_EQ (argbOf (bubble, juce::TextEditor::textColourId), 0xff000000u);
}

TEST (LookColourTables, IdsOutsideTheTablesKeepJuceDefaultScheme)
{
    const juce::LookAndFeel_V4 juceDefault;
    const TableLook overlay (makeFullColourTable (LookColourScheme::overlay));

    // The ids come from different enums, so the casts give the list one element type.
    for (int id : { (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId,
                    (int) juce::ComboBox::focusedOutlineColourId, (int) juce::TreeView::selectedItemBackgroundColourId,
                    (int) juce::ScrollBar::trackColourId })
        EXPECT_EQ (argbOf (overlay, id), argbOf (juceDefault, id)) << std::hex << id;

    // JUCE 7's default scheme sets the editing colour of labels itself; the tables override it.
    EXPECT_EQ (argbOf (juceDefault, juce::Label::textWhenEditingColourId), 0xffffffffu);
    EXPECT_EQ (argbOf (overlay, juce::Label::textWhenEditingColourId), 0xff000000u);
}

TEST (LookColourTables, KeyboardIdsAreJuceKeyboardBaseIds)
{
    // JUCE's default scheme sets these under the same numbers.
    const juce::LookAndFeel_V4 juceDefault;
    // No table is applied here, so a matching colour shows that the numeric ids agree with JUCE's.
    EXPECT_EQ (argbOf (juceDefault, ExternalColourIds::keyboardUpDownButtonBackground), 0xffd3d3d3u);
    EXPECT_EQ (argbOf (juceDefault, ExternalColourIds::keyboardUpDownButtonArrow), 0xff000000u);
    EXPECT_EQ (argbOf (juceDefault, ExternalColourIds::keyboardKeyDownOverlay), 0xffb6b600u);
}
