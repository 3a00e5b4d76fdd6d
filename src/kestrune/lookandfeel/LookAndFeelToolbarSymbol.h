#pragma once

#include "kestrune/lookandfeel/LookAndFeelToolbar.h"

/** The toolbar's pictogram buttons: a single icon code point drawn in the icon typeface, with
    a shadow, on the toolbar's raised face. */
class LookAndFeelToolbarSymbol  : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarSymbol() = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    /** The glyph height in design units for a toggle's text: 10 for the four arrows, the two
        carets and the heart, 13 for U+F27E, 12.4 for anything else (whole texts compared). */
    static float getGlyphDesignHeight (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarSymbol)
};
