#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing helpers that several looks of the family share. */
namespace LookHelpers
{
    /** A rectangle whose width and height are never negative (fills of negative sizes are
        undefined in JUCE). */
    inline juce::Rectangle<float> nonNegative (float x, float y, float width, float height) noexcept
    {
        return { x, y, juce::jmax (0.0f, width), juce::jmax (0.0f, height) };
    }

    /** The shared Open Sans Regular typeface, whatever the font asks for; JUCE's own answer
        only while the shared fonts are being built on this very thread. */
    juce::Typeface::Ptr getOpenSansTypeface (const juce::Font& font);

    /** Width of a toggle that fits its text: a plain font of min (0.6 × height, 13), the text
        rounded up, plus room for the tick (min (height, 24)) and 8. */
    void fitToggleButtonWidthToText (juce::ToggleButton& button);

    /** The scroll arrow at the top or bottom of a long pop-up menu: the background fading out
        toward the far edge behind a half-transparent triangle. */
    void drawPopupMenuScrollArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow,
                                   juce::Colour background, juce::Colour text);

    /** Takes a popup-menu item's icon column (5/4 of the row height) off the left of r and draws
        the icon, or else the tick when one is given, inset by iconInset; then, for a submenu,
        takes the arrow's width off the right and draws the arrow. */
    void drawMenuItemIconAndArrow (juce::Graphics& g, juce::Rectangle<int>& r, int iconInset,
                                   const juce::Drawable* icon, const juce::Path* tick,
                                   bool hasSubMenu, float arrowHeight);

    /** Draws a text fitted into a rectangle twice: a shadow or highlight copy, then the text. */
    void drawTextWithCopy (juce::Graphics& g, const juce::String& text,
                           juce::Colour copyColour, juce::Rectangle<int> copyArea,
                           juce::Colour textColour, juce::Rectangle<int> textArea,
                           juce::Justification justification, int maximumLines,
                           float minimumHorizontalScale = 0.0f);

    /** Runs the drawing inside a transparency layer of the given opacity when `dimmed`. */
    template <typename Drawing>
    void drawDimmedWhen (juce::Graphics& g, bool dimmed, float opacity, Drawing&& drawing)
    {
        if (dimmed)
            g.beginTransparencyLayer (opacity);

        drawing();

        if (dimmed)
            g.endTransparencyLayer();
    }
}
