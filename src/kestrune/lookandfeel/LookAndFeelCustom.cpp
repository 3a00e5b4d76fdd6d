/*
 * Paints the product's buttons, toggles, menus, combo boxes, labels, sliders, knobs and tabs. The
 * constructor passes a style to the base class and then applies a colour table that is built once
 * and shared by all instances; most drawing methods read their colours back through the component,
 * so a colour set on a single component takes precedence. Many lengths are multiplied by the
 * inherited scale, while some small insets stay in plain pixels. Sliders involve several methods
 * together: the layout reserves room for the text box and the thumb, and rotary knobs take their
 * shapes from a separately computed geometry.
 */
#include "kestrune/lookandfeel/LookAndFeelCustom.h"

#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/RotaryKnobPainter.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "kestrune/lookandfeel/ThemePalette.h"

using namespace juce;

namespace
{
    // Starts from the family's common table and lays this look's values over it, so a colour ID
    // listed here ends up with the value given here.
    ColourTable buildColourTable()
    {
        const auto white = ThemePalette::get (0);
        const auto nearBlack = ThemePalette::get (9);
        const auto accent = ThemePalette::get (17);
        // A dark, muted version of the accent: half its saturation and 30% of its brightness.
        // Buttons and combo-box buttons both use it, so a new accent in the palette changes them
        // together.
        const auto buttonColour = accent.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f);
        // JUCE's withAlpha (0.7f) rounds 178.5 to even: 0xb2.
        const auto outlineGrey = Colour (0xff808080).withAlpha (0.7f).getARGB();

        const ColourTable own {
            { TextButton::buttonColourId,                           buttonColour.getARGB() },
            { TextButton::buttonOnColourId,                         accent.getARGB() },
            { TextButton::textColourOnId,                           white.withMultipliedAlpha (0.9f).getARGB() },
            { TextButton::textColourOffId,                          accent.withMultipliedSaturation (0.5f)
                                                                          .withMultipliedBrightness (0.6f)
                                                                          .withMultipliedAlpha (0.9f).getARGB() },
            { ToggleButton::textColourId,                           0xffffffff },
            { TextEditor::backgroundColourId,                       nearBlack.getARGB() },
            { TextEditor::textColourId,                             0xffffffff },
            { TextEditor::highlightColourId,                        0xff606060 },
            { TextEditor::highlightedTextColourId,                  0xffffffff },
            { TextEditor::focusedOutlineColourId,                   0xffffcc99 },
            { TextEditor::shadowColourId,                           0x38000000 },
            { CaretComponent::caretColourId,                        0xffaaaaaa },
            { Label::backgroundColourId,                            nearBlack.getARGB() },
            { Label::textColourId,                                  0xffffffff },
            { Label::textWhenEditingColourId,                       0xffffffff },
            { ScrollBar::thumbColourId,                             0xff656565 },
            { PopupMenu::backgroundColourId,                        0xff36383a },
            { PopupMenu::textColourId,                              0xfff0f0f0 },
            { PopupMenu::headerTextColourId,                        0xfff0f0f0 },
            { PopupMenu::highlightedTextColourId,                   0xfff0f0f0 },
            { PopupMenu::highlightedBackgroundColourId,             0xff404245 },
            { ComboBox::buttonColourId,                             buttonColour.getARGB() },
            { ComboBox::outlineColourId,                            outlineGrey },
            { ComboBox::backgroundColourId,                         0x45000000 },
            { ComboBox::arrowColourId,                              0x99ffffff },
            { TextPropertyComponent::outlineColourId,               outlineGrey },
            { ListBox::outlineColourId,                             outlineGrey },
            { Slider::thumbColourId,                                0xffffffff },
            { Slider::trackColourId,                                0x80404040 },
            { Slider::rotarySliderFillColourId,                     0xff4b8699 },
            { Slider::rotarySliderOutlineColourId,                  0x884b8699 },
            { Slider::textBoxTextColourId,                          0xffffffff },
            { Slider::textBoxBackgroundColourId,                    nearBlack.getARGB() },
            { Slider::textBoxHighlightColourId,                     0xff606060 },
            { Slider::textBoxOutlineColourId,                       outlineGrey },
            { AlertWindow::textColourId,                            0xff000000 },
            { AlertWindow::outlineColourId,                         0xff666666 },
            { Toolbar::separatorColourId,                           0x4c000000 },
            { DirectoryContentsDisplayComponent::highlightColourId, 0xff606060 },
            { ExternalColourIds::codeEditorHighlight,               0xff606060 },
        };

