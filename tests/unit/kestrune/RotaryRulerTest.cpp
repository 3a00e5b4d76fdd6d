// The knob's tick ruler: its ring square, tick widths and what it draws, at the UI scales.

#include "kestrune/lookandfeel/RotaryRuler.h"

#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const float uiScales[] = { 1.0f, 1.25f, 1.5f };

    /** A point on a circle, the angle in degrees clockwise from 12 o'clock. */
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }

    Recording paint (RotaryRuler& ruler)
    {
        RecordingRenderer renderer (ruler.getWidth(), ruler.getHeight());
        juce::Graphics g (renderer);
        ruler.paint (g);
        return renderer.recording;
    }
}

TEST (RotaryRuler, RingSquareSitsAtTheTopEdgeCentredAcross)
{
    struct Case { int width, height; float maxDiameter, scale, inset; juce::Rectangle<float> expected; };
    const Case cases[] = {
        { 100, 60, 0.0f, 1.0f, 0.0f, { 20.25f, 0.0f, 60.0f, 60.0f } },
        { 100, 60, 40.0f, 1.0f, 0.0f, { 30.25f, 0.0f, 40.0f, 40.0f } },     // int (10.5) more to the right
        { 100, 60, 80.0f, 1.0f, 0.0f, { 20.25f, 0.0f, 60.0f, 60.0f } },     // a larger limit changes nothing
        { 60, 100, 0.0f, 1.0f, 0.0f, { 0.0f, 0.0f, 60.0f, 60.0f } },
        { 80, 80, 0.0f, 1.5f, 3.0f, { 4.5f, 4.5f, 71.0f, 71.0f } },         // the inset is scaled
        { 120, 90, 0.0f, 1.25f, 4.0f, { 20.25f, 5.0f, 80.0f, 80.0f } },
        { 10, 10, 0.0f, 1.0f, 8.0f, { 8.0f, 8.0f, 0.0f, 0.0f } },           // nothing left
    };

    for (const auto& c : cases)
        EXPECT_EQ (RotaryRuler::computeArea (c.width, c.height, c.maxDiameter, c.scale, c.inset), c.expected)
            << c.width << " x " << c.height << " at " << c.scale;

    RotaryRuler ruler;
    ruler.maxDiameter = 40.0f;
    ruler.setSize (100, 60);
    EXPECT_EQ (ruler.area, juce::Rectangle<float> (30.25f, 0.0f, 40.0f, 40.0f));
}

