/*
 * Checks how a rotary knob is laid out and painted, first as plain numbers and then as recorded
 * drawing. The geometry tests feed sizes, values, arc modes and scales to
 * computeRotaryKnobGeometry and compare angles and rectangles with figures worked out by hand. The
 * painting tests draw through a RecordingRenderer, pick out the fills by colour and probe single
 * points on the ring. They take their probe positions from the same geometry function, so they
 * rely on the numeric tests for its correctness. Angles run clockwise from 12 o'clock, and the
 * knob's sweep goes from -140 to 140 degrees.
 */
#include "kestrune/lookandfeel/LookAndFeelCustom.h"
#include "kestrune/lookandfeel/LookAndFeelGRSlider.h"
#include "kestrune/lookandfeel/RotaryKnobPainter.h"
#include "kestrune/lookandfeel/SharedFonts.h"
#include "support/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

    double degrees (float radians)   { return (double) radians * 180.0 / juce::MathConstants<double>::pi; }
    // Narrows to float because the result goes into float point arithmetic; the checks convert the
    // other way, to double, so their tolerances are in degrees.
    float radians (double degrees)   { return (float) (degrees * juce::MathConstants<double>::pi / 180.0); }

    // A point at an angle clockwise from 12 o'clock and a radius around a centre.
    juce::Point<float> pointAt (juce::Point<float> centre, double angleDegrees, float radius)
    {
        const auto a = radians (angleDegrees);
        // Screen y grows downwards, so the cosine is subtracted: 0 degrees lands above the centre
        // and 90 degrees to its right.
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }

    // The four colours must stay different from each other, because the painting tests tell track,
    // value arc, marker and name apart by colour alone.
    const juce::Colour trackColour (0xff112233), outlineColour (0xff445566),
                       fillColour (0xff778899), nameColour (0xffaabbcc);
}

