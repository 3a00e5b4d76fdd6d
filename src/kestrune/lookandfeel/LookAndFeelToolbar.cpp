/*
 * Paints the toolbar's controls from one colour per control: drawRaisedFace derives its gradients
 * from it for text buttons, toggles and the combo box alike. The constructor first hands a style
 * to the base class, covering menus, label font and tooltips, then loads the colour table that
 * findColour falls back on when a component has no colour of its own. Text buttons and toggles
 * share drawShadowedButtonText, which relies on the caller having set the font. Painting a combo
 * box also changes this look's popup menu colour, so with several boxes on one look the last one
 * painted decides it.
 */
#include "kestrune/lookandfeel/LookAndFeelToolbar.h"

#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/LookHelpers.h"
#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;
using LookHelpers::nonNegative;

namespace
{
    // A free function, because the base class needs the finished style before this object's own
    // constructor body runs.
    KestruneLookAndFeel::Style makeToolbarStyle()
    {
        using FontSpec = KestruneLookAndFeel::FontSpec;
        KestruneLookAndFeel::Style style;

        // The dark drop-down list: a faint frame, its top and left edges lit.
        style.menuGround = { 0x33, 0x33, true };

        // Separators inset int (15.5 × scale), 0x33 black over 0x22 white; icons inset
        // int (4.5 × scale); the font is not shrunk to the row; the text ends int (3.5 × scale)
        // short of the row's end; shortcuts in Regular 11 × scale.
        style.menuItems = { { 15.5f }, 0x33000000, 0x22ffffff, { 4.5f }, false, { 3.5f },
                            FontSpec { SharedFonts::regular, 11.0f } };

        // The rows follow the font whatever height the menu asks for.
        style.itemSizes.fontFitsStandardHeight = false;

        // Regular 14 × scale; room for the list's arrow at the right.
        style.comboText = { FontSpec(), { 8.5f }, { 1.0f, false }, { 16.5f }, { 2.0f, false } };
        style.labelFont = FontSpec();

        // Centred lines in Regular 13 × scale of at most int (360.5 × scale); where the tip
        // opens is this look's own (getTooltipBounds).
        style.tooltips = { juce::Justification::centred, { SharedFonts::regular, 13.0f }, { 360.5f } };
        return style;
    }
}

LookAndFeelToolbar::LookAndFeelToolbar()
    : KestruneLookAndFeel (makeToolbarStyle())
{
    applyColourTable (makeFullColourTable (LookColourScheme::toolbar));
}

//==============================================================================
void LookAndFeelToolbar::drawRaisedFace (Graphics& g, bool isDown, bool isEnabled, Colour colour,
                                         float width, float height) const
{
    // For a colour of brightness 0.5 the face runs from 0.32 down to 0.18, while the edge starts
    // at the full 0.5; that contrast makes the button look lit from above.
    auto outerTop = colour.withMultipliedBrightness (0.52f);
    auto outerBottom = colour.withMultipliedBrightness (0.34f);
    auto edgeTop = colour;
    auto edgeBottom = colour.withMultipliedBrightness (0.70f);
    auto faceTop = colour.withMultipliedBrightness (0.64f);
    auto faceBottom = colour.withMultipliedBrightness (0.36f);

    // This comes before the disabled step, so the two add up: an edge top of 0.5 falls to 0.35
    // when pressed and to 0.175 when also disabled.
    if (isDown)
        for (auto* c : { &outerTop, &outerBottom, &edgeTop, &edgeBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.7f);

    if (! isEnabled)
    {
        outerTop = outerTop.withMultipliedAlpha (0.5f);

        for (auto* c : { &outerBottom, &edgeTop, &edgeBottom, &faceTop, &faceBottom })
            *c = c->withMultipliedBrightness (0.5f);
    }

    const auto corner = 3.0f * scale;

    // The three shapes are painted back to front, and what a later one leaves uncovered forms the
    // rim. At 30 × 20 the outer shape covers x 1 to 29 and y 1 to 20, the edge x 1 to 27 and y 1
    // to 19, the face x 2 to 28 and y 2 to 19. The edge thus shows as one pixel at the top and
    // left, the outer shape as one pixel at the bottom and right. Changing the order would hide
    // the rim.
    g.setGradientFill (ColourGradient (outerTop, 0.0f, 1.0f, outerBottom, 0.0f, height - 1.0f, false));
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, width - 2.0f, height - 1.0f), corner);

    g.setGradientFill (ColourGradient (edgeTop, 0.0f, 1.0f, edgeBottom, 0.0f, height - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (1.0f, 1.0f, width - 4.0f, height - 2.0f), corner);

    // Below a width of 4 the subtraction goes negative, hence nonNegative around the rectangle.
    g.setGradientFill (ColourGradient (faceTop, 0.0f, 2.0f, faceBottom, 0.0f, height - 3.0f, false));
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, width - 4.0f, height - 3.0f), corner);
}

