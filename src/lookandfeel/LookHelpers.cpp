/*
 * Stateless drawing and sizing helpers for look-and-feel classes; each works only from its
 * arguments, apart from the typeface lookup, which reads the shared fonts.
 */
#include "lookandfeel/LookHelpers.h"

#include "lookandfeel/SharedFonts.h"

using namespace juce;

namespace LookHelpers
{

// The requested font's name and style count only in the fallback, when the shared regular typeface
// is null.
Typeface::Ptr getOpenSansTypeface (const Font& font)
{
    if (auto typeface = SharedFonts::getTypeface (SharedFonts::regular))
        return typeface;

    return Font::getDefaultTypefaceForFont (font);
}

void fitToggleButtonWidthToText (ToggleButton& button)
{
    const auto height = button.getHeight();
    const Font font (jmin (0.6f * (float) height, 13.0f));
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));

    // At height 30 the font is capped at 13 and the extra width is 24 + 8 = 32; at height 20 they
    // are 12 and 28.
    button.setSize (textWidth + jmin (height, 24) + 8, height);
}

void drawPopupMenuScrollArrow (Graphics& g, int width, int height, bool isScrollUpArrow,
                               Colour background, Colour text)
{
    const auto w = (float) width;
    const auto h = (float) height;

    // Solid from the outer edge to mid-height, then fading out towards the menu items.
    g.setGradientFill (ColourGradient (background, 0.0f, 0.5f * h,
                                       background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f,
                                       false));
    g.fillRect (nonNegative (1.0f, 1.0f, w - 2.0f, h - 2.0f));

    const auto halfWidth = 0.5f * w;
    const auto arrowWidth = 0.3f * h;
    // At height 20 the up arrow has its base at y 12 and its tip at 6.
    const auto baseY = (isScrollUpArrow ? 0.6f : 0.3f) * h;
    const auto tipY = (isScrollUpArrow ? 0.3f : 0.6f) * h;

    Path arrow;
    arrow.addTriangle (halfWidth - arrowWidth, baseY, halfWidth + arrowWidth, baseY, halfWidth, tipY);

    g.setColour (text.withAlpha ((uint8) 0x7f));
    g.fillPath (arrow);
}

void drawTextWithCopy (Graphics& g, const String& text,
                       Colour copyColour, Rectangle<int> copyArea,
                       Colour textColour, Rectangle<int> textArea,
                       Justification justification, int maximumLines,
                       float minimumHorizontalScale)
{
    // The copy goes first so the text covers it; areas of different sizes could wrap or squeeze
    // the two differently.
    g.setColour (copyColour);
    g.drawFittedText (text, copyArea, justification, maximumLines, minimumHorizontalScale);

    g.setColour (textColour);
    g.drawFittedText (text, textArea, justification, maximumLines, minimumHorizontalScale);
}

} // namespace LookHelpers
