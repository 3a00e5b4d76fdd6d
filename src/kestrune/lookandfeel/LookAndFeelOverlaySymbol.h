#pragma once

#include "kestrune/lookandfeel/LookAndFeelOverlay.h"

/** Overlay buttons whose texts are icon glyphs: pictogram buttons on the overlay's raised
    face, and pictogram toggles without a tick box. */
class LookAndFeelOverlaySymbol  : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlaySymbol() = default;

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlaySymbol)
};
