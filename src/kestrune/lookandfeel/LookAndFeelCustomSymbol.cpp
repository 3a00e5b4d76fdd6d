/*
 * Draws buttons, toggles and labels whose text is shown in the icon typeface, with the glyph size
 * worked out from the component's height. The paint methods read state and colours from the
 * component during the call and store nothing, so a changed state shows at the next repaint.
 * Shadows and faces are painted before the glyph, which has to come last to stay on top.
 */
#include "kestrune/lookandfeel/LookAndFeelCustomSymbol.h"

#include "kestrune/lookandfeel/IconGlyphs.h"

using namespace juce;

void LookAndFeelCustomSymbol::drawButtonText (Graphics& g, TextButton& button, bool isHighlighted, bool isDown)
{
    const auto toggled = button.getToggleState();
    const auto enabled = button.isEnabled();
    const auto text = button.getButtonText();

    // The glyph shrinks with low buttons: at height 24 the limit is 24 / 2.4 = 10, if that is
    // below the scaled 17.
    g.setFont (getIconFont (jmin (scaledFont (17.0f), (float) button.getHeight() / 2.4f)));

    const auto yOffset = isDown ? scaled (1.5f) : 0;
    const Rectangle<int> area (scaled (2.5f), yOffset + scaled (1.5f),
                               jmax (0, button.getWidth() - scaled (4.5f)), jmax (0, button.getHeight() - scaled (4.5f)));

    if (! toggled && ! isDown && ! (isHighlighted && enabled))
    {
        g.setColour (Colours::black.withAlpha ((uint8) 0x26));
        g.drawFittedText (text, area.translated (1, 1), Justification::centred, 2);
    }

    // Here withAlpha replaces the alpha the theme colour came with: an idle glyph gets 0x59, a
    // hovered one 0xe6, and a toggled or pressed one is opaque.
    const auto colour = (toggled || isDown)
                          ? button.findColour (TextButton::textColourOnId).withAlpha ((uint8) 0xff)
                          : button.findColour (TextButton::textColourOffId).withAlpha ((uint8) (isHighlighted ? 0xe6 : 0x59));
    g.setColour (colour);
    g.drawFittedText (text, area, Justification::centred, 2);
}

void LookAndFeelCustomSymbol::drawToggleButton (Graphics& g, ToggleButton& button, bool isHighlighted, bool isDown)
{
    const auto toggled = button.getToggleState();
    const auto enabled = button.isEnabled();
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto corner = (float) (h / 2);

    auto on = button.findColour (TextButton::buttonOnColourId);
    auto off = button.findColour (TextButton::buttonColourId);

    // Pressed: JUCE's darker (0.2), each channel × 0.8333333; hovered: brighter (0.2).
    if (isDown)
    {
        on = on.darker (0.2f);
        off = off.darker (0.2f);
    }
    else if (isHighlighted)
    {
        on = on.brighter (0.2f);
        off = off.brighter (0.2f);
    }

    if (! enabled)
    {
        on = on.withMultipliedAlpha (0.2f);
        off = off.withMultipliedAlpha (0.2f);
    }

    // Judged by the on colour even while the toggle is off, so the glyph keeps one size in both
    // states. With a plate, height 20 gives a glyph 10 high, without one 12.5.
    const auto hasPlate = on.getAlpha() != 0;
    g.setColour (hasPlate ? Colours::black.withAlpha ((uint8) 0x4c) : Colours::transparentBlack);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, corner);

    const auto face = toggled ? on : off;
    g.setColour (face.brighter (0.1f));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) jmax (0, w - 2), (float) jmax (0, h - 2), corner);
    g.setColour (face);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) jmax (0, w - 4), (float) jmax (0, h - 4), corner);

    g.setFont (getIconFont (hasPlate ? (float) h * 0.5f : (float) h / 1.6f));

    const auto text = button.getButtonText();
    const auto textColour = button.findColour (toggled ? TextButton::textColourOnId : TextButton::textColourOffId);

    // Full contrast yields plain black or white, so brightest is 0 or 255: a black shadow under
    // light text gets 0.2 alpha, a white one under dark text 0.5.
    auto shadow = textColour.contrasting (1.0f);
    const auto brightest = jmax (shadow.getRed(), shadow.getGreen(), shadow.getBlue());
    shadow = shadow.withMultipliedAlpha (brightest <= 127 ? 0.2f : 0.5f);

    if (! enabled)
        shadow = shadow.withMultipliedAlpha (0.2f);

    g.setColour (shadow);
    g.drawFittedText (text, 1, 1, jmax (0, w - 2), h, Justification::centred, 2);

    g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.3f));
    g.drawFittedText (text, 1, 0, jmax (0, w - 2), h, Justification::centred, 2);
}

void LookAndFeelCustomSymbol::drawLabel (Graphics& g, Label& label)
{
    g.setFont (getIconFont ((float) label.getHeight() - scaledFont (4.0f)));

    auto colour = label.findColour (Label::textColourId);

    if (! label.isEnabled())
        colour = colour.withMultipliedAlpha (0.3f);

    g.setColour (colour);

    // The left border is used on both sides: a border of 5 in a label 100 wide leaves 90 for the
    // text.
    const auto border = label.getBorderSize().getLeft();
    g.drawText (label.getText(),
                Rectangle<int> (border, 0, jmax (0, label.getWidth() - 2 * border), jmax (0, label.getHeight() - scaled (2.5f))),
                label.getJustificationType(), true);
}

Font LookAndFeelCustomSymbol::getLabelFont (Label&)
{
    // JUCE's default height, not scaled.
    return Font (getIconTypeface());
}
