/*
 * Draws icon-font buttons in two forms. A toggle gets a raised face, a shadow and a glyph sized by
 * its text, all inside a dimming layer while it is disabled. A text button gets only its glyph
 * here and shows hover, press and toggle through alpha, offset and shadow. No state is kept; each
 * call reads it from the button.
 */
#include "kestrune/lookandfeel/LookAndFeelToolbarSymbol.h"

#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookHelpers.h"

using namespace juce;

float LookAndFeelToolbarSymbol::getGlyphDesignHeight (const String& text)
{
    for (auto codePoint : { IconGlyph::arrowLeft, IconGlyph::arrowRight, IconGlyph::arrowUp,
                            IconGlyph::arrowDown, IconGlyph::caretDown, IconGlyph::caretUp,
                            IconGlyph::heart })
        if (text == makeIconText (codePoint))
            return 10.0f;

    if (text == makeIconText (0xf27e))
        return 13.0f;

    return 12.4f;
}

void LookAndFeelToolbarSymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    const auto enabled = button.isEnabled();

    LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
    {
        const auto width = button.getWidth();
        const auto height = button.getHeight();
        const auto text = button.getButtonText();

        // A toggled-on symbol button is not drawn pressed; its glyph colour shows the state.
        drawRaisedFace (g, isDown, enabled, button.findColour (TextButton::buttonColourId),
                        (float) width, (float) height);

        g.setFont (getIconFont (scaledFont (getGlyphDesignHeight (text))));

        // The inset is 30% of the height, at most 4: a height of 10 gives 3 and leaves 4 for the
        // text, a height of 24 gives 7, cut to 4, and leaves 16.
        const auto yIndent = jmin (4, roundToInt ((float) height * 0.3f));
        const auto textHeight = height - 2 * yIndent;
        // A disabled glyph is halved here and again by the layer, so it ends at a quarter of its
        // colour's alpha, while the shadow is only halved once.
        const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                       : TextButton::textColourOffId)
                                  .withMultipliedAlpha (enabled ? 1.0f : 0.5f);

        // Both areas have the same size, so the text is fitted alike in each and the shadow sits
        // exactly one pixel right and down.
        LookHelpers::drawTextWithCopy (g, text,
                                       Colour (0x99000000), { 2, yIndent + 1, width - 2, textHeight },
                                       colour, { 1, yIndent, width - 2, textHeight },
                                       Justification::centred, 2);
    });
}

void LookAndFeelToolbarSymbol::drawButtonText (Graphics& g, TextButton& button, bool isHighlighted, bool isDown)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto toggled = button.getToggleState();
    const auto text = button.getButtonText();

    g.setFont (getIconFont (jmin (0.5f * (float) height, scaledFont (18.0f))));

    const auto inset = scaled (1.5f);
    const auto pressOffset = isDown ? inset : 0;
    const auto textWidth = width - scaled (2.5f);
    const auto textHeight = height - scaled (0.5f);

    // The shadow belongs to the resting state only; hovering removes it just on an enabled button.
    if (! toggled && ! isDown && ! (isHighlighted && button.isEnabled()))
    {
        g.setColour (Colours::black.withAlpha ((uint8) 0x26));
        g.drawFittedText (text, inset + 1, inset + 1, textWidth, textHeight, Justification::centred, 2);
    }

    Colour colour;

    // withAlpha replaces the alpha of the looked-up colour, so any transparency set in the colour
    // table is lost here.
    if (toggled || isDown)
        colour = button.findColour (TextButton::textColourOnId).withAlpha ((uint8) 0xff);
    else
        colour = button.findColour (TextButton::textColourOffId).withAlpha ((uint8) (isHighlighted ? 0xe6 : 0x59));

    g.setColour (colour);
    g.drawFittedText (text, inset, inset + pressOffset, textWidth, textHeight, Justification::centred, 2);
}
