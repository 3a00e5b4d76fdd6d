#include "kestrune/lookandfeel/LookAndFeelOverlayCheckbox.h"

#include "kestrune/lookandfeel/IconGlyphs.h"
#include "kestrune/lookandfeel/LookHelpers.h"

using namespace juce;

void LookAndFeelOverlayCheckbox::drawTickBox (Graphics& g, Component& component, float x, float y,
                                              float w, float h, bool ticked, bool,
                                              bool isHighlighted, bool isDown)
{
    // The offset of 3 is not scaled.
    const auto faceY = y + 3.0f;
    drawButtonFace (g, x, faceY, w, h, isHighlighted, isDown, component.isEnabled());

    if (! ticked)
        return;

    // Large centring areas, so that a glyph wider than the face is not cut off; the grey copy
    // lies one unit right of and below the black mark.
    const auto margin = 10.0f * scale;
    const auto areaW = w + 2.0f * margin;
    const auto areaH = h + 2.0f * margin;

    g.setColour (Colour (0x22000000));
    drawIconGlyph (g, IconGlyph::ok, scaledFont (13.0f),
                   LookHelpers::nonNegative (x - margin + 2.0f, faceY - margin - 1.0f, areaW, areaH));
    g.setColour (Colour (0xff000000));
    drawIconGlyph (g, IconGlyph::ok, scaledFont (13.0f),
                   LookHelpers::nonNegative (x - margin + 1.0f, faceY - margin - 2.0f, areaW, areaH));
}
