/*
 * Paints text with no body behind it, by handing two rectangles and two colours to
 * drawTextWithCopy. Buttons and toggles use fixed colours; labels look theirs up while painting,
 * so the table loaded by the constructor matters here to labels. Both label looks go through
 * drawEmbossedLabel and differ in font height and in where the text colour comes from. Fonts are
 * built anew during painting, not stored.
 */
#include "kestrune/lookandfeel/LookAndFeelOverlayButton.h"

#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/LookHelpers.h"
#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;

namespace
{
    /** Background, then (unless being edited) one line of embossed text from the label's
        border insets in a rectangle as large as the whole label, never squashed. */
    void drawEmbossedLabel (Graphics& g, Label& label, const Font& font, Colour textColour)
    {
        g.fillAll (label.findColour (Label::backgroundColourId));

        if (label.isBeingEdited())
        {
            if (label.isEnabled())
                g.setColour (label.findColour (Label::outlineColourId));

            return;
        }

        g.setFont (font);

        const auto border = label.getBorderSize();
        // The insets move the origin but do not reduce the size: with a left inset of 5, a label
        // 100 wide gets an area from x = 5 to 105.
        const Rectangle<int> area (border.getLeft(), border.getTop(), label.getWidth(), label.getHeight());

        LookHelpers::drawTextWithCopy (g, label.getText(),
                                       Colour (0xffffffff), area.translated (0, 1),
                                       textColour, area,
                                       label.getJustificationType(), 1, 1.0f);
    }
}

LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    applyColourTable (makeFullColourTable (LookColourScheme::overlayButton));
}

// Paints nothing, so the text stands directly on whatever the parent has drawn.
void LookAndFeelOverlayButton::drawButtonBackground (Graphics&, Button&, const Colour&, bool, bool)
{
}

void LookAndFeelOverlayButton::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    g.setFont (SharedFonts::getBold (scaledFont (14.0f)));

    const auto width = button.getWidth() - 2;
    const auto height = button.getHeight();
    // Three tenths of the height, at most 4: a height of 11 gives an indent of 3 and 5 pixels for
    // the text, a height of 24 gives 4 and 16.
    const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const auto textHeight = height - 2 * yIndent;

    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   Colour (0xffffffff), { 1, yIndent + 1, width, textHeight },
                                   Colour (0xff111111), { 1, yIndent, width, textHeight },
                                   Justification::centred, 2);
}

void LookAndFeelOverlayButton::drawToggleButton (Graphics& g, ToggleButton& button, bool isHighlighted, bool)
{
    g.setFont (SharedFonts::getBold (scaledFont (16.0f)));

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto lit = isHighlighted || button.getToggleState();

    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   Colour (0xffffffff), { 0, 1, width, height },
                                   Colour (lit ? 0xff000000 : 0xff999999), { 0, 0, width, height },
                                   Justification::centredLeft, 10);
}

void LookAndFeelOverlayButton::drawLabel (Graphics& g, Label& label)
{
    // Multiplying keeps a translucent text colour in proportion: alpha 0.8 becomes 0.4 when
    // disabled.
    const auto colour = label.findColour (Label::textColourId)
                             .withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f);
    drawEmbossedLabel (g, label, SharedFonts::getBold (scaledFont (16.0f)), colour);
}

Font LookAndFeelOverlayButton::getButtonFont()
{
    return SharedFonts::getBold (scaledFont (14.0f));
}

//==============================================================================
void LookAndFeelBigLabel::drawLabel (Graphics& g, Label& label)
{
    // The text colour is fixed, so a label's own textColourId has no effect here; its background
    // colour still counts.
    drawEmbossedLabel (g, label, SharedFonts::getBold (scaledFont (24.0f)), Colour (0xff111111));
}