TEST (RotaryKnobGeometry, MarkerAndValueArcFollowValueModeAndScale)
{
    // The marker's half-width in degrees is 320 × scale / W, where W is the knob width less a
    // margin of 4 × scale on both sides. Here W = 109 - 8 = 101, which gives about 3.17 degrees.
    const double e101 = 320.0 / 101.0;   // scale 1, knob 109 wide: W = 101
    const double e97 = 480.0 / 97.0;     // scale 1.5, knob 109 wide: m = 6, W = 97
    const double e70 = 400.0 / 70.0;     // scale 1.25, knob 80 wide: m = 5, W = 70

    struct Case
    {
        double value; int mode; float scale; int width;
        double markerStart, markerEnd;
        // When arc is false the two angles after it are fillers and are not compared.
        bool arc; double arcFrom, arcTo;
    };

    // The marker's middle is 280 × value - 140 degrees, so 0.75 gives 70 and 0.3 gives -56. At an
    // end of the sweep the half beyond the limit is cut off, which leaves 140 - e101 to 140 for a
    // value of 1. The value arc stops at the marker's nearer edge, so it vanishes when the marker
    // sits on the arc's origin. An unknown mode such as 7 keeps the marker but has no arc, and a
    // NaN value counts as 0.
    const Case cases[] = {
        { 0.0,  arcFromMinimum, 1.0f,  109, -140.0, -140.0 + e101,        false, 0, 0 },
        { 1.0,  arcFromMinimum, 1.0f,  109, 140.0 - e101, 140.0,          true, -140.0, 140.0 - e101 },
        { 0.5,  arcFromCentre,  1.0f,  109, -e101, e101,                  false, 0, 0 },
        { 0.75, arcFromCentre,  1.0f,  109, 70.0 - e101, 70.0 + e101,     true, 0.0, 70.0 - e101 },
        { 0.25, arcFromCentre,  1.0f,  109, -70.0 - e101, -70.0 + e101,   true, 0.0, -70.0 + e101 },
        { 0.25, arcFromMaximum, 1.0f,  109, -70.0 - e101, -70.0 + e101,   true, 140.0, -70.0 + e101 },
        { 0.3,  7,              1.0f,  109, -56.0 - e101, -56.0 + e101,   false, 0, 0 },
        { 0.3,  arcFromMinimum, 1.5f,  109, -56.0 - e97, -56.0 + e97,     true, -140.0, -56.0 - e97 },
        { 0.6,  arcFromMinimum, 1.25f, 80,  28.0 - e70, 28.0 + e70,       true, -140.0, 28.0 - e70 },
        // Values outside 0..1 are held at the ends of the sweep.
        { 2.0,  arcFromMinimum, 1.0f,  109, 140.0 - e101, 140.0,          true, -140.0, 140.0 - e101 },
        { -0.5, arcFromMinimum, 1.0f,  109, -140.0, -140.0 + e101,        false, 0, 0 },
        { 3.0,  arcFromCentre,  1.0f,  109, 140.0 - e101, 140.0,          true, 0.0, 140.0 - e101 },
        { notANumber, arcFromMinimum, 1.0f,  109, -140.0, -140.0 + e101,        false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto g = computeRotaryKnobGeometry (0, 0, c.width, c.width, c.value, c.mode, c.scale);
        const auto where = ::testing::Message() << "value " << c.value << " mode " << c.mode << " scale " << c.scale;

        // Stops the test here if the knob is not drawable, since the angles below are meant for a
        // knob that is.
        ASSERT_TRUE (g.drawable) << where;
        EXPECT_NEAR (degrees (g.markerStart), c.markerStart, 1.0e-4) << where;
        EXPECT_NEAR (degrees (g.markerEnd), c.markerEnd, 1.0e-4) << where;
        EXPECT_EQ (g.hasValueArc, c.arc) << where;

        if (c.arc)
        {
            EXPECT_NEAR (degrees (g.valueArcFrom), c.arcFrom, 1.0e-4) << where;
            EXPECT_NEAR (degrees (g.valueArcTo), c.arcTo, 1.0e-4) << where;
        }
    }
}

TEST (RotaryKnobGeometry, AreasAndRingProportions)
{
    // The origin is not zero and the height differs from the width, so a mixed-up axis shows. The
    // 4-pixel margin turns 109 x 90 at (10, 20) into 101 x 82 at (14, 24).
    const auto g = computeRotaryKnobGeometry (10, 20, 109, 90, 0.5, arcFromMinimum, 1.0f);

    EXPECT_EQ (g.knobArea, juce::Rectangle<int> (14, 24, 101, 82));
    // k = 100 / 109, k2 = 0.64 k: the glows sit int (0.1 k2 W) = 5 pixels inside.
    EXPECT_EQ (g.glowArea, juce::Rectangle<int> (19, 29, 91, 72));
    EXPECT_NEAR (g.trackInnerProportion, 1.0 - 0.07 * 100.0 / 109.0, 1.0e-6);
    EXPECT_NEAR (g.glowInnerProportion, 1.0 - 0.05 * 100.0 / 109.0, 1.0e-6);

    const auto big = computeRotaryKnobGeometry (0, 0, 200, 200, 0.5, arcFromMinimum, 1.5f);
    EXPECT_EQ (big.knobArea, juce::Rectangle<int> (6, 6, 188, 188));
    // 100 × scale / width = 100 × 1.5 / 200 = 0.75, taken from the full width of 200 and not from
    // the 188 left inside the margins.
    EXPECT_NEAR (big.sizeFactor, 0.75, 1.0e-6);
}

TEST (RotaryKnobGeometry, KnobsWithoutWidthHaveNothingToDraw)
{
    EXPECT_FALSE (computeRotaryKnobGeometry (0, 0, 0, 50, 0.5, arcFromMinimum, 1.0f).drawable);
    EXPECT_FALSE (computeRotaryKnobGeometry (0, 0, -20, 50, 0.5, arcFromMinimum, 1.0f).drawable);
    // Two margins of 4 use up all 8 pixels; the 9-pixel knob below keeps one pixel and is
    // drawable.
    EXPECT_FALSE (computeRotaryKnobGeometry (0, 0, 8, 50, 0.5, arcFromMinimum, 1.0f).drawable);   // all margin
    EXPECT_TRUE (computeRotaryKnobGeometry (0, 0, 9, 50, 0.5, arcFromMinimum, 1.0f).drawable);
}

TEST (RotaryKnobGeometry, NameBaselineOffsetFromTheCentre)
{
    struct Case { float scale; bool lineBreak; int offset; };
    // The offsets are not proportional to the scale: -6 × 1.5 would be -9, but -15 is expected.
    // Each scale therefore needs its own row, with and without a line break.
    const Case cases[] = {
        { 1.0f, false, -6 },  { 1.25f, false, -10 }, { 1.5f, false, -15 },
        { 1.0f, true, -30 },  { 1.25f, true, -48 },  { 1.5f, true, -69 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (rotaryKnobNameBaselineOffset (c.scale, c.lineBreak), c.offset) << c.scale << " " << c.lineBreak;
}

TEST (RotaryPointer, AngleAndHalfWidth)
{
    // The pointer has a narrower sweep than the ring, 264 × position - 132 degrees, and a position
    // above 1 is held at 132.
    EXPECT_NEAR (degrees (rotaryPointerAngle (0.0f)), -132.0, 1.0e-4);
    EXPECT_NEAR (degrees (rotaryPointerAngle (0.5f)), 0.0, 1.0e-4);
    EXPECT_NEAR (degrees (rotaryPointerAngle (1.0f)), 132.0, 1.0e-4);
    EXPECT_NEAR (degrees (rotaryPointerAngle (1.5f)), 132.0, 1.0e-4);

    EXPECT_NEAR (rotaryPointerHalfWidth (30.0f), 0.048 * 1.2 / 0.864, 1.0e-6);   // a 60-pixel knob
    EXPECT_FLOAT_EQ (rotaryPointerHalfWidth (100.0f), 0.048f);                   // a 200-pixel knob
    // A radius of 0 gives the same half-width as a radius of 100, so an empty knob still yields a
    // finite number.
    EXPECT_FLOAT_EQ (rotaryPointerHalfWidth (0.0f), 0.048f);
}

TEST (RotaryPointer, DrawsShadowThenNeedleAtTheValue)
{
    RecordingRenderer renderer (60, 60);
    juce::Graphics g (renderer);
    drawRotaryPointer (g, 60, 60, 0.0f, 2.0f);

    const auto fills = renderer.pathFills();
    // Must be an ASSERT, because the lines below index both fills.
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0].colour(), juce::Colour (0x25000000));
    EXPECT_EQ (fills[1].colour(), juce::Colours::white);

    const juce::Point<float> centre (30.0f, 30.0f);
    // Radius 28 lies between the needle's inner end, 0.866 × 30 = 26, and the knob's edge at 30.
    const auto onNeedle = pointAt (centre, -132.0, 28.0f);
    EXPECT_TRUE (fills[1].covers (onNeedle));
    EXPECT_FALSE (fills[1].covers (pointAt (centre, -120.0, 28.0f)));
    EXPECT_FALSE (fills[1].covers (pointAt (centre, -132.0, 20.0f)));   // inside 0.866 r
    // The last argument of 2 moves the shadow down by 2 pixels, so the needle's own probe point is
    // shifted by the same amount.
    EXPECT_TRUE (fills[0].covers (onNeedle.translated (0.0f, 2.0f)));

    // A wide area puts the square in the middle.
    RecordingRenderer wide (100, 60);
    juce::Graphics gw (wide);
    drawRotaryPointer (gw, 100, 60, 0.5f, 0.0f);
    // The 60-pixel square is centred at (50, 30) and 0.5 points straight up, so (50, 2) is again
    // at radius 28.
    EXPECT_TRUE (wide.pathFills().back().covers ({ 50.0f, 2.0f }));
}

namespace
{
    // Holds one slider and one look for the painting tests. The slider gets a different colour for
    // each part of the knob, so a recorded fill can be traced back to what it paints.
    class KnobPaintTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            slider.setLookAndFeel (&look);
            slider.setRange (0.0, 1.0);
            slider.setName ("Freq");
            slider.setColour (juce::Slider::trackColourId, trackColour);
            slider.setColour (juce::Slider::rotarySliderOutlineColourId, outlineColour);
            slider.setColour (juce::Slider::rotarySliderFillColourId, fillColour);
            slider.setColour (juce::Slider::thumbColourId, nameColour);
        }

        void TearDown() override
        {
            // The slider has to let go of the look before the look is destroyed. The shared fonts
            // are released afterwards, so that one test's instance does not carry over to the
            // next.
            slider.setLookAndFeel (nullptr);
            SharedFonts::releaseInstance();
        }

        // Paints the knob at the given value and returns the recording by value, so it outlives
        // the local renderer. The position and angle arguments are all 0, which means the drawn
        // value has to come from the slider itself. Callers name the result renderer, but it is a
        // Recording.
        Recording paint (LookAndFeelCustom& lookToUse, int size, double value)
        {
            slider.setValue (value, juce::dontSendNotification);
            RecordingRenderer renderer (size, size);
            juce::Graphics g (renderer);
            lookToUse.drawRotarySlider (g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, slider);
            return renderer.recording;
        }

        static std::vector<Recording::Event> fillsIn (const Recording& r, juce::Colour colour)
        {
            // Keeps solid path fills of exactly this colour; gradients and text are left out.
            return r.select ([colour] (const Recording::Event& e)
                             { return e.kind == Recording::Kind::path && e.fill.isColour() && e.fill.colour == colour; });
        }

        // Declared before the slider, which holds a reference to it.
        LookAndFeelCustom look;
        juce::Slider slider { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
    };
}

