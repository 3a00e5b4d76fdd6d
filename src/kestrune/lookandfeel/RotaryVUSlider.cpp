/*
 * Keeps the level rings of a knob as ready-made paths and paints them with the knob, the pointer
 * and the indicator dot. updateMeterPaths builds the paths from the ring fields and paintComposite
 * fills them, so a changed level does not show until updateMeterPaths has run. RotaryVUSlider2
 * overrides the square, thickness and angle functions, which lets both classes share
 * updateFirstRing and paintComposite.
 */
#include "kestrune/lookandfeel/RotaryVUSlider.h"

#include "kestrune/lookandfeel/RotaryKnobPainter.h"

namespace
{
    juce::Rectangle<int> outwardBounds (const juce::Path& path)
    {
        // Rounds outward so that partly covered edge pixels are repainted too.
        return path.getBounds().getSmallestIntegerContainer();
    }
}

RotaryVUSlider::RotaryVUSlider()
{
    // The rings repaint small sectors many times a second: an image cache would be redrawn
    // whole each time.
    setBufferedToImage (false);
}

RotaryVUSlider::~RotaryVUSlider() = default;

juce::Path RotaryVUSlider::ringSegment (juce::Rectangle<float> square, float from, float to, float innerProportion)
{
    juce::Path segment;
    segment.addPieSegment (square.getX(), square.getY(), square.getWidth(), square.getHeight(),
                           from, to, innerProportion);
    return segment;
}

juce::Rectangle<float> RotaryVUSlider::getRingSquare() const
{
    const auto w = (float) getWidth();
    const auto h = (float) (getHeight() - getTextBoxHeight());
    const auto side = juce::jmin (w, h);
    const auto left = h < w ? ((w + 0.5f) - h) * 0.5f : 0.0f;
    const auto margin = ringInset * uiScale;
    const auto diameter = juce::jmax (0.0f, side - 2.0f * margin);
    return { left + margin, margin, diameter, diameter };
}

float RotaryVUSlider::getRingInnerProportion() const
{
    return 1.0f - 0.12f * ringThickness;
}

float RotaryVUSlider::getLevelAngle (float level) const
{
    // Levels are not limited here: 0, 0.5 and 1 give -132, 0 and 132 degrees, and 1.1 would give
    // 158.4.
    return juce::degreesToRadians (level * 264.0f - 132.0f);
}

// Moving ringEnd from 0.2 to 0.3 on the 264-degree sweep repaints a sector of 26.4 degrees. A new
// colour or thickness with unmoved ends repaints nothing here, so whoever changes those has to
// call repaint.
void RotaryVUSlider::updateFirstRing (juce::Rectangle<float> square, float innerProportion)
{
    ringPath = ringSegment (square, getLevelAngle (ringStart), getLevelAngle (ringEnd), innerProportion);

    // Only the sectors an end swept since the last update need drawing again.
    if (getLevelAngle (ringStart) != getLevelAngle (drawnRingStart))
    {
        repaint (outwardBounds (ringSegment (square, getLevelAngle (drawnRingStart), getLevelAngle (ringStart), innerProportion)));
        drawnRingStart = ringStart;
    }

    if (getLevelAngle (ringEnd) != getLevelAngle (drawnRingEnd))
    {
        repaint (outwardBounds (ringSegment (square, getLevelAngle (drawnRingEnd), getLevelAngle (ringEnd), innerProportion)));
        drawnRingEnd = ringEnd;
    }
}

void RotaryVUSlider::updateMeterPaths()
{
    const auto square = getRingSquare();
    const auto inner = getRingInnerProportion();

    updateFirstRing (square, inner);

    if (secondRingEnabled)
    {
        secondRingPath = ringSegment (square, getLevelAngle (secondRingStart), getLevelAngle (secondRingEnd), inner);
        // No drawn ends are remembered for ring 2, so its whole square is repainted.
        repaint (square.getSmallestIntegerContainer());
    }
}

