#pragma once

#include "kestrune/lookandfeel/LookAndFeelToolbar.h"

#include <array>

/** One pass of the A/B switch's letters: the letter, its colour and the rectangle it is
    centred in. */
struct StateLetterPass
{
    juce::String letter;
    juce::Colour colour;
    juce::Rectangle<int> area;
};

/** The four passes (shadow of "A", "A", shadow of "B", "B") for a state button of the given
    size; brightA chooses which letter is bright. */
std::array<StateLetterPass, 4> getStateLetterPasses (bool brightA, int width, int height,
                                                     float scale, bool isEnabled);

/** The toolbar's A/B switch while state A is current: the letters "A" and "B" side by side
    on the raised face, "A" bright and "B" dim. The button's own text is not drawn. */
class LookAndFeelToolbarAB  : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarAB() = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarAB)
};

/** The toolbar's A/B switch while state B is current: "A" dim, "B" bright. */
class LookAndFeelToolbarBA  : public LookAndFeelToolbar
{
public:
    LookAndFeelToolbarBA() = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelToolbarBA)
};
