#pragma once

#include "kestrune/lookandfeel/KestruneLookAndFeel.h"

/** The dark look of the product editor: knobs, text and toggle buttons, labels, combo boxes,
    pop-up menus, slider text boxes and tab texts, coloured from the theme palette. */
class LookAndFeelCustom  : public KestruneLookAndFeel
{
public:
    LookAndFeelCustom();

    /** The colour table every product look applies, built from the theme palette once per
        process. */
    static const ColourTable& getColourTable();

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    /** JUCE's own width for a toggle that fits its text. */
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** Items of its own: one separator line, the highlight bar only on active items, the icon
        column as wide as the font is high, a stroked sub-menu arrow. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    /** JUCE's own scroll arrows and tooltips. */
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The label's own font (it draws in SemiBold 16 × scale whatever the font says). */
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    /** The product knob: disc, sheen rings, track, value arc (by RotaryArcMode), marker with
        glow, and the slider's name across the centre. The slider's value (limited to 0..1)
        gives the angle; sliderPos, startAngle and endAngle are not used. */
    void paintRotaryKnob (juce::Graphics&, int x, int y, int width, int height,
                          float sliderPos, float startAngle, float endAngle,
                          juce::Slider&, int arcMode);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelCustom)
};