        // The family's common values, then this look's own in place of or after them.
        ColourTable table (getCommonColourTable());

        // The search runs afresh for each pair because push_back may invalidate earlier iterators.
        // It also covers pairs appended in this loop, so if an ID were listed twice above, the
        // later value would win without leaving a second entry.
        for (const auto& pair : own)
        {
            auto existing = std::find_if (table.begin(), table.end(),
                                          [&pair] (const ColourPair& p) { return p.colourId == pair.colourId; });

            if (existing != table.end())
                existing->argb = pair.argb;
            else
                table.push_back (pair);
        }

        return table;
    }

    bool isToggled (const Button& button)   { return button.getToggleState(); }

    // The uint8 parameter selects JUCE's byte overload of withAlpha. A plain integer literal would
    // be ambiguous between that overload and the one taking a float from 0 to 1.
    Colour withAlphaByte (Colour colour, uint8 alpha)   { return colour.withAlpha (alpha); }

    // Widths and heights handed to fills are never negative.
    Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        return { x, y, jmax (0.0f, w), jmax (0.0f, h) };
    }

    // A free function, because its result is needed as a constructor argument before the base
    // object exists.
    KestruneLookAndFeel::Style makeProductStyle()
    {
        using FontSpec = KestruneLookAndFeel::FontSpec;
        // Fill menuFont before comboText, which copies it; in the reverse order the combo text
        // would keep the default font spec.
        KestruneLookAndFeel::Style style;

        // SemiBold 16 × scale on a ground with a faint frame and a lit top edge.
        style.menuFont = { SharedFonts::semiBold, 16.0f };
        style.menuGround = { 0x33, 0x19, false };

        // Separators int (50.5 × scale) wide and, without a standard height, int (10.5 × scale)
        // high. Items are measured in Bold 17 although they are drawn in SemiBold 16: the menus
        // get some air; the standard height is not used for them.
        style.itemSizes = { { 50.5f }, { 10.5f }, FontSpec { SharedFonts::bold, 17.0f }, false };

        // The menu's font; room for the arrow at the right; the box's own justification.
        style.comboText = { style.menuFont, { 3.5f }, { 0.0f }, { 16.5f }, { 2.5f }, true };
        return style;
    }
}

LookAndFeelCustom::LookAndFeelCustom()
    : KestruneLookAndFeel (makeProductStyle())
{
    applyColourTable (getColourTable());
}

const ColourTable& LookAndFeelCustom::getColourTable()
{
    // Built on the first call, and by one thread only even if several arrive at once. The palette
    // is read just that once, so later palette changes don't reach the table, and the returned
    // reference stays valid for the rest of the program's normal run.
    static const ColourTable table = buildColourTable();
    return table;
}

std::unique_ptr<DropShadower> LookAndFeelCustom::createDropShadowerForComponent (Component&)
{
    // An empty pointer means that no shadower exists for a component that asks this look for one.
    return {};
}