TEST_F (KnobPaintTest, TrackArcAndMarkerSitWhereTheValueSays)
{
    constexpr int size = 109;

    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        for (double value : { 0.0, 0.3, 1.0 })
        {
            // Must be set before paint, and must match the scale given to the geometry below.
            look.scale = scale;
            const auto renderer = paint (look, size, value);
            const auto geometry = computeRotaryKnobGeometry (0, 0, size, size, value, arcFromMinimum, scale);
            const auto where = ::testing::Message() << "scale " << scale << " value " << value;

            const auto knob = geometry.knobArea.toFloat();
            const auto centre = knob.getCentre();
            const auto outer = knob.getWidth() * 0.5f;
            const auto inner = outer * geometry.trackInnerProportion;
            // Halfway through the ring's thickness. At scale 1 the outer radius is 50.5 and the
            // inner one about 47.3, so probes sit near 48.9, well away from the edges.
            const auto middle = (outer + inner) * 0.5f;

            // The track: 280 degrees of ring, open at the bottom.
            const auto track = fillsIn (renderer, trackColour);
            ASSERT_EQ (track.size(), 1u) << where;
            for (double angle : { -138.0, -90.0, 0.0, 90.0, 138.0 })
                EXPECT_TRUE (track[0].covers (pointAt (centre, angle, middle))) << where << " at " << angle;
            EXPECT_FALSE (track[0].covers (pointAt (centre, 180.0, middle))) << where;
            EXPECT_FALSE (track[0].covers (pointAt (centre, 0.0, inner - 1.5f))) << where;
            EXPECT_FALSE (track[0].covers (pointAt (centre, 0.0, outer + 1.5f))) << where;

            // The marker, centred on the value's angle.
            const auto valueAngle = juce::jlimit (-140.0 + 1.0, 140.0 - 1.0, 280.0 * value - 140.0);
            const auto marker = fillsIn (renderer, fillColour);
            ASSERT_EQ (marker.size(), 1u) << where;
            EXPECT_TRUE (marker[0].covers (pointAt (centre, valueAngle, middle))) << where;
            // 12 degrees clears the widest marker here, whose half-width at scale 1.5 is 480 / 97
            // = 4.9 degrees.
            EXPECT_FALSE (marker[0].covers (pointAt (centre, valueAngle + 12.0, middle))) << where;
            EXPECT_FALSE (marker[0].covers (pointAt (centre, valueAngle - 12.0, middle))) << where;

            // The value arc from the minimum to the marker.
            const auto arc = fillsIn (renderer, outlineColour);
            // A value of 0 has no arc, so no fill of that colour may appear at all.
            ASSERT_EQ (arc.size(), geometry.hasValueArc ? 1u : 0u) << where;
            if (geometry.hasValueArc)
            {
                EXPECT_TRUE (arc[0].covers (pointAt (centre, -135.0, middle))) << where;
                EXPECT_TRUE (arc[0].covers (pointAt (centre, degrees (geometry.markerStart) - 2.0, middle))) << where;
                EXPECT_FALSE (arc[0].covers (pointAt (centre, degrees (geometry.markerStart) + 4.0, middle))) << where;
            }

            // Track, arc, then marker.
            const auto indexOf = [&renderer] (juce::Colour colour)
            {
                for (size_t i = 0; i < renderer.events.size(); ++i)
                    if (renderer.events[i].fill.isColour() && renderer.events[i].fill.colour == colour)
                        return (int) i;
                // The fill counts asserted above guarantee that the colours compared below are
                // present, so -1 cannot pass for an early position.
                return -1;
            };
            EXPECT_LT (indexOf (trackColour), indexOf (fillColour)) << where;
            if (geometry.hasValueArc)
            {
                EXPECT_LT (indexOf (outlineColour), indexOf (fillColour)) << where;
            }

            // The name in Bold at 17 × scale, centred, its baseline above the centre.
            const auto glyphs = renderer.glyphs();
            EXPECT_EQ (renderer.glyphText(), "Freq") << where;
            ASSERT_FALSE (glyphs.empty());
            EXPECT_EQ (glyphs.front().font.getTypefacePtr(), SharedFonts::getTypeface (SharedFonts::bold)) << where;
            EXPECT_FLOAT_EQ (glyphs.front().font.getHeight(), 17.0f * scale) << where;
            EXPECT_EQ (glyphs.front().colour(), nameColour) << where;
            // At scale 1 the area starts at y = 4 and is 101 high, so the integer centre is 4 + 50
            // = 54 and the baseline 54 - 6 = 48.
            EXPECT_FLOAT_EQ (glyphs.front().position.y,
                             (float) (geometry.knobArea.getY() + geometry.knobArea.getHeight() / 2
                                      + rotaryKnobNameBaselineOffset (scale, false))) << where;
            const auto textWidth = glyphs.front().font.getStringWidthFloat ("Freq");
            EXPECT_NEAR (glyphs.front().position.x + textWidth * 0.5f,
                         (float) (geometry.knobArea.getX() + geometry.knobArea.getWidth() / 2), 1.0f) << where;
        }
    }
}

