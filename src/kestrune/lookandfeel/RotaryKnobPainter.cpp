/*
 * Turns a knob's bounds, value and scale into the numbers its painter needs, and draws the ring
 * highlight and the pointer needle. computeRotaryKnobGeometry draws nothing: it fills a struct
 * whose drawable flag has to be checked before the proportions and angles are used. The needle
 * takes its own path, from value to angle and from radius to width. It sweeps 264 degrees while
 * the geometry sweeps 280, so the two angles for one value agree only at 0.5.
 */
#include "kestrune/lookandfeel/RotaryKnobPainter.h"

#include "kestrune/lookandfeel/ScalableLookAndFeel.h"

#include <cmath>

namespace
{
    float degreesToRadians (double degrees)
    {
        return (float) (degrees * juce::MathConstants<double>::pi / 180.0);
    }

    template <typename Value>
    Value limitToUnitRange (Value value)
    {
        // jlimit only compares, and would hand NaN straight back, so NaN is caught first.
        return std::isnan (value) ? Value (0) : juce::jlimit (Value (0), Value (1), value);
    }
}

RotaryKnobGeometry computeRotaryKnobGeometry (int x, int y, int width, int height,
                                              double value, int arcMode, float scale)
{
    RotaryKnobGeometry geometry;

    const auto margin = scaledLength (4.5f, scale);
    const auto w = juce::jmax (0, width - 2 * margin);
    const auto h = juce::jmax (0, height - 2 * margin);
    geometry.knobArea = { x + margin, y + margin, w, h };

    // The marker's angular width and the size factor divide by these.
    if (w <= 0 || width <= 0)
        return geometry;

    geometry.drawable = true;

    const auto k = (100.0f / (float) width) * scale;
    const auto k2 = 0.64f * k;
    geometry.sizeFactor = k;
    geometry.trackInnerProportion = 1.0f - 0.07f * k;
    geometry.glowInnerProportion = 1.0f - 0.05f * k;

    // In degrees from here to the conversion.
    const auto angle = 280.0 * limitToUnitRange (value);
    // Degrees either side of the value: width 100 at scale 1 leaves w at 92 and gives about 3.5.
    // The limits below cut the marker off at the ends of the track.
    const auto halfMarker = 320.0 * (double) scale / (double) w;
    const auto markerStart = juce::jmax (-140.0, angle - 140.0 - halfMarker);
    const auto markerEnd = juce::jmin (140.0, angle - 140.0 + halfMarker);

    geometry.markerStart = degreesToRadians (markerStart);
    geometry.markerEnd = degreesToRadians (markerEnd);

    bool hasArc = true;
    double arcFrom = 0.0, arcTo = 0.0;

    switch (arcMode)
    {
        case arcFromMinimum:  arcFrom = -140.0; arcTo = markerStart; break;
        case arcFromMaximum:  arcFrom = 140.0;  arcTo = markerEnd;   break;
        case arcFromCentre:
            // Value 0.75 puts the marker at about 66.5 to 73.5 degrees and the arc runs from 0 to
            // 66.5. Value 0.25 mirrors that, so valueArcTo can be smaller than valueArcFrom.
            if (markerStart < 0.0 && markerEnd > 0.0)
                hasArc = false;     // the marker covers the centre
            else if (markerStart < 0.0 && markerEnd < 0.0)
                arcTo = markerEnd;
            else
                arcTo = markerStart;
            break;
        default:
            hasArc = false;
            break;
    }

    // In arcFromMinimum at value 0 the limited markerStart is exactly -140, equal to arcFrom, so
    // the exact comparison drops the empty arc.
    geometry.hasValueArc = hasArc && arcFrom != arcTo;
    geometry.valueArcFrom = degreesToRadians (arcFrom);
    geometry.valueArcTo = degreesToRadians (arcTo);

    const auto glowInset = (int) (k2 * 0.1f * (float) w);
    geometry.glowArea = { geometry.knobArea.getX() + glowInset, geometry.knobArea.getY() + glowInset,
                          juce::jmax (0, w - 2 * glowInset), juce::jmax (0, h - 2 * glowInset) };
    return geometry;
}

int rotaryKnobNameBaselineOffset (float scale, bool nameHasLineBreak)
{
    const auto lineBreakLift = nameHasLineBreak ? scaledLength (24.5f, scale) : 0;
    // At scale 1, 7.5 truncates to 7 and -6.5 to -6; a line break subtracts 24 more and gives -30.
    return (int) ((0.5f - (float) (lineBreakLift + scaledLength (7.5f, scale))) * scale);
}

void drawRingHighlight (juce::Graphics& g, juce::Rectangle<float> area, float thickness, float extent)
{
    const auto w = area.getWidth();

    if (w <= 0.0f || area.getHeight() <= 0.0f)
        return;

    juce::Path ring;
    // The hole is w less the thickness on both sides: w 50 and thickness 1 give 0.96, a hole 48
    // wide.
    ring.addPieSegment (area, 0.0f, juce::MathConstants<float>::twoPi, 1.0f - 2.0f * thickness / w);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x28ffffff), 0.5f * w, 0.0f,
                                             juce::Colour (0x05ffffff), 0.5f * w, extent * w, false));
    g.fillPath (ring);
}

float rotaryPointerHalfWidth (float radius)
{
    const auto chord = 0.0288f * radius;

    // Radius 20 gives a chord of 0.576 and so a half width of 0.1. From a radius of about 42 the
    // fixed width applies, and a zero radius gets it too, before the division.
    if (chord >= 1.2f || chord <= 0.0f)
        return 0.048f;

    return 0.048f * 1.2f / chord;
}

float rotaryPointerAngle (float value)
{
    return degreesToRadians ((double) limitToUnitRange (value) * 264.0 - 132.0);
}

void drawRotaryPointer (juce::Graphics& g, int width, int height, float value, float shadowOffset)
{
    const auto side = juce::jmin (width, height);

    if (side <= 0)
        return;

    const auto left = height < width ? (int) (((float) width + 0.5f - (float) height) * 0.5f) : 0;
    const auto angle = rotaryPointerAngle (value);
    const auto halfWidth = rotaryPointerHalfWidth ((float) side / 2.0f);

    juce::Path needle;
    // The inner proportion keeps the needle to the outer 13.4 percent of the radius.
    needle.addPieSegment ((float) left, 0.0f, (float) side, (float) side,
                          angle - halfWidth, angle + halfWidth, 0.866f);

    g.setColour (juce::Colour (0x25000000));
    g.fillPath (needle, juce::AffineTransform::translation (0.0f, shadowOffset));
    g.setColour (juce::Colour (0xffffffff));
    g.fillPath (needle);
}