TEST (RotaryRuler, TicksWidenOnSmallRingsMeasuredInDesignUnits)
{
    struct Case { float width, scale, expected; };
    const Case cases[] = {
        { 59.9f, 1.0f, 0.0644f }, { 60.0f, 1.0f, 0.0552f }, { 79.9f, 1.0f, 0.0552f }, { 80.0f, 1.0f, 0.046f },
        { 74.0f, 1.25f, 0.0644f }, { 75.0f, 1.25f, 0.0552f }, { 100.0f, 1.25f, 0.046f },
        { 89.0f, 1.5f, 0.0644f }, { 90.0f, 1.5f, 0.0552f }, { 119.0f, 1.5f, 0.0552f }, { 120.0f, 1.5f, 0.046f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (RotaryRuler::tickHalfWidth (c.width, c.scale), c.expected) << c.width << " at " << c.scale;
}

TEST (RotaryRuler, DrawsTicksMarksAndTheirShadowsAtEveryScale)
{
    for (auto scale : uiScales)
    {
        RotaryRuler ruler;
        ruler.scale = scale;
        ruler.defaultValue = 0.25f;
        ruler.setSize ((int) (80 * scale), (int) (90 * scale));

        const auto recording = paint (ruler);
        const auto fills = recording.pathFills();
        ASSERT_EQ (fills.size(), 4u) << scale;      // tick shadow, ticks, mark shadow, marks

        const auto centre = ruler.area.getCentre();
        const auto outer = ruler.area.getWidth() * 0.5f;
        const auto tickRadius = outer * 0.952f;             // between the inner 0.904 and the rim
        const auto& shadows = fills[0];
        const auto& ticks = fills[1];

        // 49 ticks, every 5.5 degrees from −132 to +132, and nothing between them.
        for (int i = 0; i <= 48; i += 6)
        {
            const auto at = onCircle (centre, tickRadius, -132.0f + 5.5f * (float) i);
            EXPECT_TRUE (ticks.covers (at)) << scale << " tick " << i;
            EXPECT_TRUE (shadows.covers (at.translated (0.0f, scale))) << scale << " tick " << i;
            EXPECT_FALSE (ticks.covers (onCircle (centre, tickRadius, -132.0f + 5.5f * (float) i + 2.75f))) << scale;
        }

        EXPECT_FALSE (ticks.covers (onCircle (centre, outer * 0.85f, 0.0f)));   // inside the ring
        EXPECT_FALSE (ticks.covers (onCircle (centre, tickRadius, 180.0f)));    // the gap at the bottom

        // The ticks fade in from the left.
        ASSERT_TRUE (ticks.fill.isGradient());
        EXPECT_EQ (ticks.fill.gradient->getColour (0), juce::Colour (0xddffffff).withAlpha ((juce::uint8) 22));
        EXPECT_EQ (ticks.fill.gradient->getColour (1), juce::Colour (0xddffffff));
        EXPECT_FLOAT_EQ (ticks.fill.gradient->point1.x, ruler.area.getX());
        EXPECT_FLOAT_EQ (ticks.fill.gradient->point2.x, ruler.area.getRight());

        // End marks and the default mark, a little outside the tick ring, in the tick colour.
        const auto& marks = fills[3];
        EXPECT_EQ (marks.colour(), juce::Colour (0xddffffff));
        EXPECT_EQ (fills[2].colour(), juce::Colour (0x55000000));
        const auto markRadius = (outer + scale * 0.5f) * 0.94f;
        for (auto degrees : { -132.0f, 132.0f, -132.0f + 0.25f * 264.0f })
        {
            EXPECT_TRUE (marks.covers (onCircle (centre, markRadius, degrees))) << scale << " mark at " << degrees;
            EXPECT_TRUE (fills[2].covers (onCircle (centre, markRadius, degrees).translated (0.0f, scale)));
        }
        EXPECT_FALSE (marks.covers (onCircle (centre, markRadius, 0.0f)));
    }
}

TEST (RotaryRuler, DefaultMarkFollowsTheRangeAndIsLeftOutWhenItHasNoPlace)
{
    struct Case { float defaultValue, low, high; bool hasMark; float expectedDegrees; };
    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f, true, 0.0f },
        { 0.6f, 0.4f, 0.8f, true, 0.0f },       // measured within the slider's range
        { 0.0f, 0.0f, 1.0f, false, 0.0f },      // a default of exactly 0 draws no mark
        { -1.0f, 0.0f, 1.0f, false, 0.0f },
        { 0.5f, 0.5f, 0.5f, false, 0.0f },      // a collapsed range has nowhere to put it
    };

    for (const auto& c : cases)
    {
        RotaryRuler ruler;
        ruler.defaultValue = c.defaultValue;
        ruler.rangeLow = c.low;
        ruler.rangeHigh = c.high;
        ruler.setSize (80, 80);

        float degrees = 999.0f;
        EXPECT_EQ (ruler.getDefaultMarkAngle (degrees), c.hasMark) << c.defaultValue;
        if (c.hasMark)
            EXPECT_NEAR (degrees, c.expectedDegrees, 1e-4f);

        // Only the two end marks when there is no default mark.
        const auto marks = paint (ruler).pathFills()[3];
        const auto centre = ruler.area.getCentre();
        const auto markRadius = (ruler.area.getWidth() * 0.5f + 0.5f) * 0.94f;
        EXPECT_EQ (marks.covers (onCircle (centre, markRadius, 0.0f)), c.hasMark) << c.defaultValue;
        EXPECT_TRUE (marks.pixelPath().getBounds().isFinite());
    }
}

TEST (RotaryRuler, FadeModesAndTrack)
{
    RotaryRuler ruler;
    ruler.setSize (80, 80);

    ruler.fadeMode = 1;
    auto ticks = paint (ruler).pathFills()[1];
    EXPECT_EQ (ticks.fill.gradient->getColour (0), juce::Colour (0xddffffff));
    EXPECT_EQ (ticks.fill.gradient->getColour (1).getAlpha(), 22);

    ruler.fadeMode = 2;
    ticks = paint (ruler).pathFills()[1];
    EXPECT_EQ (ticks.fill.gradient->getColour (0), ticks.fill.gradient->getColour (1));

    ruler.showTrack = true;
    const auto fills = paint (ruler).pathFills();
    ASSERT_EQ (fills.size(), 5u);
    EXPECT_EQ (fills[4].colour(), juce::Colour (0x44000000));
    const auto centre = ruler.area.getCentre();
    EXPECT_TRUE (fills[4].covers (onCircle (centre, 33.0f * 0.895f, 135.0f)));     // runs 5 degrees past the end
    EXPECT_FALSE (fills[4].covers (onCircle (centre, 33.0f * 0.895f, 180.0f)));
}
