/*
 * Draws button captions, tick boxes and menu section headers for a light menu look, and
 * deliberately paints nothing for button backgrounds, combo-box bodies and labels. Captions
 * therefore sit directly on whatever lies behind the component. Button and toggle texts go through
 * one helper that takes a shadow rectangle and a text rectangle, both sharing a single shadow
 * colour.
 */
#include "kestrune/lookandfeel/LookAndFeelContextMenu.h"

#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/LookHelpers.h"
#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;

namespace
{
    // Black at one third opacity (0x55 is 85 of 255).
    const Colour textShadow { 0x55000000 };
}

// Menus, combo-box texts, labels and tooltips as the family's base draws them by default.
LookAndFeelContextMenu::LookAndFeelContextMenu()
    : KestruneLookAndFeel (Style())
{
    applyColourTable (makeFullColourTable (LookColourScheme::contextMenu));
}

//==============================================================================
void LookAndFeelContextMenu::drawButtonBackground (Graphics&, Button&, const Colour&, bool, bool)
{
}

void LookAndFeelContextMenu::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = getButtonFont();
    g.setFont (font);

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // The vertical inset is 30% of the height, capped at 4 pixels: a button 10 high gets 3, one 24
    // high gets 4.
    const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const auto cornerSize = jmin (width, height) / 2;
    const auto fontIndent = roundToInt (0.6f * font.getHeight());
    // A side joined to a neighbour gets a smaller indent. With a 14 high font the cap is 8, so a
    // button of 80 by 24 (corner size 12) indents a free side by 2 + 6 = 8 and a joined one by 2 +
    // 3 = 5.
    const auto leftIndent = jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = width - leftIndent - rightIndent;
    const auto textHeight = height - 2 * yIndent;

    const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                   : TextButton::textColourOffId)
                              .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   textShadow, { leftIndent + 1, yIndent + 1, textWidth, textHeight },
                                   colour, { leftIndent, yIndent, textWidth, textHeight },
                                   Justification::centred, 2);
}

void LookAndFeelContextMenu::drawToggleButton (Graphics& g, ToggleButton& button,
                                               bool isHighlighted, bool isDown)
{
    const auto enabled = button.isEnabled();

    LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
    {
        drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), enabled, isHighlighted, isDown);

        g.setFont (13.0f);

        // The text starts at 26, right of the tick box that spans 4 to 24, and the 28 taken off
        // leaves 2 pixels free at the right edge.
        const auto width = button.getWidth() - 28;
        const auto height = button.getHeight();

        LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                       textShadow, { 27, 1, width, height },
                                       button.findColour (ToggleButton::textColourId), { 26, 0, width, height },
                                       Justification::centredLeft, 10);
    });
}

//==============================================================================
void LookAndFeelContextMenu::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area,
                                                         const String& sectionName)
{
    g.setFont (SharedFonts::getBold (scaledFont (14.0f)));
    g.setColour (findColour (PopupMenu::headerTextColourId));
    // Bottom alignment within the upper 80% of the row keeps the lowest fifth clear: in a row 30
    // high the text rests at 24.
    g.drawFittedText (sectionName,
                      area.getX() + scaled (4.5f), area.getY(),
                      area.getWidth() - scaled (8.5f), (int) ((float) area.getHeight() * 0.8f),
                      Justification::bottomLeft, 1);
}

//==============================================================================
void LookAndFeelContextMenu::drawComboBox (Graphics&, int, int, bool, int, int, int, int, ComboBox&)
{
}

void LookAndFeelContextMenu::drawLabel (Graphics&, Label&)
{
}

Font LookAndFeelContextMenu::getButtonFont()
{
    return SharedFonts::getRegular (14.0f);
}
