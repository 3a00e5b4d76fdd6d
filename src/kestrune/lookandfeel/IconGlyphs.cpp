#include "kestrune/lookandfeel/IconGlyphs.h"

#include "BinaryData.h"

juce::Typeface::Ptr getIconTypeface()
{
    // A function-local static: concurrent first callers wait for the one creation, and it
    // goes when the plug-in is unloaded.
    static const juce::Typeface::Ptr typeface = []
    {
        auto made = juce::Typeface::createSystemTypefaceFor (BinaryData::fontawesomewebfont_ttf,
                                                             (size_t) BinaryData::fontawesomewebfont_ttfSize);

        // Loading one glyph now starts JUCE's leak counters of the glyph objects before this
        // static is complete, so they outlive it and see those objects go at unload.
        if (made != nullptr)
            made->getStringWidth (juce::String::charToString (0xf00c));

        return made;
    }();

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
    g.drawText (makeIconText (codePoint), area, juce::Justification::centred, false);
}