TEST_F (KnobPaintTest, ValuesOutsideTheRangeAreHeldAtTheEnds)
{
    // The wider range lets the slider hold 2.0; with 0 to 1 the slider would clamp it before the
    // painting code saw it. The knob treats the raw value as the position, so 2.0 is drawn like
    // 1.0.
    slider.setRange (0.0, 4.0);
    const auto renderer = paint (look, 109, 2.0);
    const auto geometry = computeRotaryKnobGeometry (0, 0, 109, 109, 1.0, arcFromMinimum, 1.0f);
    const auto centre = geometry.knobArea.toFloat().getCentre();
    const auto middle = geometry.knobArea.getWidth() * 0.5f * (1.0f + geometry.trackInnerProportion) * 0.5f;

    const auto marker = fillsIn (renderer, fillColour);
    ASSERT_EQ (marker.size(), 1u);
    EXPECT_TRUE (marker[0].covers (pointAt (centre, 139.0, middle)));

    // The arc runs forwards from the minimum; a reversed arc would cover the bottom.
    const auto arc = fillsIn (renderer, outlineColour);
    ASSERT_EQ (arc.size(), 1u);
    EXPECT_TRUE (arc[0].covers (pointAt (centre, 0.0, middle)));
    EXPECT_FALSE (arc[0].covers (pointAt (centre, 180.0, middle)));
}

