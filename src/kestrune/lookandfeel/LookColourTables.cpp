/*
 * Builds the colour tables for the looks whose colours are fixed lists. One list holds the pairs
 * shared by all schemes, the other one row per remaining id with a value for each scheme. The full
 * table is a copy of the first list followed by one column of the second, and the short table is
 * the full one filtered by id. The two lists have no id in common, so an id occurs once in a table
 * and the order of the pairs decides nothing. Each built table is a fresh one that the caller
 * owns.
 */
#include "kestrune/lookandfeel/LookColourTables.h"

#include <array>

using namespace juce;

namespace
{
    namespace ext = ExternalColourIds;

    // Values are ARGB with alpha in the top byte: 0xff777777 is opaque grey, 0x4c000000 is black
    // at 76/255, about 30%, and 0x00000000 is an entry for full transparency, not a missing one.
    // An id belongs here only while all schemes agree on it. When one scheme needs another value,
    // the row has to move to differingColours and leave this list, or a full table would hold the
    // id twice.
    const ColourTable commonColours {
        { ComboBox::backgroundColourId,                         0xff000000 },
        { TextPropertyComponent::textColourId,                  0xff000000 },
        { ListBox::textColourId,                                0xff000000 },
        { Slider::textBoxTextColourId,                          0xff000000 },
        { TooltipWindow::textColourId,                          0xff000000 },
        { Toolbar::labelTextColourId,                           0xff000000 },
        { DrawableButton::textColourId,                         0xff000000 },
        { DrawableButton::textColourOnId,                       0xff000000 },
        { GroupComponent::textColourId,                         0xff000000 },
        { DirectoryContentsDisplayComponent::textColourId,      0xff000000 },
        { Label::textWhenEditingColourId,                       0xff000000 },
        { ext::keyboardBlackNote,                               0xff000000 },
        { ext::keyboardTextLabel,                               0xff000000 },
        { ext::keyboardUpDownButtonArrow,                       0xff000000 },
        { ext::codeEditorDefaultText,                           0xff000000 },
        { ext::keyMappingText,                                  0xff000000 },
        { FileChooserDialogBox::titleTextColourId,              0xff000000 },

        { TextEditor::outlineColourId,                          0x00000000 },
        { Label::backgroundColourId,                            0x00000000 },
        { Label::outlineColourId,                               0x00000000 },
        { ScrollBar::backgroundColourId,                        0x00000000 },
        { TreeView::backgroundColourId,                         0x00000000 },
        { Slider::backgroundColourId,                           0x00000000 },
        { TabbedComponent::backgroundColourId,                  0x00000000 },
        { DrawableButton::backgroundColourId,                   0x00000000 },
        { ext::keyMappingBackground,                            0x00000000 },

        { ComboBox::textColourId,                               0xffffffff },
        { TextPropertyComponent::backgroundColourId,            0xffffffff },
        { ListBox::backgroundColourId,                          0xffffffff },
        { Slider::textBoxBackgroundColourId,                    0xffffffff },
        { TooltipWindow::backgroundColourId,                    0xffffffff },
        { ext::keyboardWhiteNote,                               0xffffffff },
        { ext::codeEditorBackground,                            0xffffffff },
        { ext::colourSelectorLabelText,                         0xffffffff },
        { FileSearchPathListComponent::backgroundColourId,      0xffffffff },

        { TreeView::linesColourId,                              0x4c000000 },
        { TooltipWindow::outlineColourId,                       0x4c000000 },
        { GroupComponent::outlineColourId,                      0x66000000 },
        { ext::keyboardKeySeparatorLine,                        0x66000000 },
        { ResizableWindow::backgroundColourId,                  0xff777777 },
        { TabbedComponent::outlineColourId,                     0xff777777 },

        { ext::codeEditorLineNumberText,                        0x44000000 },
        { ext::codeEditorLineNumberBackground,                  0x44999999 },
        { Toolbar::buttonMouseOverBackgroundColourId,           0x4c0000ff },
        { ext::lassoFill,                                       0x66dddddd },
        { BubbleComponent::outlineColourId,                     0x77000000 },
        { Slider::rotarySliderFillColourId,                     0x7f0000ff },
        { TabbedButtonBar::tabOutlineColourId,                  0x80000000 },
        { Toolbar::buttonMouseDownBackgroundColourId,           0x800000ff },
        { TreeView::dragAndDropIndicatorColourId,               0x80ff0000 },
        { ext::keyboardMouseOverKeyOverlay,                     0x80ffff00 },
        { TabbedButtonBar::frontOutlineColourId,                0x90000000 },
        { ComboBox::arrowColourId,                              0x99000000 },
        { ext::lassoOutline,                                    0x99111111 },
        { DrawableButton::backgroundOnColourId,                 0xaabbbbff },
        { HyperlinkButton::textColourId,                        0xcc1111ee },
        { BubbleComponent::backgroundColourId,                  0xeeeeeebb },
        { ProgressBar::foregroundColourId,                      0xffaaaaee },
        { ext::keyboardKeyDownOverlay,                          0xffb6b600 },
        { ComboBox::buttonColourId,                             0xffbbbbff },
        { ext::keyboardUpDownButtonBackground,                  0xffd3d3d3 },
        { ext::colourSelectorBackground,                        0xffe5e5e5 },
        { AlertWindow::backgroundColourId,                      0xffededed },
        { ProgressBar::backgroundColourId,                      0xffeeeeee },
        { Toolbar::backgroundColourId,                          0xfff6f8f9 },
        { Toolbar::editingModeOutlineColourId,                  0xffff0000 },
    };