// Layers the button from back to front: a greyish underlay in the resting state, a translucent
// gradient face and a brighter rim. The background colour passed in is ignored in favour of the
// button's own on and off colours, which the toggle and hover states choose between.
void LookAndFeelCustom::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                              bool isHighlighted, bool isDown)
{
    Colour c;

    // Disabled is tested first, so a disabled button shows the off colour even when toggled on.
    // Hovering changes only an enabled button that is off, moving it halfway towards the on
    // colour.
    if (! button.isEnabled())
        c = button.findColour (TextButton::buttonColourId);
    else if (isToggled (button))
        c = button.findColour (TextButton::buttonOnColourId);
    else
    {
        c = button.findColour (TextButton::buttonColourId);

        if (isHighlighted)
            c = c.interpolatedWith (button.findColour (TextButton::buttonOnColourId), 0.5f);
    }

    const auto s = scale;
    // A pressed button moves down by one scaled unit. The height gives up two units so that the
    // moved shape still fits: at scale 1 a button 30 high draws 28 high, from 0 to 28 at rest and
    // from 1 to 29 when pressed.
    const auto yOffset = isDown ? s : 0.0f;
    const auto h = (float) jmax (0, (int) ((float) button.getHeight() - 2.0f * s));
    const auto w = (float) button.getWidth();

    Path face;
    face.addRoundedRectangle (nonNegative (0.9f * s, 0.9f * s + yOffset, w - 1.8f * s, h - 1.8f * s), 3.0f * s);

    // Only a button that is neither toggled nor hovered gets this nearly grey layer. Without it,
    // the gradient above lies straight on the parent, which makes the colour look purer in the
    // active states.
    if (! isToggled (button) && ! isHighlighted)
    {
        g.setColour (c.withMultipliedSaturation (0.1f).withMultipliedAlpha (0.5f));
        g.fillPath (face);
    }

    g.setGradientFill (ColourGradient (c.withMultipliedAlpha (0.35f), 0.0f, 0.0f,
                                       c.withMultipliedAlpha (0.45f), 0.0f, h, false));
    g.fillPath (face);

    Path rim;
    rim.addRoundedRectangle (nonNegative (0.0f, yOffset, w, h), 4.0f * s);
    rim.addRoundedRectangle (nonNegative (1.2f * s, 1.2f * s + yOffset, w - 2.4f * s, h - 2.4f * s), 3.0f * s);
    // With even-odd filling, the area inside both rectangles counts as outside, so the path fills
    // only the ring between them. At scale 1 that ring is 1.2 pixels wide. With non-zero winding
    // the inner rectangle would be filled as well and cover the face.
    rim.setUsingNonZeroWinding (false);

    g.setGradientFill (ColourGradient (c.withMultipliedBrightness (1.9f).withMultipliedAlpha (0.45f), 0.0f, 0.0f,
                                       c.withMultipliedBrightness (1.4f).withMultipliedAlpha (0.45f), 0.0f, h, false));
    g.fillPath (rim);
}

// Draws the caption twice, first a black shadow one pixel right and down, then the text itself.
// Both use the same size and line limit, so they are fitted in the same way and stay aligned.
void LookAndFeelCustom::drawButtonText (Graphics& g, TextButton& button, bool isHighlighted, bool isDown)
{
    g.setFont (SharedFonts::getBold (scaledFont (15.0f)));

    // The caption drops when the button is pressed, following the face that drawButtonBackground
    // moves down.
    const auto yOffset = isDown ? scaled (2.5f) : scaled (1.5f);
    const auto textHeight = button.getHeight() - scaled (6.5f);
    const auto enabled = button.isEnabled();
    const auto text = button.getButtonText();

    // The shadow is about 30% black (0x4c) for a toggled, pressed or hovered enabled button and
    // about 15% (0x26) otherwise. The cast is needed because the conditional yields an int, which
    // would not settle on one withAlpha overload.
    const auto strongShadow = isToggled (button) || isDown || (isHighlighted && enabled);
    g.setColour (Colours::black.withAlpha ((uint8) (strongShadow ? 0x4c : 0x26)));
    g.drawFittedText (text, 1, yOffset + 1, button.getWidth(), textHeight, Justification::centred, 2);

    Colour colour;

    // Uses the same precedence as the background, disabled before toggled, so caption and face
    // agree on the state. Hovering takes the text 70% of the way to its on colour, further than
    // the face's 50%.
    if (! enabled)
        colour = button.findColour (TextButton::textColourOffId);
    else if (isToggled (button))
        colour = button.findColour (TextButton::textColourOnId);
    else
    {
        colour = button.findColour (TextButton::textColourOffId);

        if (isHighlighted)
            colour = colour.interpolatedWith (button.findColour (TextButton::textColourOnId), 0.7f);
    }

    g.setColour (colour);
    g.drawFittedText (text, 0, yOffset, button.getWidth(), textHeight, Justification::centred, 2);
}

