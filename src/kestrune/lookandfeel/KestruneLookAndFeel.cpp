/*
 * Draws menus, combo box texts, labels and tooltips from one fixed set of measures, with colours
 * looked up by id when something is painted. Nearly every size passes through length or makeFont,
 * which decide per value whether the look's scale applies, so drawing code should not multiply by
 * the scale itself. Measuring and painting are separate calls that must agree: the item size
 * method and the item painter apply the same font limit, and tooltip bounds and tooltip painting
 * build the same text layout. No call leaves state behind for the next one.
 */
#include "kestrune/lookandfeel/KestruneLookAndFeel.h"

#include "kestrune/lookandfeel/LookHelpers.h"

using namespace juce;

// The style is copied into a const member, so the caller's object may go away and the measures
// stay fixed for the look's lifetime.
KestruneLookAndFeel::KestruneLookAndFeel (const Style& styleToUse)
    : lookStyle (styleToUse)
{
}

int KestruneLookAndFeel::length (Length designLength) const noexcept
{
    // A factor of 1 still goes through the same rounding: 5.5 gives 5 unscaled and 8 at scale 1.5
    // (from 8.25).
    return scaledLength (designLength.design, designLength.followsScale ? scale : 1.0f);
}

Font KestruneLookAndFeel::makeFont (const FontSpec& spec) const
{
    return SharedFonts::getFont (spec.face, spec.followsScale ? scaledFont (spec.height) : spec.height);
}

Typeface::Ptr KestruneLookAndFeel::getTypefaceForFont (const Font& font)
{
    return LookHelpers::getOpenSansTypeface (font);
}

void KestruneLookAndFeel::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    LookHelpers::fitToggleButtonWidthToText (button);
}

void KestruneLookAndFeel::drawTickBox (Graphics&, Component&, float, float, float, float, bool, bool, bool, bool)
{
}

//==============================================================================
void KestruneLookAndFeel::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setColour (findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    const auto& ground = lookStyle.menuGround;

    // The frame comes before the white lines, so along the top and left edges the white blends
    // over the black.
    if (ground.frameAlpha != 0)
    {
        g.setColour (Colours::black.withAlpha (ground.frameAlpha));
        g.drawRect (0, 0, width, height, 1);
    }

    if (ground.edgeAlpha != 0)
    {
        g.setColour (Colours::white.withAlpha (ground.edgeAlpha));
        g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);

        // Starts one pixel down because the top line already covers the corner.
        if (ground.leftEdgeLit)
            g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
    }
}

void KestruneLookAndFeel::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted,
                                             bool isTicked, bool hasSubMenu, const String& text,
                                             const String& shortcutKeyText, const Drawable* icon,
                                             const Colour* textColourToUse)
{
    const auto& items = lookStyle.menuItems;

    if (isSeparator)
    {
        const auto inset = length (items.separatorInset);
        auto r = area.withTrimmedLeft (inset).withTrimmedRight (inset);
        // Leaves the two rows around the middle: in an area 10 high, 4 rows are skipped, rows 4
        // and 5 are drawn and 4 remain below.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (Colour (items.separatorShade));
        g.fillRect (r.removeFromTop (1));
        g.setColour (Colour (items.separatorLight));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (PopupMenu::textColourId);
    auto r = area.reduced (1);

    // The bar whether or not the item is active.
    if (isHighlighted)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // Replaces even a colour given for this one item, so the text stays matched to the bar.
        textColour = findColour (PopupMenu::highlightedTextColourId);
    }

    g.setColour (textColour);

    // Must follow setColour, which would otherwise replace the opacity; the texts drawn below
    // inherit it.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    const auto maximumFontHeight = (float) area.getHeight() / 1.3f;

    // A row 26 high allows a font of up to 20.
    if (items.fontFitsRow && font.getHeight() > maximumFontHeight)
        font.setHeight (maximumFontHeight);

    g.setFont (font);

    const auto tickShape = getTickShape (1.0f);
    // The arrow size comes from the unshrunk menu font, so a low row reduces the text but not the
    // arrow. The tick path is a local that has to outlive this call, since only its address is
    // passed.
    LookHelpers::drawMenuItemIconAndArrow (g, r, length (items.iconInset), icon, isTicked ? &tickShape : nullptr,
                                           hasSubMenu, 0.6f * getPopupMenuFont().getAscent());

    // Taken off before both texts are drawn, so a right-aligned shortcut keeps the same gap.
    r.removeFromRight (length (items.textEndGap));
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        if (items.shortcutFont.has_value())
        {
            g.setFont (makeFont (*items.shortcutFont));
        }
        else
        {
            // Derived from the fitted font, so it follows a low row: 20 becomes 15. A shortcut
            // font from the style is used at its own height, without that limit.
            auto shortcutFont = font;
            shortcutFont.setHeight (font.getHeight() * 0.75f);
            shortcutFont.setHorizontalScale (0.95f);
            g.setFont (shortcutFont);
        }

        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

Font KestruneLookAndFeel::getPopupMenuFont()
{
    return makeFont (lookStyle.menuFont);
}

void KestruneLookAndFeel::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    LookHelpers::drawPopupMenuScrollArrow (g, width, height, isScrollUpArrow,
                                           findColour (PopupMenu::backgroundColourId),
                                           findColour (PopupMenu::textColourId));
}

