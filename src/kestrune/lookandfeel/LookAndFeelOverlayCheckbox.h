#pragma once

#include "kestrune/lookandfeel/LookAndFeelOverlay.h"

/** Check boxes of the settings overlay: a small raised square with a check-mark glyph when
    ticked. Its owner applies the short check-box colour table after construction:
        look.applyColourTable (makeShortColourTable (LookColourScheme::overlayCheckbox)); */
class LookAndFeelOverlayCheckbox  : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlayCheckbox() = default;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeelOverlayCheckbox)
};
