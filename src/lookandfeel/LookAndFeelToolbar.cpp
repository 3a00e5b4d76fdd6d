/*
 * Paints toolbar controls as raised, shaded faces and draws the menus and tooltips that go with
 * them. Text buttons, toggle buttons and combo boxes pass their state and base colour to
 * drawRaisedFace; the two button kinds then add their caption through drawShadowedButtonText,
 * while a combo box's text comes from its own label through drawLabel. Drawing a combo box also
 * writes the box's menu background into this look's colour table, where drawPopupMenuBackground
 * later reads it, so that entry is shared by whatever uses the same look object. Menu rows are
 * sized and painted from the same scaled font size.
 */
#include "lookandfeel/LookAndFeelToolbar.h"

#include "lookandfeel/LookColourTables.h"
#include "lookandfeel/LookHelpers.h"
#include "lookandfeel/SharedFonts.h"

using namespace juce;
using LookHelpers::nonNegative;

LookAndFeelToolbar::LookAndFeelToolbar()
{
    applyColourTable (makeFullColourTable (LookColourScheme::toolbar));
}

Typeface::Ptr LookAndFeelToolbar::getTypefaceForFont (const Font& font)
{
    return LookHelpers::getOpenSansTypeface (font);
}

//==============================================================================
void LookAndFeelToolbar::drawRaisedFace (Graphics& g, bool isDown, bool isEnabled, Colour colour,
                                         float width, float height) const
{
    // The six shades are fixed fractions of one base colour, in three top-to-bottom gradients: an
    // outer rim, a bright edge and the face. Recolouring a control therefore needs only its base
    // colour to change.
    auto outerTop = colour.withMultipliedBrightness (0.52f);
    auto outerBottom = colour.withMultipliedBrightness (0.34f);
    auto edgeTop = colour;
    auto edgeBottom = colour.withMultipliedBrightness (0.70f);
    auto faceTop = colour.withMultipliedBrightness (0.64f);
    auto faceBottom = colour.withMultipliedBrightness (0.36f);

    if (isDown)
        for (auto* c : { &outerTop, &outerBottom, &edgeTop, &edgeBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.7f);

    // Works on top of the pressed shades. The face of a disabled, pressed control starts at 0.64 ×
    // 0.7 × 0.5 = 0.224 of the base brightness.
    if (! isEnabled)
    {
        outerTop = outerTop.withMultipliedAlpha (0.5f);

        for (auto* c : { &outerBottom, &edgeTop, &edgeBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.5f);
    }

    // Only the corner radius follows the scale; the insets below are fixed pixels, so the rims
    // stay one pixel thick at any scale.
    const auto corner = 3.0f * scale;

    // The fills must run from outer to face, as each covers most of the one before. At 60 × 24 the
    // outer shape spans x 1 to 59 and y 1 to 24, the edge 1 to 57 and 1 to 23, and the face 2 to
    // 58 and 2 to 23. What stays visible is a bright line at the left and top and a dark one at
    // the right and bottom. Widths below 4 make width - 4 negative, hence nonNegative.
    g.setGradientFill (ColourGradient (outerTop, 0.0f, 1.0f, outerBottom, 0.0f, height - 1.0f, false));
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, width - 2.0f, height - 1.0f), corner);

    g.setGradientFill (ColourGradient (edgeTop, 0.0f, 1.0f, edgeBottom, 0.0f, height - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, width - 4.0f, height - 2.0f), corner);

    g.setGradientFill (ColourGradient (faceTop, 0.0f, 2.0f, faceBottom, 0.0f, height - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, width - 4.0f, height - 3.0f), corner);
}

TextLayout LookAndFeelToolbar::layoutTooltipText (const String& text, Colour colour) const
{
    // getTooltipBounds and drawTooltip both lay the text out here, so the painted lines break
    // where the measured ones did. A font or width limit changed in only one of them would break
    // that match.
    AttributedString attributed;
    attributed.setJustification (Justification::centred);
    attributed.setWordWrap (AttributedString::byWord);
    attributed.append (text, SharedFonts::getRegular (scaledFont (13.0f)), colour);

    TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, (float) scaled (360.5f));
    return layout;
}