void KestruneLookAndFeel::getIdealPopupMenuItemSize (const String& text, bool isSeparator,
                                                     int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    const auto& sizes = lookStyle.itemSizes;
    const auto hasStandardHeight = standardMenuItemHeight > 0;

    if (isSeparator)
    {
        idealWidth = length (sizes.separatorWidth);
        // A standard height of 22 gives a separator of 11.
        idealHeight = hasStandardHeight ? standardMenuItemHeight / 2 : length (sizes.separatorHeight);
        return;
    }

    auto font = sizes.font.has_value() ? makeFont (*sizes.font) : getPopupMenuFont();
    const auto maximumFontHeight = (float) standardMenuItemHeight / 1.3f;

    // Without a standard height the limit would be zero, hence the check. Shrinking happens before
    // the height and width are worked out, so both follow the smaller font: a standard height of
    // 13 limits it to 10, and at 1.5 font heights the row becomes 15.
    if (sizes.fontFitsStandardHeight && hasStandardHeight && font.getHeight() > maximumFontHeight)
        font.setHeight (maximumFontHeight);

    // roundToInt takes halves to even: 31.5 gives 32.
    idealHeight = sizes.rowTakesStandardHeight && hasStandardHeight
                      ? standardMenuItemHeight
                      : roundToInt (font.getHeight() * sizes.rowPerFontHeight);
    // The two extra row heights leave room for the icon column and the right end. A text 80.2 wide
    // in a row of 21 gives 81 + 42 = 123.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
Font KestruneLookAndFeel::getComboBoxFont (ComboBox& box)
{
    if (lookStyle.comboText.font.has_value())
        return makeFont (*lookStyle.comboText.font);

    // A box 16 high gives 13.6; from about 17.6 upwards the limit of 15 holds.
    return SharedFonts::getRegular (jmin (15.0f, 0.85f * (float) box.getHeight()));
}

Label* KestruneLookAndFeel::createComboBoxTextBox (ComboBox&)
{
    // The combo box takes ownership of the label.
    return new Label();
}

void KestruneLookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
{
    const auto& place = lookStyle.comboText;

    // With the default measures a box of 100 by 24 gets a label at 1, 1 of 98 by 22, one pixel
    // free on each side.
    label.setBounds (length (place.left), length (place.top),
                     box.getWidth() - length (place.widthLess), box.getHeight() - length (place.heightLess));
    label.setFont (getComboBoxFont (box));

    if (place.takesBoxJustification)
        label.setJustificationType (box.getJustificationType());
}

Font KestruneLookAndFeel::getLabelFont (Label&)
{
    // The label's own font is not consulted.
    return makeFont (lookStyle.labelFont);
}

//==============================================================================
TextLayout KestruneLookAndFeel::layoutTooltipText (const String& text, Colour colour) const
{
    const auto& tips = lookStyle.tooltips;

    AttributedString attributed;
    attributed.setJustification (tips.justification);
    attributed.setWordWrap (AttributedString::byWord);
    attributed.append (text, makeFont (tips.font), colour);

    TextLayout layout;
    // The maximum width is an upper limit: balancing may choose narrower lines so that the last
    // one is not left short.
    layout.createLayoutWithBalancedLineLengths (attributed, (float) length (tips.maximumWidth));
    return layout;
}

Rectangle<int> KestruneLookAndFeel::getTooltipBounds (const String& tipText, Point<int>, Rectangle<int>)
{
    // Wherever the mouse is and whatever room the parent leaves.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    // The colour passed for measuring has no effect on the size. The padding is a total for both
    // sides, not a margin per side, and the sums are cut to whole pixels: 120.6 + 6 gives 126.
    const auto padding = (float) length (lookStyle.tooltips.padding);

    return { 0, 0, (int) (layout.getWidth() + padding), (int) (layout.getHeight() + padding) };
}

void KestruneLookAndFeel::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    g.fillAll (findColour (TooltipWindow::backgroundColourId));
    // Laid out again with the same font and maximum width as in getTooltipBounds, so the lines
    // break where they were measured. Drawing into the full area lets the justification place the
    // padding; centred text gets half of it on each side.
    layoutTooltipText (text, findColour (TooltipWindow::textColourId))
        .draw (g, Rectangle<float> ((float) width, (float) height));
}
