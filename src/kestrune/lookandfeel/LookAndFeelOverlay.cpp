/*
 * Paints light grey and white controls, alert boxes and title bars, mixing fixed colours with ones
 * looked up on the component. The constructor hands a style to the base class and then applies the
 * colour table. Buttons and combo boxes share drawButtonFace, toggles build on drawTickBox, and
 * labels go through drawFramedLabel. Depth comes from layering, with shadows first and lighter
 * shapes inset on top, so the order of the fills matters. The paint methods keep no state between
 * calls.
 */
#include "kestrune/lookandfeel/LookAndFeelOverlay.h"

#include "kestrune/lookandfeel/LookColourTables.h"
#include "kestrune/lookandfeel/LookHelpers.h"
#include "kestrune/lookandfeel/SharedFonts.h"

using namespace juce;
using LookHelpers::nonNegative;

namespace
{
    // Runs in the constructor's initialiser list, before the object's own members exist, so it
    // must not depend on the look and feel being built.
    KestruneLookAndFeel::Style makeOverlayStyle()
    {
        KestruneLookAndFeel::Style style;

        // A standard item height is kept, else the row is 1.3 font heights.
        style.itemSizes.separatorWidth = { 50.5f };
        style.itemSizes.rowTakesStandardHeight = true;
        style.itemSizes.rowPerFontHeight = 1.3f;

        style.comboText.widthLess = style.comboText.heightLess = { 2.5f };
        style.labelFont = KestruneLookAndFeel::FontSpec();

        // Left-aligned lines in Regular 14 × scale, the tip exactly the layout's size.
        style.tooltips = { juce::Justification::left, KestruneLookAndFeel::FontSpec(), { 300.5f }, { 0.0f } };
        return style;
    }
}

LookAndFeelOverlay::LookAndFeelOverlay()
    : KestruneLookAndFeel (makeOverlayStyle())
{
    applyColourTable (makeFullColourTable (LookColourScheme::overlay));
}

DropShadow LookAndFeelOverlay::getWindowShadow() const
{
    return DropShadow (Colour (0xff000000), scaled (1.5f), {});
}

// DropShadower keeps its own copy of the shadow, so the radius stays as scaled at this moment; one
// made earlier would not follow a later change of scale.
std::unique_ptr<DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (Component&)
{
    return std::make_unique<DropShadower> (getWindowShadow());
}

//==============================================================================
Font LookAndFeelOverlay::getButtonFont()
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

// Stacks three insets: a translucent shadow at 0, a white rim at 1 and the gradient at 2. An
// unpressed face is one unit shorter than its area, which leaves room for the shadow below; at
// height 24 it is 23 high when up and 24 when pressed.
void LookAndFeelOverlay::drawButtonFace (Graphics& g, float x, float y, float width, float height,
                                         bool isHighlighted, bool isDown, bool isEnabled)
{
    LookHelpers::drawDimmedWhen (g, ! isEnabled, 0.5f, [&]
    {
        const auto faceHeight = isDown ? height : height - 1.0f;

        g.setColour (Colour (0x33000000));
        g.fillRoundedRectangle (nonNegative (x, y, width, faceHeight), 3.0f * scale);

        // The second fill lies half a unit right and down. Where both overlap, two layers of 0x33
        // (20 %) cover 1 - 0.8 × 0.8 = 36 %, so the shadow thins out towards its lower right edge.
        if (! isDown)
            g.fillRoundedRectangle (nonNegative (x + 0.5f, y + 0.5f, width, faceHeight), 4.0f * scale);

        g.setColour (Colour (0xffffffff));
        g.fillRoundedRectangle (nonNegative (x + 1.0f, y + 1.0f, width - 2.0f, faceHeight - 2.0f), 3.0f * scale);

        // Pressed wins over hovered. The gradient below runs from y 2 to height - 4, so at height
        // 24 it ends at 20 and the rows under that keep the bottom colour.
        const auto top = isDown ? Colour (0xffe7e7e7) : isHighlighted ? Colour (0xfff9f9f9) : Colour (0xffeaeaea);
        const auto bottom = isDown ? Colour (0xffd9d9d9) : isHighlighted ? Colour (0xffebebeb) : Colour (0xffdddddd);

        // In the component's coordinates: the gradient ignores x and y.
        g.setGradientFill (ColourGradient (top, 0.0f, 2.0f, bottom, 0.0f, height - 4.0f, false));
        g.fillRoundedRectangle (nonNegative (x + 2.0f, y + 2.0f, width - 4.0f, faceHeight - 4.0f), 3.0f * scale);
    });
}

