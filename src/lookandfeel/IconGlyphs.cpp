/*
 * Draws icon characters from the Font Awesome font embedded in the binary. One typeface, made on
 * first use and then shared, feeds a font of the asked height, and the code point becomes a
 * one-character string centred in its area.
 */
#include "lookandfeel/IconGlyphs.h"

#include "BinaryData.h"

juce::Typeface::Ptr getIconTypeface()
{
    // A function-local static: concurrent first callers wait for the one creation.
    static const juce::Typeface::Ptr typeface
        = juce::Typeface::createSystemTypefaceFor (BinaryData::fontawesomewebfont_ttf,
                                                   (size_t) BinaryData::fontawesomewebfont_ttfSize);
    return typeface;
}

juce::Font getIconFont (float height)
{
    juce::Font font (getIconTypeface());
    font.setHeight (height);
    return font;
}

juce::String makeIconText (juce::juce_wchar codePoint)
{
    return juce::String::charToString (codePoint);
}

void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight,
                    juce::Rectangle<float> area)
{
    g.setFont (getIconFont (fontHeight));
    // The false keeps a glyph too wide for the area from becoming an ellipsis.
    g.drawText (makeIconText (codePoint), area, juce::Justification::centred, false);
}
