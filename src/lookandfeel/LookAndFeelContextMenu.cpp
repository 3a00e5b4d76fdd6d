/*
 * Paints and measures pop-up menus in a light style, along with plain versions of buttons, combo
 * boxes, labels and tooltips. The constructor loads a colour table, and the drawing methods then
 * look colours up by id on the look or on the component being drawn. A menu row is first measured
 * by getIdealPopupMenuItemSize and then painted by drawPopupMenuItem; both start from
 * getPopupMenuFont, so a change to that font moves both. Menu fonts follow the UI scale, while the
 * button, combo-box, label and tooltip fonts do not. Several overrides are empty on purpose of
 * their effect: they suppress the base look's drawing.
 */
#include "lookandfeel/LookAndFeelContextMenu.h"

#include "lookandfeel/LookColourTables.h"
#include "lookandfeel/LookHelpers.h"
#include "lookandfeel/SharedFonts.h"

using namespace juce;

namespace
{
    const Colour textShadow { 0x55000000 };
}

LookAndFeelContextMenu::LookAndFeelContextMenu()
{
    applyColourTable (makeFullColourTable (LookColourScheme::contextMenu));
}

Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const Font& font)
{
    return LookHelpers::getOpenSansTypeface (font);
}

//==============================================================================
void LookAndFeelContextMenu::drawButtonBackground (Graphics&, Button&, const Colour&, bool, bool)
{
}

void LookAndFeelContextMenu::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = getButtonFont();
    g.setFont (font);

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const auto cornerSize = jmin (width, height) / 2;
    const auto fontIndent = roundToInt (0.6f * font.getHeight());
    // A side joined to a neighbouring button gets a smaller indent. For an 80 × 24 button and a
    // font height of 14, cornerSize is 12 and fontIndent 8, so a free side takes min (8, 2 + 12 /
    // 2) = 8 and a joined one min (8, 2 + 12 / 4) = 5. With both sides free the text is 64 wide.
    const auto leftIndent = jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = width - leftIndent - rightIndent;
    const auto textHeight = height - 2 * yIndent;

    const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                   : TextButton::textColourOffId)
                              .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   textShadow, { leftIndent + 1, yIndent + 1, textWidth, textHeight },
                                   colour, { leftIndent, yIndent, textWidth, textHeight },
                                   Justification::centred, 2);
}

void LookAndFeelContextMenu::drawToggleButton (Graphics& g, ToggleButton& button,
                                               bool isHighlighted, bool isDown)
{
    const auto enabled = button.isEnabled();

    LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
    {
        // drawTickBox is empty in this look, so the space left of the text stays blank unless a
        // subclass overrides it.
        drawTickBox (g, button, 4.0f, 4.0f, 20.0f, 20.0f, button.getToggleState(), enabled, isHighlighted, isDown);

        g.setFont (13.0f);

        // The text starts at x = 26, so taking off 28 leaves 2 pixels free at the right edge.
        const auto width = button.getWidth() - 28;
        const auto height = button.getHeight();

        LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                       textShadow, { 27, 1, width, height },
                                       button.findColour (ToggleButton::textColourId), { 26, 0, width, height },
                                       Justification::centredLeft, 10);
    });
}

void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    LookHelpers::fitToggleButtonWidthToText (button);
}

void LookAndFeelContextMenu::drawTickBox (Graphics&, Component&, float, float, float, float,
                                          bool, bool, bool, bool)
{
}

//==============================================================================
void LookAndFeelContextMenu::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setColour (findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelContextMenu::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted,
                                                bool isTicked, bool hasSubMenu, const String& text,
                                                const String& shortcutKeyText, const Drawable* icon,
                                                const Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.withTrimmedLeft (4).withTrimmedRight (4);
        // Centres the two one-pixel lines: in a row 10 high, 4 pixels come off the top, the dark
        // line fills row 4 and the light one row 5.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (Colour (0x20000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (Colour (0x10ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // Replaces a colour passed in textColourToUse as well, so the text keeps its contrast with
        // the highlight bar.
        textColour = findColour (PopupMenu::highlightedTextColourId);
    }

    g.setColour (textColour);

    // Has to come after setColour, which would put the colour's own opacity back.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // Keeps the text inside low rows: a row 13 high allows a font of 10, so a 14 font is cut to
    // 10.
    const auto maximumFontHeight = (float) area.getHeight() / 1.3f;

    if (font.getHeight() > maximumFontHeight)
        font.setHeight (maximumFontHeight);

    g.setFont (font);

    const auto tickShape = getTickShape (1.0f);
    // The last argument is taken from a fresh getPopupMenuFont(), not from the possibly shrunken
    // font above.
    LookHelpers::drawMenuItemIconAndArrow (g, r, scaled (5.5f), icon, isTicked ? &tickShape : nullptr,
                                           hasSubMenu, 0.6f * getPopupMenuFont().getAscent());

    // Shrinks r in place; the returned strip is not needed. Item text and shortcut both end 3
    // pixels further in.
    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // Based on the font after any shrinking, so the shortcut stays at three quarters of the
        // item text: 14 gives 10.5, and 10 gives 7.5.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

