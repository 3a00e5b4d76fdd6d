// The magnitude plot's CPU side, without a GL context: texel packing, curve bounds, grid and
// marker geometry, fades, the geometry hand-over, shader sources and the layer styles.

#include "calderwisp/editor/MagnitudeLayerStyles.h"
#include "calderwisp/editor/MagnitudePlot.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    using Segment = OpenGLPlot::Segment;

    // Exact comparison works here because both ends of a straight line carry the same value. A
    // segment whose two ends coincide counts as vertical, and isHorizontal rejects it, so no
    // segment is sorted into both groups.
    bool isVertical (const Segment& s)   { return s.x1 == s.x2; }
    bool isHorizontal (const Segment& s) { return s.y1 == s.y2 && s.x1 != s.x2; }

    /** Three layers with the product's mapping, attached to a plot of the given size. */
    struct PlotFixture
    {
        // The plot receives the addresses of this object's own layers, so a fixture must stay
        // where it was built: a copied or moved one would hold a plot that points into the old
        // object.
        PlotFixture (int width, int height)
        {
            for (auto& layer : layers)
            {
                layer.setBufferedToImage (false);
                // The level range spans 170 units, from -160 to 10. With a height of 170 a unit is
                // one pixel, and with 510 it is three, which keeps the expected positions whole
                // numbers.
                layer.setRange (-160.0f, 10.0f, 8000.0f, 198000.0f);
                layer.setCentred (false);
                layer.setInverted (true);
                layer.setValueOffset (-10.0f);
                layer.slopeMode = 4;
                plot.addLayer (&layer);
            }

            plot.setLayerArea ({ 0, 0, width, height });
            plot.setBounds (0, 0, width, height);
        }

        // Gives a layer the same level from 10 Hz to 1 MHz. The points lie well outside the 8 to
        // 198 kHz range on show, so the pixel columns in use get that level with no edge effects.
        // Tests that need packed rows call this twice, because the first call after attaching does
        // not reach the texture.
        void setFlat (int layer, double level)
        {
            const double frequencies[] = { 10.0, 1000.0, 1.0e6 };
            const double values[] = { level, level, level };
            layers[(size_t) layer].setData (frequencies, values, 3);
        }

        // Declared before the plot on purpose: members are destroyed in reverse order, so the plot
        // goes first and its layer pointers stay valid for as long as it lives.
        std::array<PlotLayer, 3> layers;
        MagnitudePlot plot;
    };

    // Returns alpha in the top 8 bits and the packed position in the lower 24. A written texel
    // therefore reads 0xff followed by its code, while an untouched one reads 0.
    juce::uint32 texelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getARGB();
    }
}

//==============================================================================
TEST (MagnitudePlotTexel, PixelPositionsPackIntoTwentyFourBitFixedPoint)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The code is (value + 200) * 512, held between 0 and 0x800000. So 0 gives 200 * 512 = 102400
    // = 0x019000, and 123.456 gives 323.456 * 512 = 165609.47, stored as 165609 = 0x0286E9. The
    // top is reached at 16184, since 16384 * 512 = 0x800000.
    const struct { float value; juce::uint32 expected; } cases[] =
    {
        { 0.0f,       0x019000 },
        { -200.0f,    0 },
        { -250.0f,    0 },
        { 123.456f,   0x0286E9 },
        { 16184.0f,   0x800000 },
        { 20000.0f,   0x800000 },
        { 1.0f / 512, 0x019001 },
        { inf,        0x800000 },
        { -inf,       0 },
        { std::numeric_limits<float>::quiet_NaN(), 0x800000 },   // a NaN lies below the plot: nothing is drawn or filled
    };

    for (const auto& c : cases)
        EXPECT_EQ (MagnitudePlot::encodeTexel (c.value), c.expected) << c.value;
}

// Decoding is e / 512 - 200, the reverse of the packing. Steps of 1/512 are the finest the code
// can hold, so these values must return with no rounding at all. The last one packs to 0x7fffff,
// one step under the upper limit.
TEST (MagnitudePlotTexel, MultiplesOfAFiveHundredTwelfthDecodeExactly)
{
    for (const float v : { -200.0f, -12.5f, 0.001953125f, 255.998046875f, 16183.998046875f })
    {
        const auto e = MagnitudePlot::encodeTexel (v);
        EXPECT_EQ ((double) e / 512.0 - 200.0, (double) v) << v;
    }
}

