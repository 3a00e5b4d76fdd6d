#pragma once

#include "kestrune/lookandfeel/KestruneLookAndFeel.h"

/** The dark look of the editor's toolbar strip: grey button faces raised by three stacked
    gradients, white texts with a dark shadow, the preset box with its dark drop-down list,
    and white tooltips below and right of the mouse. Every toolbar button is a toggle, so
    `drawToggleButton` draws them; the subclasses change only that. */
class LookAndFeelToolbar  : public KestruneLookAndFeel
{
public:
    LookAndFeelToolbar();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** The raised face, never pressed, and the box's list colour handed to its drop-down list. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Always below and right of the mouse, not moved back inside the parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    /** Regular 14, not scaled: `drawButtonText` sets the height to 14 × scale. */
    virtual juce::Font getButtonFont();

    /** The raised button face in unscaled pixels (only the corners scale): an outer shape, an
        edge highlight along the top and left, and the face, each a vertical gradient of
        brightnesses derived from `colour`; darker when down, half bright when disabled. */
    void drawRaisedFace (juce::Graphics&, bool isDown, bool isEnabled, juce::Colour colour,
                         float width, float height) const;

protected:
    /** The button text with its dark shadow one pixel right of and below it, in the on or off
        text colour (alpha halved when disabled). Uses the font already set. */
    static void drawShadowedButtonText (juce::Graphics&, juce::Button&);

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbar)
};
