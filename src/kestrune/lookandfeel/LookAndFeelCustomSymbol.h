#pragma once

#include "kestrune/lookandfeel/LookAndFeelCustom.h"

/** The product look for buttons and labels whose texts are icon glyphs; its toggle buttons
    get a pill-shaped face. */
class LookAndFeelCustomSymbol  : public LookAndFeelCustom
{
public:
    LookAndFeelCustomSymbol() = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelCustomSymbol)
};
