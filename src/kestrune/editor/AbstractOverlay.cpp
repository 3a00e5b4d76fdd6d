/*
 * Gives overlays a common scale and shadowed text. A new scale is stored and then leads to a
 * layout and a repaint; the text helpers draw a light copy one pixel lower first and the text
 * itself over it. Drawing is cached in an image, so changed content shows only after repaint().
 */
#include "kestrune/editor/AbstractOverlay.h"

#include "kestrune/lookandfeel/SharedFonts.h"

AbstractOverlay::AbstractOverlay()
{
    setBufferedToImage (true);
}

AbstractOverlay::~AbstractOverlay()
{
    // Children that are still attached must not draw with the looks that go next.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void AbstractOverlay::setScale (float newScale)
{
    // Written so that a NaN on either side counts as a change.
    if (newScale == scale)
        return;

    // Stored before resized(), because a layout that uses scaled() reads it.
    scale = newScale;
    resized();
    repaint();
}

void AbstractOverlay::drawTextWithShadow (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                                          float fontHeight, bool bold, juce::Justification justification,
                                          bool useColour, juce::Colour colour)
{
    g.setFont (bold ? SharedFonts::getBold (fontHeight) : SharedFonts::getRegular (fontHeight));

    g.setColour (juce::Colour (0x7fffffffu));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) (y + 1), (float) width, (float) height), justification, true);

    g.setColour (useColour ? colour : juce::Colour (0x55000000u));
    g.drawText (text, juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height), justification, true);
}

void AbstractOverlay::drawLabelText (juce::Graphics& g, const juce::String& text, int x, int baselineY,
                                     int maximumLineWidth, juce::Colour colour)
{
    // The font follows the scale, but the shadow stays one pixel lower at every scale.
    g.setFont (SharedFonts::getRegular (14.0f * scale));

    g.setColour (juce::Colour (0x99ffffffu));
    g.drawMultiLineText (text, x, baselineY + 1, maximumLineWidth, juce::Justification::left);

    // Drawn last so that the text covers its shadow.
    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maximumLineWidth, juce::Justification::left);
}
