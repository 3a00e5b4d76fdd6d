/*
 * Draws a ring of ticks with heavier marks at both ends and at the default value, and optionally a
 * translucent track inside it. resized turns the component size, maxDiameter, scale and inset into
 * area, and paint rebuilds its paths from area on each call. New colours, ranges or tick counts
 * therefore show at the next repaint, but a new maxDiameter, scale or inset needs resized to run
 * first.
 */
#include "kestrune/lookandfeel/RotaryRuler.h"

namespace
{
    float radians (float degrees)
    {
        return juce::degreesToRadians (degrees);
    }

    void addRingSegment (juce::Path& path, juce::Rectangle<float> r, float from, float to, float innerProportion)
    {
        path.addPieSegment (r.getX(), r.getY(), r.getWidth(), r.getHeight(), from, to, innerProportion);
    }

    juce::ColourGradient horizontalGradient (juce::Colour colour, int fadeMode, juce::Rectangle<float> area)
    {
        auto left = colour, right = colour;

        if (fadeMode == 0)
            left = withAlphaTimes (colour, 0.1f);
        else if (fadeMode == 1)
            right = withAlphaTimes (colour, 0.1f);

        // A fadeMode other than 0 or 1 leaves both ends equal, which gives a plain colour.
        return juce::ColourGradient (left, area.getX(), area.getY(), right, area.getRight(), area.getY(), false);
    }
}

juce::Colour withAlphaTimes (juce::Colour colour, float f)
{
    // The limit comes before the narrowing cast: alpha 221 times 2 is 442, which uint8 would wrap
    // to 186.
    const auto alpha = juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * f));
    return colour.withAlpha ((juce::uint8) alpha);
}

RotaryRuler::RotaryRuler() = default;
RotaryRuler::~RotaryRuler() = default;

juce::Rectangle<float> RotaryRuler::computeArea (int width, int height, float maxDiameter, float scale, float inset)
{
    auto side = (float) juce::jmin (width, height);
    auto left = height < width ? (((float) width + 0.5f) - (float) height) * 0.5f : 0.0f;

    // A smaller ring stays at the top edge and moves to the middle horizontally.
    if (maxDiameter > 0.0f && maxDiameter < side)
    {
        // A component of 120 by 100 with maxDiameter 60 starts with left at 10.25 and moves it by
        // 20 to 30.25.
        left += (float) (int) ((side - maxDiameter) * 0.5f + 0.5f);
        side = maxDiameter;
    }

    const auto margin = scale * inset;
    const auto diameter = juce::jmax (0.0f, side - 2.0f * margin);
    return { left + margin, margin, diameter, diameter };
}

float RotaryRuler::tickHalfWidth (float areaWidth, float scale)
{
    // The thresholds are in unscaled units, so a ring keeps its tick angle when size and scale
    // grow together: 75 pixels at scale 1.5 count as 50.
    const auto designWidth = scale > 0.0f ? areaWidth / scale : areaWidth;

    if (designWidth < 60.0f) return 0.0644f;
    if (designWidth < 80.0f) return 0.0552f;
    return 0.046f;
}

void RotaryRuler::resized()
{
    area = computeArea (getWidth(), getHeight(), maxDiameter, scale, inset);
}

bool RotaryRuler::getDefaultMarkAngle (float& degrees) const
{
    // The negated test also turns away a NaN default. A default outside the range is not limited
    // and lands beyond the sweep; 0.25 in 0 to 1 gives -66 degrees.
    if (! (defaultValue > 0.0f) || rangeHigh == rangeLow)
        return false;

    degrees = startAngle + (defaultValue - rangeLow) * sweep / (rangeHigh - rangeLow);
    return std::isfinite (degrees);
}

juce::Path RotaryRuler::createTickPath() const
{
    juce::Path ticks;
    const auto halfWidth = tickHalfWidth (area.getWidth(), scale);
    // numTicks counts the gaps: 48 give steps of 5.5 degrees and 49 ticks. Zero or less leaves a
    // single tick at startAngle.
    const auto step = numTicks > 0 ? sweep / (float) numTicks : 0.0f;

    for (int i = 0; i <= juce::jmax (0, numTicks); ++i)
    {
        const auto a = radians (startAngle + (float) i * step);
        addRingSegment (ticks, area, a - 0.4f * halfWidth, a + 0.4f * halfWidth, 0.904f);
    }

    return ticks;
}

juce::Path RotaryRuler::createMarkPath() const
{
    juce::Path marks;
    // Marks are half as wide again as ticks (0.6 against 0.4), and their ring reaches half a
    // scaled pixel further out, so they stand out over the end ticks.
    const auto halfWidth = 0.6f * tickHalfWidth (area.getWidth(), scale);
    const auto ring = juce::Rectangle<float> (area.getX() - scale * 0.5f, area.getY() - scale * 0.5f,
                                              area.getWidth() + scale, area.getHeight() + scale);

    auto addMark = [&] (float degrees)
    {
        const auto a = radians (degrees);
        addRingSegment (marks, ring, a - halfWidth, a + halfWidth, 0.88f);
    };

    addMark (startAngle);
    addMark (startAngle + sweep);

    float defaultAngle = 0.0f;
    if (getDefaultMarkAngle (defaultAngle))
        addMark (defaultAngle);

    return marks;
}

void RotaryRuler::paint (juce::Graphics& g)
{
    if (area.isEmpty())
        return;

    const auto shadowOffset = juce::AffineTransform::translation (0.0f, scale);

    const auto ticks = createTickPath();
    // Shadows are filled before the shape that casts them, and the marks after the ticks, so that
    // later fills cover earlier ones.
    g.setGradientFill (horizontalGradient (shadowColour, fadeMode, area));
    g.fillPath (ticks, shadowOffset);
    g.setGradientFill (horizontalGradient (tickColour, fadeMode, area));
    g.fillPath (ticks);

    const auto marks = createMarkPath();
    g.setColour (shadowColour);
    g.fillPath (marks, shadowOffset);
    g.setColour (tickColour);
    g.fillPath (marks);

    if (showTrack)
    {
        juce::Path track;
        addRingSegment (track, area.reduced (7.0f * scale),
                        radians (startAngle - 5.0f), radians (startAngle + sweep + 5.0f), 0.79f);
        g.setColour (juce::Colour (0x44000000));
        g.fillPath (track);
    }
}