    // Must equal the number of enumerators in LookColourScheme, which index argb directly. Raising
    // it without extending the rows still compiles: the missing trailing values become 0x00000000,
    // so the new scheme would get transparent colours.
    constexpr size_t numSchemes = 7;

    // One id with its value for each scheme. For ToggleButton::textColourId, argb[0] (contextMenu)
    // is white and argb[1] (overlay) is black.
    struct DifferingColour
    {
        int colourId;
        // In the order of LookColourScheme.
        std::array<uint32, numSchemes> argb;
    };

    // Several rows and columns go together. The textEditor and checkbox columns are equal in every
    // row, and bubble departs from them only for TextEditor::textColourId and Label::textColourId,
    // with 0xff000000 instead of 0xff111111. The outline rows of ComboBox, TextPropertyComponent,
    // ListBox and the slider's text box are identical, as are the highlight rows of TextEditor,
    // DirectoryContentsDisplayComponent and the code editor. A highlight must also contrast with
    // its highlighted text: the button column puts white text on opaque black, the menu column
    // black text on 0xffaaaaaa.
    const DifferingColour differingColours[] {
        //                                                       menu        overlay     textEditor  button      toolbar     bubble      checkbox
        { TextButton::buttonColourId,                         { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xff666666, 0xffffffff, 0xffffffff } },
        { TextButton::buttonOnColourId,                       { 0xffffffff, 0xff111111, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
        { TextButton::textColourOnId,                         { 0xffffffff, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff, 0xff111111, 0xff111111 } },
        { TextButton::textColourOffId,                        { 0xffffffff, 0xff111111, 0xff111111, 0xffffffff, 0xffffffff, 0xff111111, 0xff111111 } },
        { ToggleButton::textColourId,                         { 0xffffffff, 0xff000000, 0xff000000, 0xff000000, 0xffffffff, 0xff000000, 0xff000000 } },
        { TextEditor::backgroundColourId,                     { 0xffe0e0e0, 0xfff2f2f2, 0xffe3e3e3, 0xffffffff, 0xffffffff, 0xffe3e3e3, 0xffe3e3e3 } },
        { TextEditor::textColourId,                           { 0xff000000, 0xff222222, 0xff111111, 0xff000000, 0xff000000, 0xff000000, 0xff111111 } },
        { TextEditor::highlightColourId,                      { 0xffaaaaaa, 0x20000000, 0x20000000, 0xff000000, 0xff000000, 0x20000000, 0x20000000 } },
        { TextEditor::highlightedTextColourId,                { 0xff000000, 0xff000000, 0xff111111, 0xffffffff, 0xffffffff, 0xff111111, 0xff111111 } },
        { TextEditor::focusedOutlineColourId,                 { 0x00000000, 0x00000000, 0x00000000, 0xffffffff, 0xff666666, 0x00000000, 0x00000000 } },
        { TextEditor::shadowColourId,                         { 0x38000000, 0x30000000, 0x50000000, 0x38000000, 0x38000000, 0x50000000, 0x50000000 } },
        { CaretComponent::caretColourId,                      { 0xff000000, 0xff000000, 0xff111111, 0xff000000, 0xff000000, 0xff111111, 0xff111111 } },
        { Label::textColourId,                                { 0xffffffff, 0xff000000, 0xff111111, 0xff000000, 0xffffffff, 0xff000000, 0xff111111 } },
        { ScrollBar::thumbColourId,                           { 0xffffffff, 0xaa222222, 0xaa222222, 0xffffffff, 0xffffffff, 0xaa222222, 0xaa222222 } },
        { PopupMenu::backgroundColourId,                      { 0xffffffff, 0xff383838, 0xff383838, 0xff383838, 0xff323232, 0xff383838, 0xff383838 } },
        { PopupMenu::textColourId,                            { 0xff000000, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
        { PopupMenu::headerTextColourId,                      { 0xff000000, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff, 0x66ffffff } },
        { PopupMenu::highlightedTextColourId,                 { 0xff000000, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff } },
        { PopupMenu::highlightedBackgroundColourId,           { 0xffe0e0e0, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222, 0x99222222 } },
        { ComboBox::outlineColourId,                          { 0xb2808080, 0x00000000, 0x00000000, 0x99808080, 0x99808080, 0x00000000, 0x00000000 } },
        { TextPropertyComponent::outlineColourId,             { 0xb2808080, 0x00000000, 0x00000000, 0x99808080, 0x99808080, 0x00000000, 0x00000000 } },
        { ListBox::outlineColourId,                           { 0xb2808080, 0x00000000, 0x00000000, 0x99808080, 0x99808080, 0x00000000, 0x00000000 } },
        { Slider::thumbColourId,                              { 0xffffffff, 0x00000000, 0xffffffff, 0xffffffff, 0xff666666, 0xffffffff, 0xffffffff } },
        { Slider::trackColourId,                              { 0x7fffffff, 0x00ffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff } },
        { Slider::rotarySliderOutlineColourId,                { 0x66000000, 0x00000000, 0x66000000, 0x66000000, 0x66000000, 0x66000000, 0x66000000 } },
        { Slider::textBoxHighlightColourId,                   { 0xffaaaaaa, 0x00000000, 0x20000000, 0xff000000, 0xff000000, 0x20000000, 0x20000000 } },
        { Slider::textBoxOutlineColourId,                     { 0xb2808080, 0x00000000, 0x00000000, 0x99808080, 0x99808080, 0x00000000, 0x00000000 } },
        { AlertWindow::textColourId,                          { 0xff000000, 0xff111111, 0xff000000, 0xff000000, 0xff000000, 0xff000000, 0xff000000 } },
        { AlertWindow::outlineColourId,                       { 0xff666666, 0xffffffff, 0xff666666, 0xff666666, 0xff666666, 0xff666666, 0xff666666 } },
        { Toolbar::separatorColourId,                         { 0x4c000000, 0x4c000000, 0x4c000000, 0x4c000000, 0x20000000, 0x4c000000, 0x4c000000 } },
        { DirectoryContentsDisplayComponent::highlightColourId, { 0xffaaaaaa, 0x20000000, 0x20000000, 0xff000000, 0xff000000, 0x20000000, 0x20000000 } },
        { ext::codeEditorHighlight,                           { 0xffaaaaaa, 0x20000000, 0x20000000, 0xff000000, 0xff000000, 0x20000000, 0x20000000 } },
    };
}

// Hands out a reference to the list itself, not a copy. The list is set up during static
// initialisation, so initialisers of static objects in other source files must not rely on it.
const ColourTable& getCommonColourTable()
{
    return commonColours;
}

// For toolbar, whose enumerator is 4, the common pairs are followed by argb[4] of each row, so the
// first appended pair gives TextButton::buttonColourId the value 0xff666666.
ColourTable makeFullColourTable (LookColourScheme scheme)
{
    // The enumerator's position is the column, so reordering LookColourScheme without reordering
    // every row would hand the looks each other's colours.
    const auto column = (size_t) scheme;
    // Checked in debug builds only. The array index below is not checked in a release build, so a
    // scheme cast from an integer has to lie in 0 to 6.
    jassert (column < numSchemes);

    ColourTable table (commonColours);

    // Each row adds one pair whichever scheme is asked for, so full tables of different schemes
    // cover the same ids, and applying one after another leaves no colour of the earlier scheme
    // behind.
    for (const auto& differing : differingColours)
        table.push_back ({ differing.colourId, differing.argb[column] });

    return table;
}

// Filters the full table instead of keeping a list of its own, so a colour changed above reaches
// both kinds of table. Of the dropped ids, 18 come from the common list and one,
// codeEditorHighlight, from the differing rows, which leaves 48 + 31 pairs.
ColourTable makeShortColourTable (LookColourScheme scheme)
{
    ColourTable table;

    for (const auto& pair : makeFullColourTable (scheme))
        if (! isOutsideShortColourTable (pair.colourId))
            table.push_back (pair);

    return table;
}

// The cases are exactly the constants of ExternalColourIds. A constant added there and to one of
// the lists needs a case here too, otherwise the short tables begin to set it. An id that is in
// neither list also gives false, so false does not prove that a short table contains the id.
bool isOutsideShortColourTable (int colourId) noexcept
{
    // Two constants with the same number would be duplicate case labels and fail to compile here.
    switch (colourId)
    {
        case ext::lassoFill:
        case ext::lassoOutline:
        case ext::keyboardUpDownButtonBackground:
        case ext::keyboardUpDownButtonArrow:
        case ext::keyboardWhiteNote:
        case ext::keyboardBlackNote:
        case ext::keyboardKeySeparatorLine:
        case ext::keyboardMouseOverKeyOverlay:
        case ext::keyboardKeyDownOverlay:
        case ext::keyboardTextLabel:
        case ext::codeEditorBackground:
        case ext::codeEditorHighlight:
        case ext::codeEditorDefaultText:
        case ext::codeEditorLineNumberBackground:
        case ext::codeEditorLineNumberText:
        case ext::colourSelectorBackground:
        case ext::colourSelectorLabelText:
        case ext::keyMappingBackground:
        case ext::keyMappingText:
            return true;
        // Ids of JUCE's own GUI classes end here and stay in the short table,
        // FileSearchPathListComponent::backgroundColourId among them.
        default:
            return false;
    }
}