//==============================================================================
void LookAndFeelOverlay::drawButtonBackground (Graphics& g, Button& button, const Colour&,
                                               bool isHighlighted, bool isDown)
{
    // Neither the colour JUCE passes in nor the toggle state reaches the face; a toggled button
    // differs only by the text colour picked in drawButtonText.
    drawButtonFace (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(),
                    isHighlighted, isDown, button.isEnabled());
}

void LookAndFeelOverlay::drawButtonText (Graphics& g, TextButton& button, bool, bool isDown)
{
    g.setFont (getButtonFont());

    const auto width = button.getWidth() - 2;
    const auto height = button.getHeight();
    // Keeps the text off the top and bottom edges, by 4 at most: height 10 gives an indent of 3
    // and leaves 4 for the text, height 24 gives 4 and leaves 16.
    const auto yIndent = jmin (4, roundToInt (0.3f * (float) height));
    const auto textHeight = height - 2 * yIndent;
    // Added to both text positions, so the text and its white copy move down together by one unit
    // while the button is held.
    const auto pressed = isDown ? 1 : 0;

    const auto colour = button.findColour (button.getToggleState() ? TextButton::textColourOnId
                                                                   : TextButton::textColourOffId)
                              .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // The white copy lies one unit below the text.
    LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                   Colour (0xffffffff), { 1, yIndent + pressed - 1, width, textHeight },
                                   colour, { 1, yIndent + pressed - 2, width, textHeight },
                                   Justification::centred, 2);
}

void LookAndFeelOverlay::drawToggleButton (Graphics& g, ToggleButton& button, bool, bool isDown)
{
    const auto enabled = button.isEnabled();

    LookHelpers::drawDimmedWhen (g, ! enabled, 0.5f, [&]
    {
        const auto tickWidth = 15.0f * scale;

        // Always with the hover gradient, whatever the mouse does.
        drawTickBox (g, button, 0.0f, 2.0f, tickWidth, tickWidth, button.getToggleState(), enabled, true, isDown);

        g.setFont (SharedFonts::getRegular (scaledFont (14.0f)));

        const auto textX = (int) tickWidth + scaled (3.5f);
        const auto left = textX + scaled (4.5f);
        const auto width = button.getWidth() - textX;
        const auto height = button.getHeight();

        // The white copy sits one unit above the text here, the reverse of drawButtonText.
        LookHelpers::drawTextWithCopy (g, button.getButtonText(),
                                       Colour (0xffffffff), { left, 0, width, height },
                                       button.findColour (ToggleButton::textColourId), { left, 1, width, height },
                                       Justification::centredLeft, 10);
    });
}

// Changes the width only and keeps the height. At scale 1 and height 20 the font is 12 high; a
// text 60.2 wide is rounded up to 61, then 20 is added for the box and 8 for the gaps, which makes
// 89. Heights over 24 add no more room for the box.
void LookAndFeelOverlay::changeToggleButtonWidthToFitText (ToggleButton& button)
{
    const auto height = button.getHeight();
    const Font font (jmin (13.0f, 0.6f * (float) height));
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));

    button.setSize (textWidth + (int) (scale * ((float) jmin (height, 24) + 0.5f)) + (int) (scale * 8.5f), height);
}

// Draws a round knob with concentric layers. For w = 15 at scale 1 the knob is 17 wide: a white
// disc of 13 at offset 2, the gradient of 10 at 3.5 and the dot of 5 at 6, all centred on 8.5. The
// enabled flag is not used, so a caller that wants a disabled look has to dim the drawing itself,
// as drawToggleButton does.
void LookAndFeelOverlay::drawTickBox (Graphics& g, Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool isHighlighted, bool isDown)
{
    const auto knobY = y + scale;
    const auto knobW = w + 2.0f * scale;
    const auto knobH = h + 2.0f * scale;

    g.setColour (Colour (0x22000000));
    g.fillEllipse (nonNegative (x + 1.5f, knobY + 2.0f, knobW - 2.0f, knobH - 2.0f));
    g.fillEllipse (nonNegative (x + 2.5f, knobY + 3.0f, knobW - 4.0f, knobH - 4.0f));

    g.setColour (Colour (0xffffffff));
    g.fillEllipse (nonNegative (x + 2.0f, knobY + 2.0f, knobW - 4.0f, knobH - 4.0f));

    // A pressed knob drops the hover gradient even under the mouse. The gradient is laid out in
    // the component's coordinates, so a box placed far from the top would show mostly the end
    // colour.
    const auto hover = isHighlighted && ! isDown;
    g.setGradientFill (ColourGradient (Colour (hover ? 0xfff9f9f9 : 0xffe7e7e7), 0.0f, 2.0f,
                                       Colour (hover ? 0xffebebeb : 0xffd9d9d9), 0.0f, h - 4.0f, false));
    g.fillEllipse (nonNegative (x + 3.5f, knobY + 3.5f, knobW - 7.0f, knobH - 7.0f));

    if (ticked)
    {
        const auto inset = 6.0f * scale;
        const auto dotW = knobW - 12.0f * scale;
        const auto dotH = knobH - 12.0f * scale;

        g.setColour (Colour (0x22000000));
        g.fillEllipse (nonNegative (x + inset + 1.0f, knobY + inset + 1.0f, dotW, dotH));
        g.setColour (Colour (0xff000000));
        g.fillEllipse (nonNegative (x + inset, knobY + inset, dotW, dotH));
    }
}

