#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the value arc of a product knob starts. */
enum RotaryArcMode
{
    arcFromMinimum = 0,   // from −140 degrees to the marker
    arcFromMaximum = 1,   // from +140 degrees to the marker
    arcFromCentre  = 2    // from 12 o'clock to the marker
};

/** The knob painter's arithmetic for one paint. Angles are in radians, clockwise from
    12 o'clock, as juce::Path::addPieSegment takes them. */
struct RotaryKnobGeometry
{
    /** False when there is nothing to draw (a knob without width). */
    bool drawable = false;

    juce::Rectangle<int> knobArea;        // the component area less the scaled margin
    juce::Rectangle<int> glowArea;        // the knob area inset for the glows
    float sizeFactor = 0.0f;              // k = (100 / width) × scale
    float trackInnerProportion = 0.0f;    // 1 − 0.07 k
    float glowInnerProportion = 0.0f;     // 1 − 0.05 k

    float markerStart = 0.0f;
    float markerEnd = 0.0f;

    bool hasValueArc = false;
    float valueArcFrom = 0.0f;
    float valueArcTo = 0.0f;
};

/** Half the sweep of the product's knobs: 140 degrees either side of 12 o'clock. */
constexpr float rotaryKnobHalfSweep = 2.443461f;

/** The geometry of a knob painted into (x, y, width, height) at the given value and scale.
    The value is limited to 0..1 (NaN counts as 0): outside that range the marker would leave
    the track and the arc would run backwards. */
RotaryKnobGeometry computeRotaryKnobGeometry (int x, int y, int width, int height,
                                              double value, int arcMode, float scale);

/** Vertical distance of the knob name's baseline from the knob centre. */
int rotaryKnobNameBaselineOffset (float scale, bool nameHasLineBreak);

/** A thin white ring on the area, fading from top to bottom. The gradient is laid out from
    the area's width alone, at the origin, not at the area's position. */
void drawRingHighlight (juce::Graphics& g, juce::Rectangle<float> area, float thickness, float extent);

/** Half the angular width of the pointer needle of a knob of the given radius: 0.048 radians,
    widened on small knobs so that the needle keeps about 1.2 pixels at its outer edge. */
float rotaryPointerHalfWidth (float radius);

/** The pointer angle for a value in 0..1 (−132 to +132 degrees). */
float rotaryPointerAngle (float value);

/** The pointer needle over a knob of width × height: a shadow moved down by shadowOffset,
    then the white needle. */
void drawRotaryPointer (juce::Graphics& g, int width, int height, float value, float shadowOffset);