TEST (MagnitudePlotTexel, LayerRowsHoldTheirPixelValuesOnceValuesAreReady)
{
    PlotFixture f (200, 170);   // one pixel per level unit: level v lies at y = 10 - v

    // The first generation after attaching notifies before the layer is ready: not packed yet.
    f.setFlat (1, -40.0);
    // A ready layer and an empty row together pin down the order: the plot was notified while the
    // flag was still false, and nothing repeats the packing afterwards until new data arrives.
    ASSERT_TRUE (f.layers[1].valuesReady);
    EXPECT_EQ (texelAt (f.plot.getDataImageCopy(), 0, 1), 0x00000000u);

    f.setFlat (1, -40.0);
    f.setFlat (2, 5.0);
    f.setFlat (2, 5.0);

    const auto image = f.plot.getDataImageCopy();
    // The image has a fixed size, 1024 columns by 4 rows, whatever the plot measures. The two
    // counts below tell how much of it is in use: one row per attached layer and, at this width,
    // one column per pixel.
    ASSERT_EQ (image.getWidth(), 1024);
    ASSERT_EQ (image.getHeight(), 4);
    EXPECT_EQ (f.plot.getRowsInUse(), 3);
    EXPECT_EQ (f.plot.getValuesPerRow(), 200);

    // First, middle and last column in use. Row 1 expects (50 + 200) * 512 = 128000 under an
    // opaque alpha, because level -40 lies at y = 10 + 40 = 50.
    for (const int x : { 0, 99, 199 })
    {
        EXPECT_EQ (texelAt (image, x, 0), 0x00000000u) << x;                       // no data on layer 0
        EXPECT_EQ (texelAt (image, x, 1), 0xff000000u | ((50 + 200) * 512)) << x;  // y = 50
        EXPECT_EQ (texelAt (image, x, 2), 0xff000000u | ((5 + 200) * 512)) << x;   // y = 5
    }

    // The first column past the 200 values stays clear, so a row is not padded with its last
    // value.
    EXPECT_EQ (texelAt (image, 200, 1), 0x00000000u);
}

TEST (MagnitudePlotTexel, WideLayersFillTheWholeRow)
{
    // At 1500 pixels the layer is wider than the texture, so the row is capped at 1024 values and
    // even the last column must be filled. Level 0 lies at y = 10, hence the code 210 * 512.
    PlotFixture f (1500, 170);
    f.setFlat (0, 0.0);
    f.setFlat (0, 0.0);

    EXPECT_EQ (f.plot.getValuesPerRow(), 1024);
    EXPECT_EQ (texelAt (f.plot.getDataImageCopy(), 1023, 0), 0xff000000u | (210 * 512));
}

//==============================================================================
TEST (MagnitudePlotTexel, OnlyAChangedRowBoundsOrLookAsksForAFrame)
{
    PlotFixture f (680, 510);
    f.setFlat (1, -60.0);
    f.setFlat (1, -60.0);   // the first generation after attaching is not uploaded
    // Taken after the second call, so that the frames asked for while the layer settled do not
    // count towards the first step.
    const int settled = f.plot.getFramesRequestedByLayers();

    // The field asks tells whether the change must raise the request counter. How far it rises
    // does not matter, since one step may ask more than once.
    struct Step { const char* what; std::function<void()> change; bool asks; };
    // The steps build on one another and must keep their order. The thickness step repeats the
    // green so that just the thickness differs, and the two regenerated steps repeat level -61 so
    // that the row stays the same and the request must come from the changed look.
    const Step steps[] = {
        { "the same values",     [&] { f.setFlat (1, -60.0); },                                          false },
        { "a new level",         [&] { f.setFlat (1, -61.0); },                                          true },
        { "the same again",      [&] { f.setFlat (1, -61.0); },                                          false },
        { "a new line colour",   [&] { f.layers[1].setLineStyle (true, juce::Colours::green, 2.0f); },    true },
        { "a new thickness",     [&] { f.layers[1].setLineStyle (true, juce::Colours::green, 3.0f); },    true },
        { "shown, regenerated",  [&] { f.layers[1].shown = true; f.setFlat (1, -61.0); },               true },
        { "dimmed, regenerated", [&] { f.layers[1].setDimmed (true); f.setFlat (1, -61.0); },           true },
        { "a new mask",          [&] { f.layers[1].setMask (1, 2, 3, 4, 5, 6, 7, 8); },                  true },
        { "the other layer",     [&] { f.setFlat (2, -80.0); f.setFlat (2, -80.0); },                   true },
    };

    int before = settled;

    for (const auto& step : steps)
    {
        step.change();
        const int now = f.plot.getFramesRequestedByLayers();
        EXPECT_EQ (now > before, step.asks) << step.what;
        // Moving the mark on after each step keeps an earlier request from making a later silent
        // step look as if it had asked.
        before = now;
    }
}

