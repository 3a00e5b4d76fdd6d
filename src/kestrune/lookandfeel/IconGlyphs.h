#pragma once

#include <juce_graphics/juce_graphics.h>

/** Code points of the embedded FontAwesome icon font that the user interface draws. */
namespace IconGlyph
{
    constexpr juce::juce_wchar ok          = 0xf00c;   // check mark
    constexpr juce::juce_wchar remove      = 0xf00d;   // cross
    constexpr juce::juce_wchar cog         = 0xf013;
    constexpr juce::juce_wchar heart       = 0xf004;
    constexpr juce::juce_wchar arrowLeft   = 0xf060;
    constexpr juce::juce_wchar arrowRight  = 0xf061;
    constexpr juce::juce_wchar arrowUp     = 0xf062;
    constexpr juce::juce_wchar arrowDown   = 0xf063;
    constexpr juce::juce_wchar folderOpen  = 0xf07c;
    constexpr juce::juce_wchar twitter     = 0xf099;
    constexpr juce::juce_wchar facebook    = 0xf09a;
    constexpr juce::juce_wchar globe       = 0xf0ac;
    constexpr juce::juce_wchar caretDown   = 0xf0d7;
    constexpr juce::juce_wchar caretUp     = 0xf0d8;
    constexpr juce::juce_wchar desktop     = 0xf108;
    constexpr juce::juce_wchar circle      = 0xf111;
    constexpr juce::juce_wchar question    = 0xf128;
    constexpr juce::juce_wchar exclamation = 0xf12a;
    constexpr juce::juce_wchar trash       = 0xf1f8;
}

/** The icon typeface, made from the embedded file on first use and kept until the plug-in is
    unloaded (it does not go with the last plug-in instance). */
juce::Typeface::Ptr getIconTypeface();

/** A font on the icon typeface; JUCE limits the height to 0.1..10000. */
juce::Font getIconFont (float height);

/** A text of one icon code point. */
juce::String makeIconText (juce::juce_wchar codePoint);

/** Draws one code point of the icon font centred in the area, in the colour the caller set.
    Leaves the icon font set on the graphics context. */
void drawIconGlyph (juce::Graphics& g, juce::juce_wchar codePoint, float fontHeight,
                    juce::Rectangle<float> area);