void LookAndFeelContextMenu::drawPopupMenuSectionHeader (Graphics& g, const Rectangle<int>& area,
                                                         const String& sectionName)
{
    g.setFont (SharedFonts::getBold (scaledFont (14.0f)));
    g.setColour (findColour (PopupMenu::headerTextColourId));
    // The text box is only the upper 80% of the row and the text sits at its bottom: in a row 20
    // high it ends 4 pixels above the lower edge.
    g.drawFittedText (sectionName,
                      area.getX() + scaled (4.5f), area.getY(),
                      area.getWidth() - scaled (8.5f), (int) ((float) area.getHeight() * 0.8f),
                      Justification::bottomLeft, 1);
}

Font LookAndFeelContextMenu::getPopupMenuFont()
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    LookHelpers::drawPopupMenuScrollArrow (g, width, height, isScrollUpArrow,
                                           findColour (PopupMenu::backgroundColourId),
                                           findColour (PopupMenu::textColourId));
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const String& text, bool isSeparator,
                                                        int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Half a standard row, so 22 gives 11; a menu that asks for no standard height gets 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // A standard height of zero or less means no limit, and the font keeps its full size.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // roundToInt takes halves to even: 31.5 gives 32.
    idealHeight = roundToInt (font.getHeight() * 1.5f);
    // Rounding up keeps a fractional width from cutting the text, and two row heights are added
    // for what stands beside it. With a font of 14 the row is 21 high, so text 80.2 wide gives 81
    // + 42 = 123. Rows of 1.5 × the font height also stay clear of the 1.3 limit in
    // drawPopupMenuItem, which would otherwise shrink the text.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelContextMenu::drawComboBox (Graphics&, int, int, bool, int, int, int, int, ComboBox&)
{
}

Font LookAndFeelContextMenu::getComboBoxFont (ComboBox& box)
{
    // Follows the box height up to a cap: a box 16 high gives 13.6, while one 20 high would give
    // 17 and is held at 15.
    return SharedFonts::getRegular (jmin (0.85f * (float) box.getHeight(), 15.0f));
}

Label* LookAndFeelContextMenu::createComboBoxTextBox (ComboBox&)
{
    // The combo box takes ownership of the returned label and deletes it.
    return new Label();
}

void LookAndFeelContextMenu::positionComboBoxText (ComboBox& box, Label& label)
{
    // The label covers the box but for a one-pixel rim; no room is kept for an arrow, since
    // drawComboBox paints none.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelContextMenu::drawLabel (Graphics&, Label&)
{
}

Font LookAndFeelContextMenu::getLabelFont (Label&)
{
    return SharedFonts::getRegular (14.0f);
}

//==============================================================================
TextLayout LookAndFeelContextMenu::layoutTooltipText (const String& text, Colour colour) const
{
    // Used for both measuring and painting. The font and the 200-pixel width limit must be the
    // same in both passes, or lines would wrap differently from the measured bounds.
    AttributedString attributed;
    attributed.setJustification (Justification::centred);
    attributed.setWordWrap (AttributedString::byWord);
    attributed.append (text, SharedFonts::getRegular (14.0f), colour);

    TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 200.0f);
    return layout;
}

Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const String& tipText, Point<int>, Rectangle<int>)
{
    // Only the size of this layout is used, so the colour has no effect.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    // Adds 6 pixels to each dimension before dropping the fraction: a layout of 120.4 × 17.2 gives
    // 126 × 23.
    return { 0, 0, (int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f) };
}

void LookAndFeelContextMenu::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    g.fillAll (findColour (TooltipWindow::backgroundColourId));
    // The centred justification places the layout in the middle of the window, which spreads the
    // added 6 pixels over opposite sides.
    layoutTooltipText (text, findColour (TooltipWindow::textColourId))
        .draw (g, Rectangle<float> ((float) width, (float) height));
}

Font LookAndFeelContextMenu::getButtonFont()
{
    return SharedFonts::getRegular (14.0f);
}
