#pragma once

#include "kestrune/lookandfeel/ScalableLookAndFeel.h"

/** Colour ids of components outside juce_gui_basics (or, in the lasso's case, of a class
    template), spelled as numbers so that the looks need no further JUCE module. The keyboard's
    up/down button ids belong to JUCE's KeyboardComponentBase. */
namespace ExternalColourIds
{
    constexpr int lassoFill                      = 0x1000440;
    constexpr int lassoOutline                   = 0x1000441;
    constexpr int keyboardUpDownButtonBackground = 0x1004000;
    constexpr int keyboardUpDownButtonArrow      = 0x1004001;
    constexpr int keyboardWhiteNote              = 0x1005000;
    constexpr int keyboardBlackNote              = 0x1005001;
    constexpr int keyboardKeySeparatorLine       = 0x1005002;
    constexpr int keyboardMouseOverKeyOverlay    = 0x1005003;
    constexpr int keyboardKeyDownOverlay         = 0x1005004;
    constexpr int keyboardTextLabel              = 0x1005005;
    constexpr int codeEditorBackground           = 0x1004500;
    constexpr int codeEditorHighlight            = 0x1004502;
    constexpr int codeEditorDefaultText          = 0x1004503;
    constexpr int codeEditorLineNumberBackground = 0x1004504;
    constexpr int codeEditorLineNumberText       = 0x1004505;
    constexpr int colourSelectorBackground       = 0x1007000;
    constexpr int colourSelectorLabelText        = 0x1007001;
    constexpr int keyMappingBackground           = 0x100ad00;
    constexpr int keyMappingText                 = 0x100ad01;
}

/** The looks whose colour tables are fixed lists (the product looks build theirs from the
    theme palette instead). */
enum class LookColourScheme
{
    contextMenu,
    overlay,
    textEditor,
    overlayButton,
    toolbar,
    bubbleTextEditor,
    overlayCheckbox
};

/** The 66 pairs on which every table-based look of the family agrees. */
const ColourTable& getCommonColourTable();

/** A look's full table: 98 pairs, the common ones and the 32 on which the looks differ. */
ColourTable makeFullColourTable (LookColourScheme scheme);

/** A look's short table: 79 pairs, the full table without the 19 ids of the lasso, MIDI
    keyboard, code editor, colour selector and key-mapping editor, which keep the values the
    look had before the short table was applied. */
ColourTable makeShortColourTable (LookColourScheme scheme);

/** True for the 19 ids that a short table leaves alone. */
bool isOutsideShortColourTable (int colourId) noexcept;