// Paints the box, then the mark if toggled, then the caption if there is one. Any button with a
// radio group ID above zero gets a round box and a circle mark instead of a rounded square and a
// tick.
void LookAndFeelCustom::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    const auto s = scale;
    const auto h = button.getHeight();
    // Half the height left over by the box, which centres it vertically. The caption starts at the
    // same top and gives up twice that amount in height, so it lines up with the box.
    const auto top = (h - scaled (18.5f)) / 2;
    const auto side = scaled (18.0f);

    auto box = button.findColour (TextButton::buttonColourId);

    // JUCE's darker (0.2): each channel × 0.8333333, truncated.
    if (isDown)
        box = box.darker (0.2f);

    const auto isRadio = button.getRadioGroupId() > 0;
    // The box keeps its 40% opacity (0x66) when the button is disabled; only the mark and the
    // caption fade.
    g.setColour (withAlphaByte (box, 0x66));
    // JUCE limits a corner radius to half the side, so a large radius makes a circle. At scale 1
    // the box is 16 wide, and a radio button at least 16 high supplies the radius of 8 that this
    // takes.
    g.fillRoundedRectangle (nonNegative (s, (float) top + s, 18.0f * s - 2.0f * s, 18.0f * s - 2.0f * s),
                            isRadio ? (float) (h / 2) : 4.0f * s);

    auto mark = button.findColour (ToggleButton::textColourId);

    if (! button.isEnabled())
        mark = mark.withMultipliedAlpha (0.3f);

    // Set once for both the mark and the caption. Any other colour set between them would also
    // change the caption.
    g.setColour (mark);

    if (isToggled (button))
    {
        // The mark's size follows the button's height, not the scale: for a height of 30 the
        // circle is 8.4 high and the tick 12.6.
        g.setFont (getIconFont ((float) h * (isRadio ? 0.28f : 0.42f)));
        g.drawFittedText (makeIconText (isRadio ? IconGlyph::circle : IconGlyph::ok),
                          0, top, side, side, Justification::centred, 1);
    }

    if (button.getButtonText().isNotEmpty())
    {
        const auto textLeft = scaled (24.5f);
        g.setFont (SharedFonts::getSemiBold (scaledFont (16.0f)));
        g.drawFittedText (button.getButtonText(), textLeft, top, button.getWidth() - textLeft - 1,
                          h - 2 * top - scaled (2.5f), Justification::centredLeft, 1);
    }
}

void LookAndFeelCustom::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    // The qualified call runs JUCE's own version directly, whatever the base class in between may
    // override. The scroll arrows and both tooltip methods below do the same.
    LookAndFeel_V4::changeToggleButtonWidthToFitText (button);
}

void LookAndFeelCustom::drawTextEditorOutline (Graphics&, int, int, TextEditor&)
{
}