void LookAndFeelToolbar::drawShadowedButtonText (Graphics& g, Button& button)
{
    // Sets no font of its own: the caller must have set one on g. The main copy leaves one pixel
    // free at each side, and the dark copy, shifted right by one, ends exactly at the button's
    // right edge.
    const auto width = button.getWidth() - 2;
    const auto height = button.getHeight();
    // Lower buttons get a smaller indent: a height of 24 gives 4 and leaves 16 for the text, a
    // height of 10 gives 3 and leaves 4.
    const auto yIndent = jmin (4, roundToInt ((float) height * 0.3f));
    const auto textHeight = height - 2 * yIndent;

    const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                   : TextButton::textColourOffId)
                              .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   Colour (0x55000000), { 2, yIndent + 1, width, textHeight },
                                   colour, { 1, yIndent, width, textHeight },
                                   Justification::centred, 2);
}

//==============================================================================
void LookAndFeelToolbar::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                               bool, bool isDown)
{
    // A toggled-on text button is not drawn pressed.
    drawRaisedFace (g, isDown, button.isEnabled(), button.findColour (TextButton::buttonColourId),
                    (float) button.getWidth(), (float) button.getHeight());
}

void LookAndFeelToolbar::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    auto font = getButtonFont();
    // getButtonFont returns an unscaled 14, so the height is replaced here to make the caption
    // follow the UI scale.
    font.setHeight (scaledFont (14.0f));
    g.setFont (font);
    drawShadowedButtonText (g, button);
}

void LookAndFeelToolbar::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    const auto enabled = button.isEnabled();

    LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
    {
        // A toggled-on button stays pressed.
        drawRaisedFace (g, isDown || button.getToggleState(), enabled,
                        button.findColour (TextButton::buttonColourId),
                        (float) button.getWidth(), (float) button.getHeight());

        // Passing only a height keeps the typeface already selected in g, unlike drawButtonText,
        // which sets a complete font.
        g.setFont (scaledFont (14.0f));
        drawShadowedButtonText (g, button);
    });
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    LookHelpers::fitToggleButtonWidthToText (button);
}

void LookAndFeelToolbar::drawTickBox (Graphics&, Component&, float, float, float, float,
                                      bool, bool, bool, bool)
{
}

