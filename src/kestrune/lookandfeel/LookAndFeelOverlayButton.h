#pragma once

#include "kestrune/lookandfeel/ScalableLookAndFeel.h"

/** Text buttons, text toggles and labels of the overlays: embossed bold text (a white copy
    one unit below dark text) with no background. Toggles are grey when off and black when
    on or under the mouse. */
class LookAndFeelOverlayButton  : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlayButton();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Bold 14 × scale (this look's own drawing builds the same face itself). */
    virtual juce::Font getButtonFont();

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlayButton)
};

/** Headline labels of the overlays: large embossed bold text. Keeps JUCE's default colours. */
class LookAndFeelBigLabel  : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelBigLabel() = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelBigLabel)
};