TEST_F (KnobPaintTest, ZeroSizedKnobsDrawNothing)
{
    for (int size : { 0, 8 })
    {
        slider.setValue (0.5, juce::dontSendNotification);
        // The canvas has a fixed size, unlike in paint, so the knob of size 0 still has a surface
        // it could wrongly draw on.
        RecordingRenderer renderer (10, 10);
        juce::Graphics g (renderer);
        look.drawRotarySlider (g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, slider);
        EXPECT_TRUE (renderer.events.empty()) << size;
    }
}

TEST_F (KnobPaintTest, CentreArcLookStartsItsArcAtTwelveOClock)
{
    // Local to this test, so it is gone before TearDown runs; the slider must be handed back to
    // the fixture's look at the end.
    LookAndFeelGRSlider centreLook;
    slider.setLookAndFeel (&centreLook);

    // At 0.5 the marker covers the arc's origin, so there is nothing left to draw.
    EXPECT_TRUE (fillsIn (paint (centreLook, 109, 0.5), outlineColour).empty());

    const auto renderer = paint (centreLook, 109, 0.75);
    const auto geometry = computeRotaryKnobGeometry (0, 0, 109, 109, 0.75, arcFromCentre, 1.0f);
    const auto centre = geometry.knobArea.toFloat().getCentre();
    const auto middle = geometry.knobArea.getWidth() * 0.5f * (1.0f + geometry.trackInnerProportion) * 0.5f;

    const auto arc = fillsIn (renderer, outlineColour);
    ASSERT_EQ (arc.size(), 1u);
    // The arc runs from 0 to 70 - 3.17 = 66.8 degrees, which puts 2 and 60 inside it and -3
    // outside.
    EXPECT_TRUE (arc[0].covers (pointAt (centre, 2.0, middle)));
    EXPECT_TRUE (arc[0].covers (pointAt (centre, 60.0, middle)));
    EXPECT_FALSE (arc[0].covers (pointAt (centre, -3.0, middle)));

    slider.setLookAndFeel (&look);
}