// Works inwards from both ends of the row: the remaining rectangle r loses the icon column on the
// left and the submenu arrow on the right, and what is left holds the text and the shortcut. The
// order matters, because each step takes its strip from what the previous ones left over.
void LookAndFeelCustom::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted,
                                           bool isTicked, bool hasSubMenu, const String& text,
                                           const String& shortcutKeyText, const Drawable* icon,
                                           const Colour* textColour)
{
    if (isSeparator)
    {
        const auto r = area.reduced (5, 0);
        const auto h = jmax (0, area.getHeight());
        // Centres a line one pixel high: a separator 9 high puts it at row 4, with four rows on
        // either side. At height 0 the fill also has height 0, so nothing is painted outside the
        // area.
        const auto top = jmin (h, roundToInt ((float) h * 0.5f - 0.5f));

        g.setColour (findColour (PopupMenu::textColourId).withAlpha ((uint8) 0x4c));
        g.fillRect (r.getX(), area.getY() + top, r.getWidth(), jmin (1, h - top));
        return;
    }

    // A colour supplied with the item replaces the look's text colour, and it also stays in use on
    // the highlighted ground.
    const auto tc = textColour != nullptr ? *textColour : findColour (PopupMenu::textColourId);
    auto r = area.reduced (1);

    // An inactive item never shows the highlight, even under the mouse, and is drawn at half
    // opacity.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (tc);
    }
    else
    {
        g.setColour (tc.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is a twentieth of the width, at most 5 pixels: 3 for a menu 60 wide, 5 from
    // 100 upwards.
    r.reduce (jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Limits the font to the row's height divided by 1.3. A row 22 high leaves 20 after the
    // one-pixel inset, so the limit is about 15.4 and a 16 high font shrinks to that.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // This column is taken from every item that is not a separator, with or without icon or tick,
    // so that the texts of plain and ticked items start at the same x.
    const auto iconWidth = jmin (r.getWidth(), roundToInt (maxFontHeight));
    r.removeFromLeft (iconWidth);
    const auto d = scaled (2.5f);
    const Rectangle<int> iconArea (area.getX() + 6, r.getY() + d,
                                   jmax (0, iconWidth - 2 * d), jmax (0, r.getHeight() - 2 * d));

    // An icon takes precedence over a tick: an item that has both shows only the icon. Icons are
    // shrunk to fit but never enlarged, and they push the text right by another half column, for
    // example 8 pixels at a limit of 15.4.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (jmin (r.getWidth(), roundToInt (maxFontHeight * 0.5f)));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        const auto tickArea = iconArea.toFloat().reduced ((float) iconArea.getWidth() / 5.0f, 0.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    if (hasSubMenu)
    {
        // Measured from the unreduced menu font, so the arrow keeps its size in low rows where the
        // text has been made smaller.
        const auto arrowSize = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (jmin (r.getWidth(), (int) arrowSize)).getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        // An open chevron pointing right, stroked rather than filled. With an arrow size of 7.2 it
        // is 7.2 high and about 4.3 wide, within the 7 pixels just cut from the right.
        Path arrow;
        arrow.startNewSubPath (x, centreY - arrowSize * 0.5f);
        arrow.lineTo (x + 0.6f * arrowSize, centreY);
        arrow.lineTo (x, centreY + arrowSize * 0.5f);
        g.strokePath (arrow, PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle but is aligned right, at three quarters of the
        // font height actually used: 12 for a 16 high font. Because it derives from the reduced
        // font, it shrinks along with the text.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

void LookAndFeelCustom::drawMenuBarBackground (Graphics& g, int, int, bool, MenuBarComponent& menuBar)
{
    // The colour is looked up through the menu bar, so one set on the bar itself overrides the
    // look's menu ground.
    g.fillAll (menuBar.findColour (PopupMenu::backgroundColourId));
}

void LookAndFeelCustom::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    LookAndFeel_V4::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

Rectangle<int> LookAndFeelCustom::getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int> parentArea)
{
    return LookAndFeel_V4::getTooltipBounds (tipText, screenPos, parentArea);
}

void LookAndFeelCustom::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    LookAndFeel_V4::drawTooltip (g, text, width, height);
}

// Paints only the ground and the arrow. The chosen text is not drawn here, since a JUCE combo box
// shows it in a child label.
void LookAndFeelCustom::drawComboBox (Graphics& g, int width, int height, bool, int, int, int, int,
                                      ComboBox& box)
{
    const auto s = scale;
    const auto faded = ! box.isEnabled();

    // The layer fades ground and arrow as one picture, so their overlap doesn't show through.
    // Begin and end test the same flag and must stay paired, or the graphics context would be left
    // with an open layer.
    if (faded)
        g.beginTransparencyLayer (0.3f);

    g.setColour (box.findColour (ComboBox::backgroundColourId));
    g.fillRoundedRectangle (nonNegative (0.0f, 1.5f, (float) box.getWidth(), (float) box.getHeight() - 3.0f), 3.0f * s);

    const auto right = (float) width;
    const auto centreY = ((float) height - 4.0f * s) / 2.0f;

    Path arrow;
    // A triangle pointing down near the right edge. At scale 1, a box of 100 by 24 gives a centreY
    // of 10 and the corners (88, 10), (94, 10) and (91, 15).
    arrow.addTriangle (right - 12.0f * s, centreY, right - 6.0f * s, centreY, right - 9.0f * s, centreY + 5.0f * s);
    g.setColour (box.findColour (ComboBox::textColourId).withMultipliedAlpha (0.5f));
    g.fillPath (arrow);

    if (faded)
        g.endTransparencyLayer();
}

// Only labels that can be edited by a single or double click get a ground, which marks them as
// fields. A disabled label fades its text to 30% while that ground keeps its full colour.
void LookAndFeelCustom::drawLabel (Graphics& g, Label& label)
{
    const auto s = scale;
    const auto alpha = label.isEnabled() ? 1.0f : 0.3f;
    const auto editable = label.isEditableOnSingleClick() || label.isEditableOnDoubleClick();

    if (editable)
    {
        g.setColour (label.findColour (Label::backgroundColourId));
        g.fillRoundedRectangle (nonNegative (0.0f, 1.5f * s, (float) label.getWidth(),
                                             (float) label.getHeight() - 3.0f * s), 3.0f * s);
    }

    g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (SharedFonts::getSemiBold (scaledFont (16.0f)));
    // Text that is too long may be squeezed to 80% of its width on its single line before it is
    // cut short. The font is fixed here, so a font set on the label doesn't alter this drawing.
    g.drawFittedText (label.getText(), scaled (4.5f), 0, label.getWidth() - scaled (8.5f),
                      editable ? label.getHeight() - 1 : label.getHeight(),
                      label.getJustificationType(), 1, 0.8f);
}

Font LookAndFeelCustom::getLabelFont (Label& label)
{
    // Returns the label's own font, unlike drawLabel, which uses SemiBold 16 × scale. Code that
    // asks the look for the label's font therefore gets the one set on the label.
    return label.getFont();
}

void LookAndFeelCustom::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          Slider::SliderStyle style, Slider& slider)
{
    // Bar styles leave before even the background is filled. getSliderLayout gives their text box
    // the full bounds of the slider, so the value label is what shows.
    if (style == Slider::LinearBar || style == Slider::LinearBarVertical)
        return;

    g.fillAll (slider.findColour (Slider::backgroundColourId));
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void LookAndFeelCustom::drawRotarySlider (Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float startAngle, float endAngle, Slider& slider)
{
    // Only the area, the slider and the arc mode have an effect: paintRotaryKnob leaves the
    // position and both angles unused and works from the slider's value.
    paintRotaryKnob (g, x, y, width, height, sliderPos, startAngle, endAngle, slider, arcFromMinimum);
}

int LookAndFeelCustom::getSliderThumbRadius (Slider&)
{
    // getSliderLayout insets linear sliders by this radius, so changing it also shortens or
    // lengthens the track.
    return scaled (8.5f);
}

Label* LookAndFeelCustom::createSliderTextBox (Slider& slider)
{
    const auto isBar = slider.getSliderStyle() == Slider::LinearBar;
    const auto textBoxBackground = slider.findColour (Slider::textBoxBackgroundColourId);

    // The slider that calls this takes ownership of the label, as JUCE expects, so it must be a
    // new object each time. The size set here is only a starting value; getSliderLayout supplies
    // the final bounds.
    auto* label = new Label();
    label->setFont (SharedFonts::getSemiBold (scaledFont (16.0f)));
    label->setJustificationType (Justification::centred);
    label->setSize (scaled (64.5f), scaled (20.5f));

    label->setColour (Label::textColourId, slider.findColour (Label::textColourId));
    label->setColour (Label::textWhenEditingColourId, slider.findColour (Label::textColourId));
    label->setColour (Label::backgroundWhenEditingColourId, ThemePalette::get (9));
    // On a bar the label covers the whole slider, so its ground is transparent at rest, and the
    // editor's ground is set to 70% opacity.
    label->setColour (Label::backgroundColourId, isBar ? Colours::transparentBlack : textBoxBackground);
    label->setColour (Label::outlineColourId, slider.findColour (Slider::textBoxOutlineColourId));
    label->setColour (TextEditor::textColourId, ThemePalette::get (0));
    label->setColour (TextEditor::highlightedTextColourId, ThemePalette::get (0));
    label->setColour (TextEditor::backgroundColourId, textBoxBackground.withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, slider.findColour (Slider::textBoxOutlineColourId));
    return label;
}

// Computes the text box first, since its size decides what is cut from the slider's area. Bars,
// boxes at the side, above or below, and sliders without a box each take their own path.
Slider::SliderLayout LookAndFeelCustom::getSliderLayout (Slider& slider)
{
    const auto position = slider.getTextBoxPosition();
    const auto style = slider.getSliderStyle();
    const auto isSideways = position == Slider::TextBoxLeft || position == Slider::TextBoxRight;
    // The minimum room kept for the slider itself: 30 pixels of width beside a box, or 15 of
    // height with a box above or below.
    const auto minXSpace = isSideways ? 30 : 0;
    const auto minYSpace = isSideways ? 0 : 15;

    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    // At scale 1, a slider 80 wide with a side box that asks for 60 gives it 80 - 30 = 50. The
    // outer jmax turns the result into 0 when the slider is smaller than the reserved room.
    const auto boxWidth = jmax (0, jmin (slider.getTextBoxWidth(), width - minXSpace, scaled (64.5f)));
    const auto boxHeight = jmax (0, jmin (slider.getTextBoxHeight(), height - minYSpace));
    const auto isBar = style == Slider::LinearBar || style == Slider::LinearBarVertical;

    Slider::SliderLayout layout;

    if (position != Slider::NoTextBox)
    {
        if (isBar)
        {
            layout.textBoxBounds = slider.getLocalBounds();
        }
        else
        {
            const auto boxX = position == Slider::TextBoxLeft  ? 0
                            : position == Slider::TextBoxRight ? width - boxWidth
                                                               : (width - boxWidth) / 2;
            // Unless it is above, the box starts at 59% of the free height, a little below the
            // middle: 100 high with a box of 20 gives int (80 × 0.59) = 47.
            const auto boxY = position == Slider::TextBoxAbove ? 0
                                                               : (int) ((float) (height - boxHeight) * 0.59f);
            layout.textBoxBounds = { boxX, boxY, boxWidth, boxHeight };
        }
    }

    layout.sliderBounds = slider.getLocalBounds();

    if (isBar)
    {
        // Bars have no thumb to make room for, so they take a one-pixel inset and skip the steps
        // below.
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    // The box below overlaps the lower part of the slider.
    if (position == Slider::TextBoxLeft)        layout.sliderBounds.removeFromLeft (boxWidth);
    else if (position == Slider::TextBoxRight)  layout.sliderBounds.removeFromRight (boxWidth);
    else if (position == Slider::TextBoxAbove)  layout.sliderBounds.removeFromTop (boxHeight);

    const auto thumbRadius = getSliderThumbRadius (slider);

    // Shortens the track at both ends so that the thumb, centred on the position, stays inside the
    // bounds at minimum and maximum. Rotary styles are neither horizontal nor vertical and keep
    // their area.
    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbRadius, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbRadius);

    return layout;
}

// Lays out the text as if the tab were horizontal, in a box from the origin of length by depth,
// and then uses a transform to turn and move it into place.
void LookAndFeelCustom::drawTabButtonText (TabBarButton& button, Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // On a vertical bar the text runs along the height: an area of 30 by 120 becomes length 120
    // and depth 30, with a font 18 high.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    Font font (depth * 0.6f);
    font.setUnderline (button.hasKeyboardFocus (false));

    AffineTransform transform;

    switch (button.getTabbedButtonBar().getOrientation())
    {
        case TabbedButtonBar::TabsAtLeft:
            // A quarter turn anticlockwise from the bottom left corner, so the text reads upwards.
            // Tabs on the right turn clockwise from the top right corner and read downwards.
            transform = transform.rotated (-MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
            break;
        case TabbedButtonBar::TabsAtRight:
            transform = transform.rotated (MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
            break;
        case TabbedButtonBar::TabsAtTop:
        case TabbedButtonBar::TabsAtBottom:
            transform = transform.translated (area.getX(), area.getY());
            break;
    }

    Colour colour;

    // The front-tab colour comes first, then the general tab colour, each only if it was set
    // explicitly on the button or in this look. With neither set, the text contrasts with the
    // tab's own background.
    if (button.isFrontTab() && (button.isColourSpecified (TabbedButtonBar::frontTextColourId)
                                 || isColourSpecified (TabbedButtonBar::frontTextColourId)))
        colour = findColour (TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (TabbedButtonBar::tabTextColourId)
              || isColourSpecified (TabbedButtonBar::tabTextColourId))
        colour = findColour (TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();

    const auto alpha = ! button.isEnabled() ? 0.3f : (isMouseOver || isMouseDown) ? 1.0f : 0.8f;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    g.addTransform (transform);
    // One line is allowed for every 12 pixels of depth, but at least one: a depth of 30 gives 2.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth,
                      Justification::centred, jmax (1, ((int) depth) / 12));
}

// Paints the knob in layers from back to front: body, rings, track, value arc, marker, outer ring
// and name. Later layers cover earlier ones, so the marker stays visible on top of the arc and the
// name on top of everything.
void LookAndFeelCustom::paintRotaryKnob (Graphics& g, int x, int y, int width, int height,
                                         float, float, float, Slider& slider, int arcMode)
{
    const auto geometry = computeRotaryKnobGeometry (x, y, width, height, slider.getValue(), arcMode, scale);

    // If the geometry is not drawable, the whole knob is left out, including the slider's name.
    if (! geometry.drawable)
        return;

    const auto knob = geometry.knobArea.toFloat();
    const auto w = knob.getWidth();
    const auto h = knob.getHeight();
    // Common factor for the insets of the body and its two rings, which keeps them in proportion.
    // For a knob 100 wide with a size factor of 1 they are 5.12, 5.44 and 7.04, so each lies just
    // inside the one before.
    const auto k2 = 0.64f * geometry.sizeFactor;

    const auto outline = slider.findColour (Slider::rotarySliderOutlineColourId);
    const auto fill = slider.findColour (Slider::rotarySliderFillColourId);

    Path body;
    body.addEllipse (knob.reduced (w * 0.08f * k2));
    // The ground is about 30% opaque at the top edge and thins out to about 10% at 65% of the
    // height, which makes the knob look lit from above.
    g.setGradientFill (ColourGradient (Colour (0x1a80848a), knob.getX(), knob.getY() + 0.65f * h,
                                       Colour (0x4c80848a), knob.getX(), knob.getY(), false));
    g.fillPath (body);

    drawRingHighlight (g, knob.reduced (w * 0.085f * k2), 3.0f, 0.65f);
    drawRingHighlight (g, knob.reduced (w * 0.11f * k2), 1.0f, 0.95f);

    Path track;
    // The angles are symmetric about zero, which JUCE places at twelve o'clock, so the track's gap
    // is centred at the bottom. The inner proportion cuts out the middle and leaves a ring; the
    // arc and the marker reuse it to lie exactly on the track.
    track.addPieSegment (knob, -rotaryKnobHalfSweep, rotaryKnobHalfSweep, geometry.trackInnerProportion);
    g.setColour (slider.findColour (Slider::trackColourId));
    g.fillPath (track);

    // Without a value arc only the track and the marker show. The same flag guards the arc's glow
    // further down, so both appear or disappear together.
    if (geometry.hasValueArc)
    {
        Path arc;
        arc.addPieSegment (knob, geometry.valueArcFrom, geometry.valueArcTo, geometry.trackInnerProportion);
        g.setColour (outline);
        g.fillPath (arc);
    }

    const auto glow = geometry.glowArea.toFloat();

    const auto radialGlow = [&glow] (Colour colour, float clearUntil, float peakAlpha)
    {
        // The radius runs to the corner of the area, so in a square the circle's edge lies at
        // about 0.707 of it. For the arc, clear until 0.545, the opacity factor there is about
        // (0.707 - 0.545) / 0.455 × 0.72 = 0.26. The full peak lies outside the segment that is
        // filled.
        ColourGradient gradient (colour.withMultipliedAlpha (0.0f), glow.getCentre(),
                                 colour.withMultipliedAlpha (peakAlpha), glow.getBottomRight(), true);
        // This extra stop keeps the centre fully clear up to the given proportion. Without it the
        // glow would begin to rise from the middle of the knob.
        gradient.addColour (clearUntil, colour.withMultipliedAlpha (0.0f));
        return gradient;
    };

    if (geometry.hasValueArc)
    {
        Path arcGlow;
        arcGlow.addPieSegment (glow, geometry.valueArcFrom, geometry.valueArcTo, geometry.glowInnerProportion);
        g.setGradientFill (radialGlow (outline, 0.545f, 0.72f));
        g.fillPath (arcGlow);
    }

    Path marker;
    marker.addPieSegment (knob, geometry.markerStart, geometry.markerEnd, geometry.trackInnerProportion);
    g.setColour (fill);
    g.fillPath (marker);

    // Uses the same angles as the marker but the wider-reaching glow area's own inner proportion,
    // so the light follows the marker when the value changes.
    Path markerGlow;
    markerGlow.addPieSegment (glow, geometry.markerStart, geometry.markerEnd, geometry.glowInnerProportion);
    g.setGradientFill (radialGlow (fill, 0.538f, 0.9f));
    g.fillPath (markerGlow);

    drawRingHighlight (g, knob, 0.8f * scale, 0.65f);

    const auto name = slider.getName();
    const auto hasLineBreak = name.containsAnyOf ("\r\n");
    g.setColour (slider.findColour (Slider::thumbColourId));
    g.setFont (SharedFonts::getBold (scaledFont (17.0f)));
    // The y given to drawSingleLineText is the text's baseline, not its middle, hence the offset
    // added to the knob's centre; it also depends on whether the name contains a line break. With
    // this justification, x is the centre of the text.
    g.drawSingleLineText (name,
                          geometry.knobArea.getX() + geometry.knobArea.getWidth() / 2,
                          geometry.knobArea.getY() + geometry.knobArea.getHeight() / 2
                              + rotaryKnobNameBaselineOffset (scale, hasLineBreak),
                          Justification::horizontallyCentred);
}
