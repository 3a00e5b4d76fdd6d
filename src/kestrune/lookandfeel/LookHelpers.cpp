/*
 * Holds stateless drawing and sizing helpers for buttons and pop-up menus. They work on the
 * Graphics, button or rectangle passed in, and the menu-item helper also shrinks the caller's
 * rectangle, so what remains of it is the room for the item's text.
 */
#include "kestrune/lookandfeel/LookHelpers.h"

#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;

namespace LookHelpers
{

Typeface::Ptr getOpenSansTypeface (const Font& font)
{
    if (auto typeface = SharedFonts::getTypeface (SharedFonts::regular))
        return typeface;

    return Font::getDefaultTypefaceForFont (font);
}

// The height and text must be set before the call, as only the width is worked out. At height 20
// the font is 12 high, and a text 50.3 wide gives 51 + 20 + 8 = 79.
void fitToggleButtonWidthToText (ToggleButton& button)
{
    const auto height = button.getHeight();
    const Font font (jmin (0.6f * (float) height, 13.0f));
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));

    button.setSize (textWidth + jmin (height, 24) + 8, height);
}

void drawPopupMenuScrollArrow (Graphics& g, int width, int height, bool isScrollUpArrow,
                               Colour background, Colour text)
{
    const auto w = (float) width;
    const auto h = (float) height;

    // The background is solid up to mid-height and then fades. For the up arrow at height 20 it is
    // opaque above y = 10 and clear at y = 20; the down arrow mirrors this.
    g.setGradientFill (ColourGradient (background, 0.0f, 0.5f * h,
                                       background.withAlpha (0.0f), 0.0f, isScrollUpArrow ? h : 0.0f,
                                       false));
    g.fillRect (nonNegative (1.0f, 1.0f, w - 2.0f, h - 2.0f));

    const auto halfWidth = 0.5f * w;
    const auto arrowWidth = 0.3f * h;
    // Swapping the two factors flips the triangle: at height 20 the up arrow has its base at 12
    // and its tip at 6.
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
    g.setColour (copyColour);
    g.drawFittedText (text, copyArea, justification, maximumLines, minimumHorizontalScale);

    g.setColour (textColour);
    g.drawFittedText (text, textArea, justification, maximumLines, minimumHorizontalScale);
}

// The tick and the submenu arrow use whatever colour is current on g, so the caller sets it first.
void drawMenuItemIconAndArrow (Graphics& g, Rectangle<int>& r, int iconInset,
                               const Drawable* icon, const Path* tick, bool hasSubMenu, float arrowHeight)
{
    const auto iconColumn = r.removeFromLeft (jmin (r.getWidth(), (r.getHeight() * 5) / 4));
    const auto iconArea = iconColumn.reduced (iconInset).toFloat();

    if (icon != nullptr)
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (tick != nullptr)
        g.fillPath (*tick, tick->getTransformToScaleToFit (iconArea, true));

    if (hasSubMenu)
    {
        // The strip is a whole number of pixels: an arrowHeight of 12.6 takes 12 off r, and the
        // tip reaches 7.56 into it, which leaves a margin on the right.
        const auto x = (float) r.removeFromRight (jmin (r.getWidth(), (int) arrowHeight)).getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        Path arrow;
        arrow.addTriangle (x, centreY - 0.5f * arrowHeight, x, centreY + 0.5f * arrowHeight,
                           x + 0.6f * arrowHeight, centreY);
        g.fillPath (arrow);
    }
}

} // namespace LookHelpers