//==============================================================================
AlertWindow* LookAndFeelOverlay::createAlertWindow (const String& title, const String& message,
                                                    const String& button1, const String& button2,
                                                    const String& button3, MessageBoxIconType iconType,
                                                    int numButtons, Component* associatedComponent)
{
    auto* window = new AlertWindow (title, message, iconType, associatedComponent);
    // The box is painted with rounded corners and starts a unit inside the edges, so parts of the
    // window stay unpainted; an opaque window has to fill all of its area.
    window->setOpaque (false);

    const auto initialOf = [] (const String& text)
    {
        // Lower case, so "Save" gives the key s. An empty name gives key code 0, which JUCE does
        // not count as a valid key.
        return KeyPress ((int) CharacterFunctions::toLowerCase (text[0]), 0, 0);
    };

    // The numbers passed to addButton are the results the alert returns. The last button gives 0
    // in each case and also answers to Escape; the others count up from 1. Any other numButtons
    // leaves the window without buttons.
    if (numButtons == 1)
    {
        window->addButton (button1, 0, KeyPress (KeyPress::escapeKey), KeyPress (KeyPress::returnKey));
    }
    else if (numButtons == 2 || numButtons == 3)
    {
        const auto firstInitial = initialOf (button1);
        auto secondInitial = initialOf (button2);

        // With "Save" and "Skip" both initials are s; the second button gives up its key, so s
        // still means the first one.
        if (secondInitial == firstInitial)
            secondInitial = KeyPress();

        if (numButtons == 2)
        {
            window->addButton (button1, 1, KeyPress (KeyPress::returnKey), firstInitial);
            window->addButton (button2, 0, KeyPress (KeyPress::escapeKey), secondInitial);
        }
        else
        {
            // Return is not bound to any button in the three-button case, and the third button's
            // initial is not used as a shortcut.
            window->addButton (button1, 1, firstInitial);
            window->addButton (button2, 2, secondInitial);
            window->addButton (button3, 0, KeyPress (KeyPress::escapeKey));
        }
    }

    return window;
}