TEST (MagnitudePlotBounds, CurveBoundsCoverTheCurveAndSkipColumnsBelowThePlot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    std::vector<float> partly (200, 400.0f);
    // Columns 50 to 149 lie at y = 100, inside a plot 300 pixels tall. The columns on both sides
    // lie at 400, below its bottom edge.
    std::fill (partly.begin() + 50, partly.begin() + 150, 100.0f);

    const struct
    {
        const char* name;
        std::vector<float> values;
        int width, height;
        float scale;
        // The numbers stand in the order top, bottom, left, right.
        MagnitudePlot::CurveBounds expected;
    }
    // The margin round the curve is 8 pixels at scale 1 and 17 at scale 2. In the third case 200
    // values share 400 pixels, so a column is 2 wide: column 49, the last one below the plot, is
    // at 98 and gives the left edge 98 - 8 = 90, and column 149 at 298 gives the right edge 306.
    // In the fourth case infinity counts as 16184, hence the bottom at 16201. A value exactly at
    // the height still counts as inside.
    cases[] =
    {
        { "flat",                std::vector<float> (200, 100.0f), 200, 300, 1.0f, { 92, 108, 0, 201 } },
        { "all below the plot",  std::vector<float> (200, 400.0f), 200, 300, 1.0f, { 392, 408, 0, 0 } },
        { "below, inside, below", partly,                          400, 300, 1.0f, { 92, 408, 90, 306 } },
        { "not numbers",         { nan, 50.0f, inf },              300, 300, 2.0f, { 33, 16201, 0, 117 } },
        { "on the bottom edge",  std::vector<float> (100, 300.0f), 100, 300, 1.0f, { 292, 308, 0, 101 } },
        { "no columns",          {},                               200, 300, 1.0f, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MagnitudePlot::computeCurveBounds (c.values, c.width, c.height, c.scale), c.expected) << c.name;
}

// Ties the calculation above to the upload: packing a row also stores the bounds in the layer.
// Level -40 is y = 50, so the pair is 50 - 8 = 42 and 50 + 8 = 58, and the horizontal end is one
// past the width of 200.
TEST (MagnitudePlotBounds, UploadSetsTheLayersCurveBounds)
{
    PlotFixture f (200, 170);
    f.setFlat (0, -40.0);
    f.setFlat (0, -40.0);

    const auto& b = f.layers[0].curveBounds;
    EXPECT_EQ (std::vector<int> (b, b + 4), (std::vector<int> { 42, 58, 0, 201 }));
}

//==============================================================================
TEST (MagnitudePlotGrid, FrequencyLinesEveryTenKilohertzButTwenty)
{
    // Positions follow the logarithm of the frequency and lose their fraction. For 10 kHz with the
    // maximum at 32.4 kHz, ln(10/8) / ln(32.4/8) = 0.1595, times 680 is 108.5, and the line stands
    // at 108.
    const struct { float maxHz; std::vector<float> xs; } cases[] =
    {
        { 32400.0f, { 108.0f, 642.0f } },   // 10 and 30 kHz only: 20 kHz has its dashes instead
        { 30000.0f, { 114.0f, 680.0f } },   // a line exactly at the width is still drawn
    };

    for (const auto& c : cases)
    {
        std::vector<float> xs;

        for (const auto& s : MagnitudePlot::gridSegments (8000.0f, c.maxHz, -160.0f, 10.0f, 680, 510, 1.0f))
        {
            // gridSegments returns both directions in one list, so the level lines are filtered
            // out here and checked in a test of their own.
            if (isVertical (s))
            {
                xs.push_back (s.x1);
                EXPECT_EQ (s.y1, 0.0f);
                // The lines stop at the top of the control strip, which takes the lowest 130
                // pixels at scale 1.
                EXPECT_EQ (s.y2, 510.0f - 130.0f);
            }
        }

        EXPECT_EQ (xs, c.xs) << c.maxHz;
    }
}

TEST (MagnitudePlotGrid, LevelLinesEveryTenDecibelsInsideThePlot)
{
    std::vector<float> ys;

    for (const auto& s : MagnitudePlot::gridSegments (8000.0f, 32400.0f, -160.0f, 10.0f, 680, 510, 1.0f))
    {
        if (isHorizontal (s))
        {
            ys.push_back (s.y1);
            EXPECT_EQ (s.x1, 0.0f);
            EXPECT_EQ (s.x2, 680.0f);
        }
    }

    // 10 dB lies at y = -1 and gets no line; 0 down to -160 do, -160 at H - 1.
    std::vector<float> expected;

    // Three pixels per unit give 3 * (10 - v) - 1: level 0 lies at 29 and -160 at 509. The
    // divisions come out whole, which is why the float vectors can be compared exactly. The order
    // counts too: lines are expected from the highest level down.
    for (int v = 0; v >= -160; v -= 10)
        expected.push_back (510.0f * (10.0f - (float) v) / 170.0f - 1.0f);

    EXPECT_EQ (ys, expected);
    EXPECT_EQ (ys.back(), 509.0f);
}

TEST (MagnitudePlotGrid, MarkerDashesRunDownToTheControlStrip)
{
    // The number of dashes is the strip top divided by the spacing, rounded up: 315 / 6 = 52.5
    // gives 53. A dash that starts above the strip is kept at full length even if it runs past the
    // edge, as at scale 2, where the last short one goes from 248 to 252 with the strip top at
    // 249.
    const struct { int height; float scale; size_t shortDashes, longDashes; } cases[] =
    {
        { 510, 1.0f, 95, 38 },   // strip top at 380: dashes every 4 and every 10 pixels
        { 510, 1.5f, 53, 21 },   // strip top at 315: every 6 and every 15
        { 510, 2.0f, 32, 13 },   // strip top at 249: every 8 and every 20
        { 131, 1.0f, 1, 1 },     // one pixel above the strip: the first dash of each only
        { 130, 1.0f, 0, 0 },     // no room: no markers
        { 100, 1.0f, 0, 0 },
    };

    // frequencyToX returns an optional. Reading it without a check is fine with these constants,
    // since the frequencies are positive and the range is not empty.
    const auto x20k = (float) *MagnitudePlot::frequencyToX (20000.0f, 8000.0f, 198000.0f, 680);
    const auto xNyquist = (float) *MagnitudePlot::frequencyToX (22050.0f, 8000.0f, 198000.0f, 680);

    for (const auto& c : cases)
    {
        const auto segments = MagnitudePlot::markerSegments (8000.0f, 198000.0f, 22050.0f, 680, c.height, c.scale);
        // A wrong total ends the test here, because the loop below tells short from long dashes by
        // their index alone.
        ASSERT_EQ (segments.size(), c.shortDashes + c.longDashes) << c.height << " at " << c.scale;

        for (size_t i = 0; i < segments.size(); ++i)
        {
            const bool isShort = i < c.shortDashes;
            // The short dashes at 20 kHz come first in the list, followed by the long ones at the
            // Nyquist frequency, whose count starts again at 0. With 95 short dashes, index 96 is
            // long dash 1 and starts at y = 10 at scale 1.
            const auto k = (float) (isShort ? i : i - c.shortDashes);
            const auto& s = segments[i];

            EXPECT_EQ (s.x1, isShort ? x20k : xNyquist);
            EXPECT_EQ (s.x2, s.x1);
            EXPECT_EQ (s.y1, k * (isShort ? 4.0f : 10.0f) * c.scale);
            EXPECT_EQ (s.y2 - s.y1, (isShort ? 2.0f : 8.0f) * c.scale);
        }
    }
}

TEST (MagnitudePlotGrid, NoNumbersFromImpossibleRanges)
{
    // The scale is logarithmic, so 0 Hz has no position, and a range whose ends are equal would
    // mean dividing by ln(1) = 0. The empty optional makes callers deal with both cases.
    EXPECT_FALSE (MagnitudePlot::frequencyToX (0.0f, 8000.0f, 198000.0f, 680).has_value());
    EXPECT_FALSE (MagnitudePlot::frequencyToX (1000.0f, 8000.0f, 8000.0f, 680).has_value());
    EXPECT_TRUE (MagnitudePlot::gridSegments (0.0f, -1.0f, 0.0f, 0.0f, 680, 510, 1.0f).empty());

    // A Nyquist frequency not yet known leaves only the 20 kHz dashes.
    EXPECT_EQ (MagnitudePlot::markerSegments (8000.0f, 198000.0f, 0.0f, 680, 510, 1.0f).size(), 95u);
}

//==============================================================================
TEST (MagnitudePlotFade, StepsCoverTheSameShareOfTheDistancePerSecondAtAnyFrameRate)
{
    using AV = MagnitudePlot::AnimatedValue;
    const double frame = 1.0 / 60.0;

    // A step covers a share of the remaining distance, and the distance moved is then limited to
    // 0.2. With the fast rate the share is 0.464159: from 0 to 1 that is above the limit and gives
    // 0.2, while from 0.5 to 0.6 it is a move of 0.0464 and passes unchanged. The limit thus
    // applies to the movement, not to the share.
    const struct { double rate, dt, from, to, expected; } cases[] =
    {
        { MagnitudePlot::curveRate,     0.0,   0.0, 1.0, 0.0 },                 // no time, no movement
        { MagnitudePlot::curveRate,     frame, 0.0, 1.0, 0.0793701 },           // about 0.08 per frame at 60 fps
        { MagnitudePlot::crosshairRate, frame, 0.0, 1.0, 0.1709976 },           // about 0.17
        { MagnitudePlot::fastRate,      frame, 0.0, 1.0, 0.2 },                 // 0.46, limited to the largest step
        { MagnitudePlot::fastRate,      frame, 0.5, 0.6, 0.5464159 },
        { MagnitudePlot::curveRate,     frame, 1.0, 0.4, 1.0 - 0.6 * 0.0793701 },
        { MagnitudePlot::curveRate,     10.0,  0.0, 1.0, 0.2 },                 // a long pause: a full step, not none
        { MagnitudePlot::curveRate,     frame, 0.999995, 1.0, 1.0 },            // within the threshold: snaps
    };

    for (const auto& c : cases)
    {
        AV value (c.rate);
        value.current = c.from;
        value.target = c.to;
        value.step (c.dt);
        EXPECT_NEAR (value.current, c.expected, 1.0e-6) << c.rate << " over " << c.dt << " s from " << c.from;
    }

    // Two frames at 120 fps cover what one frame at 60 fps does.
    AV twice (MagnitudePlot::curveRate), once (MagnitudePlot::curveRate);
    // A half frame leaves the square root of what a full frame leaves: 0.9595 * 0.9595 = 0.9206.
    // This holds as long as no step reaches the 0.2 limit, which is why the test uses the slower
    // curve rate.
    twice.target = once.target = 1.0;
    twice.step (frame / 2);
    twice.step (frame / 2);
    once.step (frame);
    EXPECT_NEAR (twice.current, once.current, 1.0e-12);
}

TEST (MagnitudePlotFade, FastSettingSwitchesAllFourRates)
{
    MagnitudePlot plot;
    plot.setFastAnimations (true);

    // The rates are atomics and are read with load(). Switching back must restore two different
    // speeds, since the crosshair has a rate of its own apart from the curves.
    for (auto* v : { &plot.filterAlpha, &plot.inputAlpha, &plot.outputAlpha, &plot.crosshairAlpha })
        EXPECT_EQ (v->rate.load(), MagnitudePlot::fastRate);

    plot.setFastAnimations (false);
    EXPECT_EQ (plot.filterAlpha.rate.load(), MagnitudePlot::curveRate);
    EXPECT_EQ (plot.outputAlpha.rate.load(), MagnitudePlot::curveRate);
    EXPECT_EQ (plot.crosshairAlpha.rate.load(), MagnitudePlot::crosshairRate);
    EXPECT_FALSE (plot.getFastAnimations());
}

TEST (MagnitudePlotFade, CrosshairAreaEndsAboveTheControlStrip)
{
    // The area ends 10 scaled pixels above the control strip: 380 - 10 = 370 at scale 1 and 249 -
    // 20 = 229 at scale 2. On a plot lower than the strip the height stops at 0 and does not turn
    // negative.
    EXPECT_EQ (MagnitudePlot::crosshairArea (680, 510, 1.0f), juce::Rectangle<int> (0, 0, 680, 370));
    EXPECT_EQ (MagnitudePlot::crosshairArea (680, 510, 2.0f), juce::Rectangle<int> (0, 0, 680, 229));
    EXPECT_EQ (MagnitudePlot::crosshairArea (680, 100, 1.0f), juce::Rectangle<int> (0, 0, 680, 0));
}

//==============================================================================
TEST (MagnitudePlotColour, ColoursGoToLinearLight)
{
    // The channels 0x99, 0xcc and 0xff are 0.6, 0.8 and 1.0 and are raised to the power 2.2. Alpha
    // is not a light level and passes through as 128 / 255.
    const auto accent = MagnitudePlot::linearLight (juce::Colour (0x8099ccff));
    EXPECT_NEAR (accent[0], std::pow (0.6f, 2.2f), 1.0e-6f);
    EXPECT_NEAR (accent[1], std::pow (0.8f, 2.2f), 1.0e-6f);
    EXPECT_EQ (accent[2], 1.0f);
    EXPECT_NEAR (accent[3], 128.0f / 255.0f, 1.0e-6f);

    EXPECT_EQ (MagnitudePlot::dividerColour(), juce::Colour (0xff99ccff).withRotatedHue (0.25f));
}

//==============================================================================
TEST (MagnitudePlotStyles, LayersGetTheirLinesFillsDimmingAndVisibility)
{
    std::array<PlotLayer, 3> layers;
    // With one analyser on and the other off under the same dimming, a single call covers both
    // visibility outcomes.
    MagnitudeLayerStyles::State state;
    state.scale = 2.0f;
    state.dimmed = true;
    state.analyserInShown = true;
    state.analyserOutShown = false;
    MagnitudeLayerStyles::updateLayerStyles (layers[0], layers[1], layers[2], state);

    const auto accent = juce::Colour (0xff99ccff);
    EXPECT_EQ (layers[0].lineColour, accent);
    EXPECT_FLOAT_EQ (layers[0].lineThickness, 2.5f);
    EXPECT_FALSE (layers[0].fillEnabled);

    for (int i : { 1, 2 })
    {
        EXPECT_EQ (layers[(size_t) i].lineColour, accent.withMultipliedSaturation (0.5f));
        EXPECT_FLOAT_EQ (layers[(size_t) i].lineThickness, 1.8f);
        EXPECT_TRUE (layers[(size_t) i].fillEnabled);
        EXPECT_EQ (layers[(size_t) i].fillColour.getAlpha(), 54);
        // Setting alpha to 255 leaves just the colour to compare. The fill must use the same
        // half-saturated accent as the line and differ from it in transparency alone.
        EXPECT_EQ (layers[(size_t) i].fillColour.withAlpha ((juce::uint8) 255), accent.withMultipliedSaturation (0.5f));
    }

    EXPECT_FALSE (layers[0].shown);   // the owner's to set
    layers[0].shown = true;
    EXPECT_FLOAT_EQ (layers[0].getDisplayAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (layers[1].getDisplayAlpha(), 0.4f);
    // Hidden wins over dimmed: the output layer shows at 0, not at the 0.4 of the dimmed layers
    // that are on.
    EXPECT_FLOAT_EQ (layers[2].getDisplayAlpha(), 0.0f);
}

//==============================================================================
TEST (OpenGLPlotGeometry, QuadAndSegmentsArePublishedAsVerticesAndIndices)
{
    OpenGLPlot::GeometryBuffer quad (OpenGLPlot::GeometryBuffer::Kind::quad, nullptr);
    quad.publishQuad();
    auto* q = quad.takePublished();
    ASSERT_NE (q, nullptr);
    EXPECT_EQ (q->vertices, (std::vector<float> { -1, -1, -1, 1, 1, 1, 1, -1 }));
    // Both triangles run counter-clockwise, which OpenGL takes as the front by default. Corners 0
    // and 2 are shared, so four vertices serve six indices.
    EXPECT_EQ (q->indices, (std::vector<juce::uint32> { 0, 2, 1, 0, 3, 2 }));
    EXPECT_EQ (quad.indexCount, 6);

    OpenGLPlot::GeometryBuffer lines (OpenGLPlot::GeometryBuffer::Kind::lineSegments, nullptr);
    lines.publishSegments ({ { 1, 2, 3, 4 }, { 10, 0, 10, 380 } });
    auto* l = lines.takePublished();
    ASSERT_NE (l, nullptr);
    // x moves by half a pixel, to the centre of its column, while y stays as given: { 10, 0, 10,
    // 380 } becomes 10.5, 0 to 10.5, 380.
    EXPECT_EQ (l->vertices, (std::vector<float> { 1.5f, 2, 3.5f, 4, 10.5f, 0, 10.5f, 380 }));
    EXPECT_EQ (l->indices, (std::vector<juce::uint32> { 0, 1, 2, 3 }));
    EXPECT_EQ (lines.indexCount, 4);
    // Taking the geometry does not complete the hand-over. The flag stays set until finishUpload
    // is called.
    EXPECT_TRUE (lines.pending);
}

TEST (OpenGLPlotGeometry, HandOverDeliversOnlyTheNewestGeometry)
{
    OpenGLPlot::GeometryBuffer lines (OpenGLPlot::GeometryBuffer::Kind::lineSegments, nullptr);
    EXPECT_EQ (lines.takePublished(), nullptr);

    lines.publishSegments ({ { 1, 0, 1, 10 } });
    // This replaces the geometry before it, which nobody has taken yet. The 2.5 below is the first
    // x of this second list, 2 plus the half pixel.
    lines.publishSegments ({ { 2, 0, 2, 10 }, { 3, 0, 3, 10 } });

    auto* slot = lines.takePublished();
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->vertices.front(), 2.5f);
    // finishUpload closes the cycle: it clears pending, sets the uploaded mark and empties the
    // slot, so the next take finds nothing until something new is published.
    lines.finishUpload (*slot);
    EXPECT_FALSE (lines.pending);
    EXPECT_TRUE (lines.uploaded);
    EXPECT_TRUE (slot->vertices.empty());
    EXPECT_EQ (lines.takePublished(), nullptr);

    // Same size: the GL buffers stay marked; another size clears the mark until the next upload.
    lines.publishSegments ({ { 4, 0, 4, 10 }, { 5, 0, 5, 10 } });
    EXPECT_TRUE (lines.uploaded);
    lines.publishSegments ({ { 4, 0, 4, 10 } });
    EXPECT_FALSE (lines.uploaded);
    // The count follows the newest geometry as soon as it is published, two indices per segment,
    // without waiting for an upload.
    EXPECT_EQ (lines.indexCount, 2);
}

TEST (OpenGLPlotGeometry, EmptyGeometryIsNeverUploaded)
{
    OpenGLPlot::GeometryBuffer quad (OpenGLPlot::GeometryBuffer::Kind::quad, nullptr);
    quad.publishQuad();
    // The quad is taken but finishUpload is not called, so pending is still set from publishQuad
    // when the last line of this test checks it.
    ASSERT_NE (quad.takePublished(), nullptr);

    // Segments on a quad buffer publish nothing: the count drops to 0, the mark goes, pending stays.
    quad.publishSegments ({ { 1, 2, 3, 4 } });
    EXPECT_EQ (quad.indexCount, 0);
    EXPECT_FALSE (quad.uploaded);
    EXPECT_EQ (quad.takePublished(), nullptr);
    EXPECT_TRUE (quad.pending);
}

TEST (OpenGLPlotGeometry, SegmentCountIsLimited)
{
    OpenGLPlot::GeometryBuffer lines (OpenGLPlot::GeometryBuffer::Kind::lineSegments, nullptr);
    lines.publishSegments (std::vector<Segment> (70000, Segment { 1, 2, 3, 4 }));
    // Segments beyond the limit are dropped and the rest are still published. At two indices per
    // segment, the count stops at twice the limit.
    EXPECT_EQ (lines.indexCount, 2 * OpenGLPlot::maxSegments);
}

//==============================================================================
TEST (OpenGLPlotMask, GridMaskFitsTheWidthAndIgnoresRepeats)
{
    MagnitudePlot plot;
    // The size has to be known before the mask is set, because the side insets are fitted to the
    // width, 100 here.
    plot.setBounds (0, 0, 100, 80);

    // The arguments are the four fades, left, right, top and bottom, followed by the four insets
    // in the same order. Negative fades become 0, and the two side insets of 60, which overlap by
    // 20, come back as 40 each.
    plot.setMask (-5, 10, -1, 20, 60, 60, 3, 4);
    const auto m = plot.getMask();
    EXPECT_EQ (m.left, 40);
    EXPECT_EQ (m.right, 40);
    EXPECT_EQ (m.leftFade, 0);
    EXPECT_EQ (m.rightFade, 10);
    EXPECT_EQ (m.topFade, 0);
    EXPECT_EQ (m.bottomFade, 20);
    EXPECT_EQ (m.top, 3);
    EXPECT_EQ (m.bottom, 4);

    plot.setMask (1, 2, 3, 4, 10, 20, 30, 40);
    plot.setMask (1, 2, 3, 4, 10, 20, 30, 40);
    EXPECT_EQ (plot.getMask().right, 20);
}

TEST (OpenGLPlotMask, GridInsetsShareTheWidthAndNeverTurnNegative)
{
    struct Case { int left, right, expectedLeft, expectedRight; };
    const Case cases[] = {
        { 10, 20, 10, 20 },
        { 60, 60, 40, 40 },     // overlapping edges share the width
        { 200, 200, 0, 0 },     // beyond twice the width: none left, not a negative inset
        { 300, 10, 0, 0 },
        { -5, 10, 0, 10 },
    };

    for (const auto& c : cases)
    {
        MagnitudePlot plot;
        // A new plot for each pair keeps the mask of one case from influencing the next.
        plot.setBounds (0, 0, 100, 80);
        plot.setMask (1, 2, 3, 4, c.left, c.right, 5, 6);
        EXPECT_EQ (plot.getMask().left, c.expectedLeft) << c.left << ", " << c.right;
        EXPECT_EQ (plot.getMask().right, c.expectedRight) << c.left << ", " << c.right;
    }
}

//==============================================================================
TEST (OpenGLPlotShaderSource, StagesSplitAtTheirMarkerLines)
{
    // A stage starts on the line after its marker and ends before the other marker or at the end
    // of the text. Its lines are put together again with a line feed each, so a last line C
    // without one comes back as "C\n". A marker counts anywhere in a line, even inside a comment,
    // and a missing one gives an empty stage.
    const struct { const char* name; const char* text; const char* vertex; const char* fragment; } cases[] =
    {
        { "both stages",        "#vertex___\nA\nB\n#fragment___\nC\n",       "A\nB\n", "C\n\n" },   // the final line feed ends an empty line
        { "text before",        "// header\n#vertex___\nA\n#fragment___\nC", "A\n",    "C\n" },
        { "markers in comments", "// #vertex___ stage\nA\n/* #fragment___ */\nC", "A\n", "C\n" },
        { "fragment first",     "#fragment___\nC\n#vertex___\nA",            "A\n",    "C\n" },
        { "no fragment marker", "#vertex___\nA",                             "A\n",    "" },
        { "empty",              "",                                          "",       "" },
        // A single quote joins lines up to the next one: here the vertex stage loses its
        // last line and the fragment marker with it. The shader texts have none.
        { "apostrophe",         "#vertex___\nA\nit's\n#fragment___\nC'\nD", "A\n",   "D\n" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (OpenGLPlot::splitShaderSource (c.text, OpenGLPlot::vertexMarker), juce::String (c.vertex)) << c.name;
        EXPECT_EQ (OpenGLPlot::splitShaderSource (c.text, OpenGLPlot::fragmentMarker), juce::String (c.fragment)) << c.name;
    }
}

TEST (OpenGLPlotShaderSource, EmbeddedProgramsHaveTwoVersionedStagesAndNoQuotes)
{
    for (const char* name : { MagnitudePlot::lineShaderName, MagnitudePlot::rulerShaderName })
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto text = juce::String::fromUTF8 (data, size);

        // One apostrophe, even in a shader comment, could swallow the following lines and a
        // marker, as the case above shows, so the embedded texts must not contain any.
        EXPECT_FALSE (text.containsChar ('\'')) << name;

        for (const char* marker : { OpenGLPlot::vertexMarker, OpenGLPlot::fragmentMarker })
        {
            const auto stage = OpenGLPlot::splitShaderSource (text, marker);
            // GLSL wants the version directive ahead of all other code, so it has to be the very
            // first line after each marker.
            EXPECT_TRUE (stage.startsWith ("#version 330\n")) << name << " " << marker;
            EXPECT_TRUE (stage.contains ("void main()")) << name << " " << marker;
        }
    }
}