void LookAndFeelToolbar::drawShadowedButtonText (Graphics& g, Button& button)
{
    const auto width = button.getWidth() - 2;
    const auto height = button.getHeight();
    // The indent stops growing at 4, which is reached at a height of 12; a button 24 high leaves
    // 16 pixels for the text.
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
    // The height is replaced here, so a subclass that overrides getButtonFont changes the typeface
    // and style of text buttons but not their size.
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

        // Passing a number changes just the height of the context's current font; getButtonFont is
        // not asked, so overriding it leaves toggles as they are.
        g.setFont (scaledFont (14.0f));
        drawShadowedButtonText (g, button);
    });
}

//==============================================================================
void LookAndFeelToolbar::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor& editor)
{
    g.setColour (editor.findColour (TextEditor::backgroundColourId));
    // The radius of 2 does not follow the scale, and the corners outside it stay unpainted.
    g.fillRoundedRectangle (Rectangle<float> ((float) width, (float) height), 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (TextEditor::shadowColourId);

    // Passing true also counts focus held by a child component. A read-only editor keeps the thin
    // outline even when focused.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
        g.setOpacity (1.0f);

        const auto bevel = shadow.withMultipliedAlpha (0.75f);
        // The same colour on both sides makes an even inner shadow instead of a raised or sunken
        // edge. The extra 2 in the height pushes the lower shadow down: of its four rows two fall
        // below the editor, so it looks weaker than the upper one.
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
void LookAndFeelToolbar::drawComboBox (Graphics& g, int, int, bool, int, int, int, int, ComboBox& box)
{
    // Never drawn pressed; no arrow and no outline.
    drawRaisedFace (g, false, box.isEnabled(), box.findColour (TextButton::buttonColourId),
                    (float) box.getWidth(), (float) box.getHeight());

    // The drop-down list the box opens next is drawn by this look in the box's colour.
    setColour (PopupMenu::backgroundColourId, box.findColour (PopupMenu::backgroundColourId));
}

void LookAndFeelToolbar::drawLabel (Graphics& g, Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    // While editing, the label's text editor shows the text; drawing it here too would put it
    // behind the editor.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    // The division is cut to whole lines: a height of 40 with a 14 high font allows 2, and a label
    // lower than its font still gets 1.
    const auto maximumLines = jmax (1, (int) ((float) label.getHeight() / font.getHeight()));

    // Both passes in the same place: the dark one only deepens the glyphs' anti-aliased edges.
    g.setFont (font);
    // The cast selects the withAlpha overload that takes 0 to 255; the float one expects 0 to 1.
    // Enabled text gets a dark pass of alpha 85, disabled text about half that.
    LookHelpers::drawTextWithCopy (g, label.getText(),
                                   Colours::black.withAlpha ((uint8) roundToInt (85.0f * alpha)),
                                   label.getLocalBounds(),
                                   label.findColour (Label::textColourId).withMultipliedAlpha (alpha),
                                   label.getLocalBounds(),
                                   label.getJustificationType(), maximumLines,
                                   label.getMinimumHorizontalScale());
}

//==============================================================================
Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const String& tipText, Point<int> screenPos, Rectangle<int>)
{
    // Always below and right of the mouse, not moved back inside the parent area.
    const auto layout = layoutTooltipText (tipText, Colours::black);
    const auto offset = scaled (10.5f);

    // The layout is used for measuring alone, and fractions are dropped. At a scale of 1, a mouse
    // at (100, 50) and a layout of 80.6 × 13.2 give a tip at (110, 60) of 96 × 21.
    return { screenPos.x + offset, screenPos.y + offset,
             (int) layout.getWidth() + scaled (16.5f), (int) layout.getHeight() + scaled (8.5f) };
}

Font LookAndFeelToolbar::getButtonFont()
{
    return SharedFonts::getRegular (14.0f);
}
