/*
 * Draws button texts as glyphs of the icon font, so a button's text has to consist of that font's
 * code points. Text buttons get a white copy and move while held down; toggles get a single flat
 * glyph and no face. Both take their colour from glyphColour, which follows the toggle state.
 */
#include "kestrune/lookandfeel/LookAndFeelOverlaySymbol.h"

#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookHelpers.h"

using namespace juce;

namespace
{
    Colour glyphColour (Button& button)
    {
        return button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                          : TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    }

    // Compares the whole text, so an arrow followed by another character does not count as an
    // arrow.
    bool isArrowOrCaret (const String& text)
    {
        for (auto codePoint : { IconGlyph::arrowLeft, IconGlyph::arrowRight, IconGlyph::arrowUp,
                                IconGlyph::arrowDown, IconGlyph::caretDown, IconGlyph::caretUp })
            if (text == makeIconText (codePoint))
                return true;

        return false;
    }
}

void LookAndFeelOverlaySymbol::drawButtonText (Graphics& g, TextButton& button, bool, bool isDown)
{
    g.setFont (getIconFont (scaledFont (11.0f)));

    const auto width = button.getWidth() - 2;
    const auto height = button.getHeight();
    const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const auto textHeight = height - 2 * yIndent;
    // Pressing moves glyph and copy down together: at a height of 24 the indent is 4, so the
    // glyph's area starts at y = 3 when released and 4 when held, its copy's at 4 and 5.
    const auto pressed = isDown ? 1 : 0;

    // The white copy lies one unit below the glyph.
    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   Colour (0xffffffff), { 1, yIndent + pressed, width, textHeight },
                                   glyphColour (button), { 1, yIndent + pressed - 1, width, textHeight },
                                   Justification::centred, 2);
}

void LookAndFeelOverlaySymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool)
{
    LookHelpers::drawDimmedWhen (g, ! button.isEnabled(), 0.5f, [&]
    {
        const auto text = button.getButtonText();
        // Arrows and carets are set one unit smaller than other glyphs, 20 against 22 at a scale
        // of 2.
        g.setFont (getIconFont (scaledFont (isArrowOrCaret (text) ? 10.0f : 11.0f)));

        const auto height = button.getHeight();
        const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));

        g.setColour (glyphColour (button));
        g.drawFittedText (text, 1, yIndent, button.getWidth() - 2, height - 2 * yIndent,
                          Justification::centred, 2);
    });
}