// Builds the box from the outside in: shadow, white rim, grey body, title band, the line under the
// band, then the text. Later fills cover parts of earlier ones, so these steps can't be swapped.
void LookAndFeelOverlay::drawAlertBox (Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea,
                                       TextLayout& textLayout)
{
    const auto w = (float) alert.getWidth();
    const auto h = (float) alert.getHeight();
    const auto s = scale;

    g.setColour (Colour (0x22000000));
    g.fillRoundedRectangle (nonNegative (1.0f, 2.0f, w - 2.0f, h - 2.0f), 6.0f * s);
    g.setColour (Colour (0xffffffff));
    g.fillRoundedRectangle (nonNegative (2.0f, 2.0f, w - 4.0f, h - 4.0f), 5.0f * s);
    g.setColour (Colour (0xffeeeeee));
    g.fillRoundedRectangle (nonNegative (3.0f, 3.0f, w - 6.0f, h - 6.0f), 4.0f * s);

    // The title band, squared off below.
    g.setGradientFill (ColourGradient (Colour (0xffeeeeee), 0.0f, (float) (scaled (6.5f) + 2),
                                       Colour (0xffd1d1d1), 0.0f, (float) (scaled (32.5f) + 2), false));
    g.fillRoundedRectangle (nonNegative (3.0f, 3.0f, w - 6.0f, (float) scaled (40.5f)), 4.0f * s);
    g.setColour (Colour (0xffeeeeee));
    // At scale 1 this covers y 35 to 75 in the body's colour, hiding the rounded lower corners of
    // the band, so the band ends in a straight edge.
    g.fillRect (nonNegative (3.5f, 33.0f * s + 2.0f, w - 6.0f, 40.0f * s));

    // A soft shadow under the band: four lines at the base size, five when scaled up.
    const auto y0 = 32.0f * s + 2.5f;
    static const uint32 shadowAtOne[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
    static const uint32 shadowScaled[] = { 0x99000000, 0x55000000, 0x22000000, 0x15000000, 0x10000000 };
    // Any scale other than exactly 1, smaller ones too, takes the five-line table. The count has
    // to match the table picked here, or the loop would read past the end of the shorter one.
    const auto* shadow = s == 1.0f ? shadowAtOne : shadowScaled;
    const auto numLines = s == 1.0f ? 4 : 5;

    for (int i = 0; i < numLines; ++i)
    {
        g.setColour (Colour (shadow[i]));
        g.drawLine (3.0f, y0 + (float) i, w - 3.5f, y0 + (float) i, 1.0f);
    }

    // Lies at the same height as the first shadow line and is drawn after it, so the white edge
    // ends up on top and the shadow shows below it.
    g.setColour (Colour (0xffffffff));
    g.drawLine (2.5f, y0, w - 2.5f, y0, 1.0f);

    g.setColour (Colour (0xff000000));
    textLayout.draw (g, textArea.translated (0, scaled (0.5f)).toFloat());
}

int LookAndFeelOverlay::getAlertBoxWindowFlags()
{
    // No ComponentPeer style flags, so no native title bar or other optional window feature is
    // asked for; the frame is what drawAlertBox paints.
    return 0;
}

int LookAndFeelOverlay::getAlertWindowButtonHeight()
{
    return scaled (22.5f);
}

Font LookAndFeelOverlay::getAlertWindowMessageFont()
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

Font LookAndFeelOverlay::getAlertWindowFont()
{
    return SharedFonts::getRegular (scaledFont (14.0f));
}

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (Graphics& g, int width, int height, TextEditor&)
{
    // A fixed grey: the editor's own background colour has no effect in this look.
    g.setColour (Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    // Focus on a child component counts too. A read-only editor keeps the fainter normal outline
    // even when focused, since nothing can be typed into it.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
    else
        g.setColour (editor.findColour (TextEditor::outlineColourId).withMultipliedAlpha (0.75f));

    g.drawRect (0, 0, width, height, 1);
    g.setOpacity (1.0f);

    const auto shadow = editor.findColour (TextEditor::shadowColourId);
    // One unit taller than the editor: of the two bevel rows at the bottom, the lower falls
    // outside, so the inner shadow is thinner there than at the top.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const String& text,
                                            const String& shortcutKeyText, const Drawable* icon,
                                            const Colour* textColourToUse)
{
    // The qualified call goes straight to JUCE's V4 drawing, past any override the direct base
    // class may have.
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                       text, shortcutKeyText, icon, textColourToUse);
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (Graphics& g, int width, int height, bool isButtonDown,
                                       int, int, int, int, ComboBox& box)
{
    // Hover is passed as false, so the box never takes the hover gradient. The button rectangle is
    // ignored and no arrow is drawn.
    drawButtonFace (g, 0.0f, 0.0f, (float) width, (float) height, false, isButtonDown, box.isEnabled());
}

// While the label is being edited its text is left out, because the editor on top shows it; only
// the background and the frame are painted.
void LookAndFeelOverlay::drawFramedLabel (Graphics& g, Label& label, float minimumHorizontalScale)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // As many lines as fit at the font's height, but at least one: a label 40 high with a 14
        // high font gets 2, and one only 10 high still gets 1.
        g.drawFittedText (label.getText(), 0, 0, label.getWidth(), label.getHeight(),
                          label.getJustificationType(),
                          jmax (1, (int) ((float) label.getHeight() / font.getHeight())),
                          minimumHorizontalScale);

        // The frame at the end uses the colour left set here: black around shown text, the label's
        // outline colour during editing.
        g.setColour (Colour (0xff000000));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds(), 1);
}

void LookAndFeelOverlay::drawLabel (Graphics& g, Label& label)
{
    // Never squashed horizontally.
    drawFramedLabel (g, label, 1.0f);
}

//==============================================================================
void LookAndFeelOverlay::drawLinearSlider (Graphics& g, int, int, int width, int height,
                                           float, float, float, Slider::SliderStyle, Slider& slider)
{
    // Paints just a frame and an inner shadow; the slider positions are not used, so neither a
    // thumb nor a value bar appears.
    g.setColour (slider.findColour (TextEditor::focusedOutlineColourId));
    g.drawRect (0, 0, width, height, 2);
    g.setOpacity (1.0f);

    const auto shadow = slider.findColour (TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    // Two units taller than the slider, so two of the four bottom bevel rows fall outside and the
    // shadow is lighter at the lower edge.
    LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow);
}