//==============================================================================
void LookAndFeelToolbar::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor& editor)
{
    g.setColour (editor.findColour (TextEditor::backgroundColourId));
    g.fillRoundedRectangle (Rectangle<float> ((float) width, (float) height), 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    // A disabled editor gets neither outline nor bevel.
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (TextEditor::shadowColourId);

    // The true also counts focus held by a child component. A read-only editor keeps the thin
    // outline even when focused, since nothing can be typed into it.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
        g.setOpacity (1.0f);

        const auto bevel = shadow.withMultipliedAlpha (0.75f);
        // The extra 2 in the height puts the two outermost bottom rows of the bevel below the
        // editor, where they are clipped. The shading is thus heavier at the top than at the
        // bottom, here and in the unfocused case.
        LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, bevel, bevel);
    }
    else
    {
        g.setColour (editor.findColour (TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
        g.setOpacity (1.0f);

        LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

//==============================================================================
void LookAndFeelToolbar::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    g.setColour (findColour (PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (Colours::black.withAlpha ((uint8) 0x33));
    g.drawRect (0, 0, width, height, 1);

    // Drawn after the dark frame so that the light lines lie over its top and left sides; the
    // right and bottom stay dark, which makes the menu look raised.
    g.setColour (Colours::white.withAlpha ((uint8) 0x33));
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

void LookAndFeelToolbar::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const String& text,
                                            const String& shortcutKeyText, const Drawable* icon,
                                            const Colour* textColourToUse)
{
    if (isSeparator)
    {
        const auto inset = scaled (15.5f);
        auto r = area.withTrimmedLeft (inset).withTrimmedRight (inset);
        // Leaves the pair of lines in the middle of the row: for a height of 10 they fall in rows
        // 4 and 5.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (Colour (0x22ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted)
    {
        // Whether or not the item is active.
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        // A colour given for the item counts only while the item is not highlighted.
        g.setColour (textColourToUse != nullptr ? *textColourToUse : findColour (PopupMenu::textColourId));
    }

    // Changes the opacity of the colour just chosen, so it must stay below both setColour
    // branches.
    if (! isActive)
        g.setOpacity (0.3f);

    // Not shrunk to the row height.
    const auto font = SharedFonts::getRegular (scaledFont (14.0f));
    g.setFont (font);

    const auto tickShape = getTickShape (1.0f);
    // The tick pointer is null for an unticked item. The last argument comes from
    // getPopupMenuFont, which has to keep the size set for `font` above if symbols and text are to
    // stay in proportion.
    LookHelpers::drawMenuItemIconAndArrow (g, r, scaled (4.5f), icon, isTicked ? &tickShape : nullptr,
                                           hasSubMenu, 0.6f * getPopupMenuFont().getAscent());

    // Narrows r itself, so the shortcut drawn below ends at the same right margin as the item
    // text.
    r.removeFromRight (scaled (3.5f));
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (SharedFonts::getRegular (scaledFont (11.0f)));
        // Uses the same rectangle as the item text, set apart only by its right alignment, and
        // shortens to an ellipsis when too long.
        g.drawText (shortcutKeyText, r.toFloat(), Justification::centredRight, true);
    }
}

Font LookAndFeelToolbar::getPopupMenuFont()
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    LookHelpers::drawPopupMenuScrollArrow (g, width, height, isScrollUpArrow,
                                           findColour (PopupMenu::backgroundColourId),
                                           findColour (PopupMenu::textColourId));
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const String& text, bool isSeparator,
                                                    int standardMenuItemHeight,
                                                    int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // The requested standard height matters for separators alone: 22 gives 11, and zero or
        // less falls back to 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // The rows follow the font whatever height the menu asks for.
    const auto font = SharedFonts::getRegular (scaledFont (14.0f));
    // At a scale of 1 the font of 14 gives rows 21 high, and the width is then the rounded-up text
    // width plus 42. At a scale of 2 the rows are 42 high.
    idealHeight = roundToInt (font.getHeight() * 1.5f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelToolbar::drawComboBox (Graphics& g, int, int, bool, int, int, int, int, ComboBox& box)
{
    // Never drawn pressed; no arrow and no outline.
    drawRaisedFace (g, false, box.isEnabled(), box.findColour (TextButton::buttonColourId),
                    (float) box.getWidth(), (float) box.getHeight());

    // The drop-down list the box opens next is drawn by this look in the box's colour.
    setColour (PopupMenu::backgroundColourId, box.findColour (PopupMenu::backgroundColourId));
}

Font LookAndFeelToolbar::getComboBoxFont (ComboBox&)
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

Label* LookAndFeelToolbar::createComboBoxTextBox (ComboBox&)
{
    // Ownership passes to the combo box, which deletes the label.
    return new Label();
}

void LookAndFeelToolbar::positionComboBoxText (ComboBox& box, Label& label)
{
    // The side margins follow the scale, while the one-pixel gap above and below is fixed.
    label.setBounds (scaled (8.5f), 1, box.getWidth() - scaled (16.5f), box.getHeight() - 2);
    // Set at each positioning, so a label made at an earlier scale takes the current font size.
    label.setFont (getComboBoxFont (box));
}

void LookAndFeelToolbar::drawLabel (Graphics& g, Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    // During editing the label's text editor shows the text; drawing it here too would put a
    // second copy behind the editor.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    // As many whole lines as fit, but at least one: with a font of 14 a label 40 high gets 2, and
    // one 10 high would get 0 and is raised to 1.
    const auto maximumLines = jmax (1, (int) ((float) label.getHeight() / font.getHeight()));

    // Both passes in the same place: the dark one only deepens the glyphs' anti-aliased edges.
    g.setFont (font);
    // The dark pass fades along with the text: its alpha is 85 when enabled, and 42.5 rounded to
    // 42 when disabled.
    LookHelpers::drawTextWithCopy (g, label.getText(),
                                   Colours::black.withAlpha ((uint8) roundToInt (85.0f * alpha)),
                                   label.getLocalBounds(),
                                   label.findColour (Label::textColourId).withMultipliedAlpha (alpha),
                                   label.getLocalBounds(),
                                   label.getJustificationType(), maximumLines,
                                   label.getMinimumHorizontalScale());
}

Font LookAndFeelToolbar::getLabelFont (Label&)
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

//==============================================================================
Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int>)
{
    // Always below and right of the mouse, not moved back inside the parent area.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    const auto offset = scaled (10.5f);

    // The layout size loses its fraction before the scaled margins are added, so those margins
    // must stay large enough to take up the lost part of a pixel.
    return { screenPos.x + offset, screenPos.y + offset,
             (int) layout.getWidth() + scaled (16.5f), (int) layout.getHeight() + scaled (8.5f) };
}

void LookAndFeelToolbar::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    g.fillAll (findColour (TooltipWindow::backgroundColourId));
    // Centred in the window, so the margins added in getTooltipBounds fall evenly around the text.
    layoutTooltipText (text, findColour (TooltipWindow::textColourId))
        .draw (g, Rectangle<float> ((float) width, (float) height));
}

Font LookAndFeelToolbar::getButtonFont()
{
    // Not scaled here; drawButtonText applies the scale, so scaling in both places would count it
    // twice only if that method stopped replacing the height.
    return SharedFonts::getRegular (14.0f);
}