void RotaryVUSlider::paintComposite (juce::Graphics& g, bool withIndicatorDot, int pointerHeight)
{
    if (drawingOff)
        return;

    if (! knobOnTop)
        juce::Slider::paint (g);

    if (withIndicatorDot)
        paintIndicatorDot (g);

    if (ringStart != ringEnd)
    {
        g.setColour (ringColour);
        g.fillPath (ringPath);
    }

    if (secondRingEnabled && secondRingStart != secondRingEnd)
    {
        g.setColour (secondRingColour);
        g.fillPath (secondRingPath);
    }

    // Images are drawn with the current opacity, so a translucent ring colour would otherwise
    // carry over to what is painted next.
    g.setOpacity (1.0f);

    if (showPointer)
        drawRotaryPointer (g, getWidth(), pointerHeight, pointerValue, uiScale);

    if (knobOnTop)
        juce::Slider::paint (g);
}

void RotaryVUSlider::paint (juce::Graphics& g)
{
    // paint and paintOverChildren test the same flag in opposite ways, so the composite is drawn
    // in one of the two passes and not in both.
    if (! paintAboveChildren)
        paintComposite (g, true, getHeight() - getTextBoxHeight());
}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    if (paintAboveChildren)
        paintComposite (g, true, getHeight() - getTextBoxHeight());
}

void RotaryVUSlider::resized()
{
    BetterSlider::resized();
    updateMeterPaths();
    // updateFirstRing notices moved angles but not a new size, so a resize repaints everything.
    repaint();
}

//==============================================================================
RotaryVUSlider2::RotaryVUSlider2() = default;
RotaryVUSlider2::~RotaryVUSlider2() = default;

juce::Rectangle<float> RotaryVUSlider2::getRingSquare() const
{
    const auto w = (float) getWidth();
    return { 0.0f, 0.0f, w, w };
}

float RotaryVUSlider2::getRingInnerProportion() const
{
    // The thickness is rounded to whole pixels first: 1.0 at scale 1.25 stays 1 and gives 0.94, at
    // scale 1.5 it becomes 2 and gives 0.88.
    return 1.0f - 0.06f * (float) (int) (ringThickness * uiScale + 0.5f);
}

float RotaryVUSlider2::getLevelAngle (float level) const
{
    // The knob painter's sweep: 140 degrees either side of 12 o'clock.
    return juce::degreesToRadians (level * 280.0f - 140.0f);
}

juce::Rectangle<float> RotaryVUSlider2::getSecondRingSquare() const
{
    // The inset and the width reduction are rounded separately, so the sides can differ by a
    // pixel: scale 1.1 gives 4 on the left and 9 in all, leaving 5 on the right.
    const auto n = (float) (int) (4.0f * uiScale + 0.5f);
    const auto k = (float) (int) (8.0f * uiScale + 0.5f);
    const auto w = (float) getWidth();
    return { n, n, juce::jmax (0.0f, w - k), juce::jmax (0.0f, w - k) };
}

float RotaryVUSlider2::getSecondRingInnerProportion() const
{
    const auto side = getSecondRingSquare().getWidth();
    // Ties the band to the slider's width, not to the smaller square: width 80 at scale 1 has a
    // side of 72 and a band of 5.2 pixels, 0.065 of 80.
    return side > 0.0f ? 1.0f - 0.13f * (float) getWidth() / side : 0.0f;
}

void RotaryVUSlider2::updateMeterPaths()
{
    updateFirstRing (getRingSquare(), getRingInnerProportion());

    if (secondRingEnabled)
    {
        const auto square = getSecondRingSquare();
        // Cleared first so that a slider too small for the inner square keeps no ring from its
        // former size.
        secondRingPath.clear();

        if (! square.isEmpty())
            secondRingPath = ringSegment (square, getLevelAngle (secondRingStart), getLevelAngle (secondRingEnd),
                                          getSecondRingInnerProportion());

        repaint (0, 0, getWidth(), getWidth());
    }
}

void RotaryVUSlider2::paint (juce::Graphics& g)
{
    paintComposite (g, false, getHeight());
}

// Left empty because paint has already drawn the composite; the base version would draw it again
// while paintAboveChildren is set.
void RotaryVUSlider2::paintOverChildren (juce::Graphics&)
{
}

void RotaryVUSlider2::resized()
{
    BetterSlider::resized();
    updateMeterPaths();
    repaint();

    // The product's ruler spans the whole slider, text box included.
    ruler.setBounds (0, 0, getWidth(), getHeight());
    updateMeterPaths();
}