// The slider that asks for the box takes ownership of the returned label.
Label* LookAndFeelOverlay::createSliderTextBox (Slider& slider)
{
    auto* label = new Label();
    label->setFont (SharedFonts::getRegular (14.0f));
    label->setJustificationType (Justification::centred);
    label->setSize (50, 20);

    // Bar sliders have their text box lying over the bar, so the label gets a clear background,
    // and its editor a partly transparent one. LinearBarVertical does not count as a bar here.
    const auto isBar = slider.getSliderStyle() == Slider::LinearBar;
    const auto boxBackground = slider.findColour (Slider::textBoxBackgroundColourId);

    // The shown text takes the slider's Label colour, while textBoxTextColourId goes to the editor
    // that opens on the label, so it affects only text being typed.
    label->setColour (Label::textColourId, slider.findColour (Label::textColourId));
    label->setColour (Label::backgroundColourId, isBar ? Colour (0x00000000) : boxBackground);
    label->setColour (Label::outlineColourId, Colour (0x00000000));
    label->setColour (TextEditor::textColourId, slider.findColour (Slider::textBoxTextColourId));
    // JUCE's withAlpha (0.7f) rounds 178.5 to even: 0xb2.
    label->setColour (TextEditor::backgroundColourId, boxBackground.withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (TextEditor::outlineColourId, Colour (0x00000000));

    return label;
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (DocumentWindow& window, Graphics& g, int w, int h,
                                                     int titleSpaceX, int, const Image*, bool)
{
    const auto width = (float) w;
    const auto height = (float) h;

    // Twice the bar's height: the gradient's lower half lies outside the bar.
    g.setGradientFill (ColourGradient (Colour (0xffffffff), 0.0f, (float) scaled (6.5f),
                                       Colour (0xffd1d1d1), 0.0f, (float) scaled (32.5f), false));
    g.fillRect (nonNegative (0.0f, 0.0f, width, 2.0f * height));

    g.setColour (Colour (0xffeeeeee));
    // Covers the gradient from y 33.5 down at scale 1, so a bar higher than that continues in flat
    // grey.
    g.fillRect (nonNegative (0.5f, 33.0f * scale + 0.5f, width - 2.0f, 2.0f * height));

    g.setFont (SharedFonts::getBold (scaledFont (16.0f)));
    const auto textX = scaled (10.5f) + titleSpaceX;

    // The white copy goes first and one unit lower, so the dark title stays on top with a light
    // edge below. The title is left-aligned whatever JUCE's flag for that says, and the icon is
    // not drawn.
    g.setColour (Colour (0xffffffff));
    g.drawText (window.getName(), textX, 1, w, h, Justification::centredLeft, true);
    g.setColour (Colour (0xff111111));
    g.drawText (window.getName(), textX, 0, w, h, Justification::centredLeft, true);
}

// Only a close button exists in this look; for the other types null tells the window to go
// without. The window owns the button it gets.
Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    if (buttonType != DocumentWindow::closeButton)
        return nullptr;

    const Colour cross (0xff050505);
    auto* button = new ShapeButton ("close", cross, cross, cross);

    Path shape;
    // Two crossing strokes in unit coordinates. Only the proportions count, as the button fits the
    // shape to the bounds that positionDocumentWindowButtons sets later.
    shape.addLineSegment ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0.1f);
    shape.addLineSegment ({ 0.75f, 0.25f, 0.25f, 0.75f }, 0.1f);
    button->setShape (shape, true, true, false);

    return button;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (DocumentWindow&, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH,
                                                        Button*, Button*, Button* closeButton, bool)
{
    // A window created without a close button passes null here. The minimise and maximise buttons
    // are not placed, since createDocumentWindowButton makes none.
    if (closeButton == nullptr)
        return;

    // Sized from the bar's height: at 32 the button is 32 - 4 = 28 wide and 12 high, and its top
    // lies 11 below the bar's. A quarter of its width, here 7, plus a scaled gap stays free on the
    // right.
    const auto buttonWidth = titleBarH - titleBarH / 8;
    const auto buttonHeight = (int) ((float) titleBarH / 2.6f);

    closeButton->setBounds (titleBarX + titleBarW - buttonWidth - buttonWidth / 4 - scaled (3.5f),
                            titleBarY + buttonHeight - 1, buttonWidth, buttonHeight);
}
