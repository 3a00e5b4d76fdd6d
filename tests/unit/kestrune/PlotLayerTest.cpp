// Plot layers: the curve table's slopes and maxima, pixel values per column, the value mapping,
// rejected data, listeners, the fade mask and the software drawing.

#include "kestrune/plot/PlotLayer.h"

#include "support/OnScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    /** Records every notification as one letter and the layer's name. */
    struct RecordingListener  : public PlotLayer::Listener
    {
        // The log is held by reference so that several listeners can write to one string, which
        // then shows the order among them. It has to outlive the listener.
        explicit RecordingListener (std::string& logIn, char nameIn) : log (logIn), name (nameIn) {}

        void layerValuesChanged (PlotLayer* layer) override
        {
            log += name;
            log += 'v';
            // Removing itself from inside the callback changes the listener list while the layer
            // is walking through it.
            if (removeOnValues)
                layer->removeListener (this);
        }

        void highlightedAreaChanged (PlotLayer*) override { log += name; log += 'h'; }
        void maskChanged (PlotLayer*) override            { log += name; log += 'm'; }

        std::string& log;
        char name;
        bool removeOnValues = false;
    };

    /** A layer with the product's mapping: value 10 on the top edge, 5 pixels per unit. */
    void useProductMapping (PlotLayer& layer, int width, float minFrequency, float maxFrequency)
    {
        // 600 pixels over the 120 units from -110 to 10 make the 5 pixels per unit that
        // productPixel has built in. A change to the height, the offset or the value range has to
        // be made there too.
        layer.setSize (width, 600);
        layer.setCentred (false);
        layer.setInverted (true);
        layer.setValueOffset (-10.0f);
        layer.setRange (-110.0f, 10.0f, minFrequency, maxFrequency);
        // In this mode turning points get slope 0 and steep slopes are limited, so the curve does
        // not swing past its points and expected maxima can be read off the data.
        layer.slopeMode = 4;
        layer.interpolate = true;
    }

    // Works the mapping out independently of the layer, so that expectations do not lean on the
    // code they check: 10 gives 0 and -110 gives 600.
    float productPixel (double value) { return (float) (-(value - 10.0) * 5.0); }

    struct Curve
    {
        std::vector<double> f, v;
        // Both lists grow together, because setOn takes the count from the frequencies alone.
        void add (double frequency, double value) { f.push_back (frequency); v.push_back (value); }
        void setOn (PlotLayer& layer) const { layer.setData (f.data(), v.data(), (int) f.size()); }
    };
}

TEST (CurveSplineTest, SlopesByModeForKnownPoints)
{
    struct Case { int mode; std::vector<double> y; std::vector<double> expected; };
    // The points are 1 apart, so in the first row the intervals rise by 1, 9 and 1 and the plain
    // averages are 1, 5, 5, 1. In the first interval the slopes 1 and 5 are too steep for a rise
    // of 1 and are scaled by 3 / sqrt (1 + 25) = 0.58835, giving 0.58835 and 2.94174. In the last
    // row the rise of 29 counts as 0, so the inner slopes are (1 + 0) / 2.
    const Case cases[] = {
        { 4, { 0, 1, 10, 11 }, { 0.58835, 2.94174, 2.94174, 0.58835 } }, // monotone: limited per interval
        { 4, { 0, 0, 1, 1 },   { 0, 0, 0, 0 } },                         // a flat step stays flat
        { 4, { 0, 2, 1, 3 },   { 2, 0, 0, 2 } },                         // turning points get 0
        { 0, { 0, 1, 10, 11 }, { 1, 5, 5, 1 } },
        { 2, { 0, 1, 10, 11 }, { 1, 5, 5, 1 } },
        { 3, { 0, 1, 10, 11 }, { 1, 5, 5, 1 } },
        { 5, { 0, 1, 10, 11 }, { 0, 0, 0, 0 } },
        { 7, { 0, 1, 30, 31 }, { 1, 0.5, 0.5, 1 } },                     // the steep side is ignored
    };

    for (const auto& c : cases)
    {
        CurveSpline spline;
        spline.resize (4);
        spline.x = { 0, 1, 2, 3 };
        spline.y = c.y;
        spline.computeSlopes (c.mode);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (spline.slope[i], c.expected[i], 1e-5) << "mode " << c.mode << " point " << i;
    }

    CurveSpline unchanged;
    unchanged.resize (3);
    unchanged.x = { 0, 1, 2 };
    unchanged.y = { 0, 5, 0 };
    // Marker values: a mode that computes nothing has to leave them as they are.
    unchanged.slope = { 7, 8, 9 };
    unchanged.computeSlopes (6);
    EXPECT_EQ (unchanged.slope, (std::vector<double> { 7, 8, 9 }));
}

TEST (CurveSplineTest, MaxInRangeTakesCubicEndsAndTableValuesInside)
{
    CurveSpline spline;
    spline.resize (3);
    spline.x = { 0, 1, 2 };
    spline.y = { 0, 1, 0 };
    // With slopes of 0 each segment follows 3t^2 - 2t^3. The arguments below are a segment to
    // start from, a centre and a half width, so 0.35 and 0.15 mean 0.2 to 0.5, where the curve
    // still rises and the upper end is the maximum.
    spline.slope = { 0, 0, 0 };

    // Smoothstep between the points: 0.5 at the middle, 0.104 at 0.2.
    EXPECT_NEAR (spline.getMaxInRange (0, 0.35, 0.15), 0.5, 1e-6);
    // A half width of 0 shrinks the range to one position: 3 * 0.04 - 2 * 0.008 = 0.104.
    EXPECT_NEAR (spline.getMaxInRange (0, 0.2, 0.0), 0.104, 1e-6);
    // The peak point lies inside: its table value wins over both ends.
    EXPECT_DOUBLE_EQ (spline.getMaxInRange (0, 1.0, 0.1), 1.0);
    // The range 0.9 to 1.1 touches both segments, and starting from the second one gives the same
    // maximum.
    EXPECT_DOUBLE_EQ (spline.getMaxInRange (1, 1.0, 0.1), 1.0);
    // Beyond the table the last segment extrapolates (its cubic at x = 2.5).
    EXPECT_NEAR (spline.getMaxInRange (1, 2.5, 0.0), 1.0 - (3 * 2.25 - 2 * 3.375), 1e-6);
}

TEST (PlotLayerTest, ColumnsShowTheCurveMaximumOverTheirSpan)
{
    // Ten columns of one octave each, 100 Hz to 102400 Hz.
    PlotLayer layer;
    // 102400 is 100 times 2 to the power of 10, so column i stands at 100 * 2^i Hz and positions
    // can be written in octaves.
    useProductMapping (layer, 10, 100.0f, 102400.0f);

    struct Case { const char* name; double slopePerOctave; double spanEnd; };
    // A rising line peaks at the upper end of a column's +-0.4 column span, a falling one at
    // the lower end, a flat one everywhere.
    const Case cases[] = { { "rising", 3.0, 0.4 }, { "falling", -4.5, -0.4 }, { "flat", 0.0, 0.0 } };

    for (const auto& c : cases)
    {
        // Straight in octaves, so also in the logarithm of the frequency. The spline follows such
        // a line exactly, which leaves the span of a column as the one thing that shifts the
        // result.
        const auto line = [&c] (double octavesAbove100) { return -40.0 + c.slopePerOctave * octavesAbove100; };
        Curve curve;
        // The data runs two octaves past both edges so that the first and last columns have their
        // full span covered. The step of 0.25 is exact in binary, so the loop does reach 12.
        for (double o = -2.0; o <= 12.0; o += 0.25)
            curve.add (100.0 * std::pow (2.0, o), line (o));
        curve.setOn (layer);

        // Has to stop the test, as the loop below indexes ten columns.
        ASSERT_EQ (layer.pixelValues.size(), 10u);
        // For the rising line column 0 expects the value at 0.4 octaves, -40 + 3 * 0.4 = -38.8,
        // which is pixel 244. The falling line takes the lower end: -40 + 4.5 * 0.4 = -38.2, pixel
        // 241.
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR (layer.pixelValues[(size_t) i], productPixel (line (i + c.spanEnd)), 1e-3) << c.name << " column " << i;
    }
}

TEST (PlotLayerTest, NarrowPeakBetweenColumnCentresShows)
{
    PlotLayer layer;
    useProductMapping (layer, 10, 100.0f, 102400.0f);

    Curve curve;
    for (double o = -2.0; o <= 12.0; o += 1.0)
    {
        // An exact comparison works because the loop counts in whole steps, which a double holds
        // exactly.
        if (o == 5.0)
        {
            curve.add (100.0 * std::pow (2.0, 5.0), -60.0);
            curve.add (100.0 * std::pow (2.0, 5.25), -60.0);
            curve.add (100.0 * std::pow (2.0, 5.3), 0.0); // 0.3 column right of column 5's centre
            curve.add (100.0 * std::pow (2.0, 5.35), -60.0);
            continue;
        }
        curve.add (100.0 * std::pow (2.0, o), -60.0);
    }
    curve.setOn (layer);

    EXPECT_NEAR (layer.pixelValues[5], productPixel (0.0), 1e-3);
    // The spans of the neighbours end at 4.4 and begin at 5.6, so the peak between 5.25 and 5.35
    // belongs to column 5 alone.
    EXPECT_NEAR (layer.pixelValues[4], productPixel (-60.0), 1e-3);
    EXPECT_NEAR (layer.pixelValues[6], productPixel (-60.0), 1e-3);
}

TEST (PlotLayerTest, ColumnsBeyondTheLastPointShowMinValueAndNearestModePicksPoints)
{
    PlotLayer layer;
    useProductMapping (layer, 10, 100.0f, 102400.0f);

    Curve curve; // ends at 800 Hz, column 3
    curve.add (100.0, -20.0);
    curve.add (350.0, -30.0);
    curve.add (800.0, -50.0);
    curve.setOn (layer);

    // Column 4 begins its span at 3.6 octaves, already past the last point at 3. With
    // interpolation such columns drop to the bottom of the value range, pixel 600.
    for (int i = 4; i < 10; ++i)
        EXPECT_FLOAT_EQ (layer.pixelValues[(size_t) i], productPixel (-110.0)) << i;

    layer.interpolate = false;
    // interpolate is a plain field, so the pixel values change only when they are generated again.
    layer.refresh (false);
    // Nearness is measured on the logarithmic scale. Column 1 is at 200 Hz, 1 octave from 100 but
    // 0.81 from 350, so it takes -30, although 100 is nearer in hertz. Columns past the data
    // repeat the last point here instead of dropping to the minimum.
    const double expected[] = { -20, -30, -30, -50, -50, -50, -50, -50, -50, -50 };
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (layer.pixelValues[(size_t) i], productPixel (expected[i])) << i;
}

TEST (PlotLayerTest, ValueMapping)
{
    struct Case { bool centred, inverted; float offset, value, height, expected; };
    // The rows fit (value + offset) * height / 120, with the sign turned when inverted and half
    // the height taken off when centred. The last one is (1 + 5) * 120 / 120 = 6, the third 0 -
    // 300.
    const Case cases[] = {
        { false, true, -10.0f, 10.0f, 600.0f, 0.0f },     // the product's top edge
        { false, true, -10.0f, -110.0f, 600.0f, 600.0f }, // and bottom edge
        { true, true, 0.0f, 0.0f, 600.0f, -300.0f },
        { true, false, 0.0f, 60.0f, 600.0f, 0.0f },
        { false, false, 5.0f, 1.0f, 120.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        PlotLayer layer;
        // The span of the values, 120 units, sets the scale, so the range has to be set before
        // anything is mapped.
        layer.setRange (-110.0f, 10.0f, 20.0f, 20000.0f);
        layer.setCentred (c.centred);
        layer.setInverted (c.inverted);
        layer.setValueOffset (c.offset);
        EXPECT_FLOAT_EQ (layer.valueToPixel (c.value, c.height), c.expected) << c.value;
    }
}

TEST (PlotLayerTest, DisplayAlpha)
{
    PlotLayer layer;
    EXPECT_FLOAT_EQ (layer.getDisplayAlpha(), 0.0f);
    layer.setDimmed (true);
    // Being hidden outweighs dimming: the 0.4 counts once the layer is shown.
    EXPECT_FLOAT_EQ (layer.getDisplayAlpha(), 0.0f);
    layer.shown = true;
    EXPECT_FLOAT_EQ (layer.getDisplayAlpha(), 0.4f);
    layer.setDimmed (false);
    EXPECT_FLOAT_EQ (layer.getDisplayAlpha(), 1.0f);
}

TEST (PlotLayerTest, RejectedDataLeavesTheLayerUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; std::vector<double> f, v; };
    const Case cases[] = {
        { "one point", { 1000 }, { 0 } },
        { "NaN value", { 500, 1000, 2000 }, { 0, nan, 0 } },
        { "value 200000", { 500, 1000, 2000 }, { 0, 200000, 0 } },
        { "value -200000", { 500, 1000, 2000 }, { 0, -200000, 0 } },
        { "frequency 1e7", { 500, 1000, 1e7 }, { 0, 0, 0 } },
        { "NaN frequency", { 500, nan, 2000 }, { 0, 0, 0 } },
        { "zero frequency", { 0, 1000, 2000 }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        PlotLayer layer;
        useProductMapping (layer, 50, 100.0f, 10000.0f);
        // With this flag set the listeners are called inside setData. Otherwise the notifications
        // are posted, and a log read at once would be empty whatever happened.
        layer.drawnByPlot = true;
        std::string log;
        RecordingListener listener (log, 'a');
        layer.addListener (&listener);

        const std::vector<double> f { 100, 1000, 10000, 20000 }, v { -20, -30, -40, -50 };
        layer.setData (f.data(), v.data(), 4);
        // Copies of the pixels and of the whole curve, taken after accepted data and before the
        // rejected data, to compare against.
        const auto pixels = layer.pixelValues;
        const auto spline = layer.curve;
        log.clear();

        layer.setData (c.f.data(), c.v.data(), (int) c.f.size());

        EXPECT_EQ (layer.pixelValues, pixels) << c.name;
        EXPECT_EQ (layer.curve.x, spline.x) << c.name;
        EXPECT_EQ (layer.curve.y, spline.y) << c.name;
        EXPECT_EQ (layer.rawFrequencies, f) << c.name;
        // Refused data is not announced either, so listeners do not redraw for it.
        EXPECT_EQ (log, "") << c.name;
    }

    PlotLayer fresh;
    const double f[] = { 500, 1000 }, v[] = { 0, nan };
    // A layer that has had no accepted data still reports that it has none after a refusal.
    fresh.setData (f, v, 2);
    EXPECT_TRUE (fresh.noData);

    // Just inside the limit: 200000 is refused in the table above, 199999.9 is taken.
    const double big[] = { 0, 199999.9 };
    fresh.setData (f, big, 2);
    EXPECT_FALSE (fresh.noData);
}

TEST (PlotLayerTest, IdenticalDataRegeneratesWithoutNewSlopes)
{
    PlotLayer layer;
    useProductMapping (layer, 40, 100.0f, 10000.0f);
    layer.drawnByPlot = true;
    std::string log;
    RecordingListener listener (log, 'a');
    layer.addListener (&listener);

    const double f[] = { 100, 1000, 10000, 20000 }, v[] = { -20, -30, -40, -50 };
    layer.setData (f, v, 4);
    layer.curve.slope.assign (4, 0.0); // a marker a recomputation would overwrite
    layer.setData (f, v, 4);

    EXPECT_EQ (layer.curve.slope, std::vector<double> (4, 0.0));
    // The second call skips the slopes but still generates the pixel values and tells the
    // listener.
    EXPECT_EQ (log, "avav");
    EXPECT_TRUE (layer.valuesReady);
}

TEST (PlotLayerTest, ColumnCountFollowsWidthAndPlotCap)
{
    struct Case { int width; bool byPlot; int columns; };
    // The limit of 1024 columns holds for layers drawn by the plot; other layers get one column
    // per pixel at any width.
    const Case cases[] = { { 1500, true, 1024 }, { 1500, false, 1500 }, { 800, true, 800 }, { 0, true, 0 } };

    for (const auto& c : cases)
    {
        PlotLayer layer;
        useProductMapping (layer, c.width, 100.0f, 10000.0f);
        layer.drawnByPlot = c.byPlot;
        std::string log;
        RecordingListener listener (log, 'a');
        layer.addListener (&listener);

        const double f[] = { 100, 10000 }, v[] = { -20, -30 };
        layer.setData (f, v, 2);
        // The row not drawn by the plot posts its notification, so the queue has to run before the
        // log is read.
        testsupport::dispatchPendingMessages();

        EXPECT_EQ (layer.pixelValues.size(), (size_t) c.columns) << c.width;
        // The previous values have to keep the same size as the current ones, or the two could not
        // be compared column by column.
        EXPECT_EQ (layer.previousPixelValues.size(), (size_t) c.columns) << c.width;
        EXPECT_EQ (log, "av") << c.width; // notified also without columns
    }
}

TEST (PlotLayerTest, ListenersLastFirstAndMayRemoveThemselves)
{
    PlotLayer layer;
    useProductMapping (layer, 20, 100.0f, 10000.0f);
    layer.drawnByPlot = true;
    std::string log;
    RecordingListener a (log, 'a'), b (log, 'b'), c (log, 'c');
    layer.addListener (&a);
    layer.addListener (&b);
    layer.addListener (&b); // once only
    layer.addListener (&c);
    b.removeOnValues = true;

    const double f[] = { 100, 10000 }, v[] = { -20, -30 };
    layer.setData (f, v, 2);
    // The one added last is called first. b removes itself in the middle of the round, and a is
    // still called, once.
    EXPECT_EQ (log, "cvbvav");

    log.clear();
    layer.refresh (false);
    EXPECT_EQ (log, "cvav");
}

TEST (PlotLayerTest, PostedNotificationsReachLiveLayersOnly)
{
    std::string log;
    RecordingListener listener (log, 'a');
    const double f[] = { 100, 10000 }, v[] = { -20, -30 };

    {
        // drawnByPlot keeps its default here, which is what makes the notifications go through the
        // message queue.
        PlotLayer layer;
        useProductMapping (layer, 20, 100.0f, 10000.0f);
        layer.addListener (&listener);
        layer.setData (f, v, 2);
        EXPECT_EQ (log, ""); // not on the calling thread
        testsupport::dispatchPendingMessages();
        EXPECT_EQ (log, "av");
    }

    log.clear();
    auto layer = std::make_unique<PlotLayer>();
    useProductMapping (*layer, 20, 100.0f, 10000.0f);
    layer->addListener (&listener);
    layer->setData (f, v, 2);
    layer->setMask (1, 1, 0, 0, 2, 2, 0, 0);
    // Destroys the layer while the notifications of setData and setMask are still waiting. The
    // listener is alive and must hear nothing, as it would be handed a pointer to a dead layer.
    layer.reset();
    testsupport::dispatchPendingMessages();
    EXPECT_EQ (log, "");
}

TEST (PlotLayerTest, MaskFitsTheWidthAndNotifiesOnlyOnChange)
{
    struct Case { int left, right, leftFade, expectedLeft, expectedRight, expectedLeftFade; };
    // The rows fit one rule: each inset is limited to the width less the other requested inset,
    // and not below 0. With 60 and 60 each gets 100 - 60 = 40; with 200 and 200 each would get
    // -100 and so gets 0.
    const Case cases[] = {
        { 10, 20, 5, 10, 20, 5 },
        { 60, 60, 5, 40, 40, 5 },    // overlapping edges share the width
        { 200, 200, 5, 0, 0, 5 },    // never a negative inset
        { -5, 10, -3, 0, 10, 0 },
    };

    for (const auto& c : cases)
    {
        PlotLayer layer;
        useProductMapping (layer, 100, 100.0f, 10000.0f);
        layer.drawnByPlot = true;
        std::string log;
        RecordingListener listener (log, 'a');
        layer.addListener (&listener);

        // The call takes the fades first and the insets left, right, top and bottom last.
        layer.setMask (c.leftFade, 7, 1, 2, c.left, c.right, 3, 4);
        EXPECT_EQ (layer.getMask().left, c.expectedLeft) << c.left;
        EXPECT_EQ (layer.getMask().right, c.expectedRight) << c.left;
        EXPECT_EQ (layer.getMask().leftFade, c.expectedLeftFade) << c.left;
        EXPECT_EQ (layer.getMask().top, 3);
        EXPECT_EQ (layer.getMask().bottom, 4);
        EXPECT_EQ (log, "am") << c.left; // no data yet: the mask still notifies
    }

    PlotLayer layer;
    useProductMapping (layer, 100, 100.0f, 10000.0f);
    layer.drawnByPlot = true;
    std::string log;
    RecordingListener listener (log, 'a');
    layer.addListener (&listener);
    const double f[] = { 100, 10000 }, v[] = { -20, -30 };
    layer.setData (f, v, 2);
    // The last four numbers are the left and right insets and then the left and right fades.
    layer.setHighlightedArea (true, juce::Colours::white, 10, 10, 50, 50);
    EXPECT_EQ (log, "avah");
    // 10 + 10 + 50 + 50 exceeds 100 by 20: each fade gives up 10.
    EXPECT_EQ (layer.getHighlightedArea().leftFade, 40);
    EXPECT_EQ (layer.getHighlightedArea().rightFade, 40);
    // The ratio of the fitted to the requested fades, 40 / 50.
    EXPECT_FLOAT_EQ (layer.getHighlightedArea().fitRatio, 0.8f);
    log.clear();

    layer.setMask (1, 2, 0, 0, 3, 4, 0, 0);
    // A changed mask sets off three notifications, and their order is fixed: highlighted area,
    // values, then the mask itself.
    EXPECT_EQ (log, "ahavam");
    log.clear();
    layer.setMask (1, 2, 0, 0, 3, 4, 0, 0);
    EXPECT_EQ (log, "");
    // The area was fitted again when the mask changed, starting from the fades already cut to 40.
    // 10 + 10 + 40 + 40 is exactly 100, so nothing had to give.
    EXPECT_FLOAT_EQ (layer.getHighlightedArea().fitRatio, 1.0f); // already fits
}

TEST (PlotLayerTest, StyleChangesRegenerate)
{
    PlotLayer layer;
    useProductMapping (layer, 20, 100.0f, 10000.0f);
    layer.drawnByPlot = true;
    std::string log;
    RecordingListener listener (log, 'a');
    layer.addListener (&listener);
    const double f[] = { 100, 10000 }, v[] = { -20, -30 };
    layer.setData (f, v, 2);
    log.clear();

    layer.setLineStyle (true, juce::Colour (0xffff0000), 2.0f); // the defaults: nothing to do
    layer.setFillStyle (false, juce::Colour (0xff008000));
    EXPECT_EQ (log, "");
    layer.setLineStyle (true, juce::Colours::blue, 2.0f);
    // Keeps the colour and only switches the fill on, which is enough to count as a change.
    layer.setFillStyle (true, juce::Colour (0xff008000));
    EXPECT_EQ (log, "avav");
    EXPECT_EQ (layer.lineColour, juce::Colours::blue);
    EXPECT_TRUE (layer.fillEnabled);
}

TEST (PlotLayerSoftwareTest, StraightSegmentsKeepOnlyTheirEnds)
{
    PlotLayer layer;
    useProductMapping (layer, 100, 100.0f, 10000.0f);
    // The data reaches past both edges of the shown range, so every column lies between two
    // points.
    const double f[] = { 50, 20000 }, v[] = { -20, -40 };
    layer.slopeMode = 0;
    layer.setData (f, v, 2); // a straight line in ln f, so in columns

    juce::Path path;
    // The end column is exclusive: 20 to 41 covers the 21 columns up to 40. The last argument
    // chooses the line (true) or the outline of the fill (false).
    layer.buildSegmentPath (path, 20, 41, true);

    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });

    // The 19 columns between the ends lie on the straight line and add no points of their own.
    ASSERT_EQ (points.size(), 3u); // start, the line to itself, the last column
    // The line is drawn one pixel above the stored pixel value.
    EXPECT_EQ (points[0], juce::Point<float> (20.0f, layer.pixelValues[20] - 1.0f));
    EXPECT_EQ (points[2], juce::Point<float> (40.0f, layer.pixelValues[40] - 1.0f));

    layer.buildSegmentPath (path, 20, 41, false);
    EXPECT_TRUE (path.getBounds().getBottom() >= 600.0f); // the fill closes along the bottom
    // An empty range of columns also clears what the call before left in the path.
    layer.buildSegmentPath (path, 30, 30, true);
    EXPECT_TRUE (path.isEmpty());
}

TEST (PlotLayerSoftwareTest, LineFadesAtTheMaskEdges)
{
    PlotLayer layer;
    layer.setBufferedToImage (false);
    layer.setSize (100, 50);
    layer.setCentred (false);
    layer.setInverted (false);
    // 50 units over 50 pixels, one pixel per unit and not inverted. The value 25 is at pixel 25
    // and drawn one higher, at 24.
    layer.setRange (0.0f, 50.0f, 100.0f, 10000.0f);
    layer.setVisible (true);
    const double f[] = { 50, 20000 }, v[] = { 25, 25 }; // a horizontal line through y = 24
    layer.setData (f, v, 2);

    const auto alphaAt = [&layer] (int x, int y)
    {
        // Every probe paints onto a new transparent image, so the alpha read is the layer's own
        // and nothing adds up between calls.
        juce::Image image (juce::Image::ARGB, 100, 50, true);
        {
            // The inner scope ends the Graphics object before the pixel is read, so the drawing is
            // complete by then.
            juce::Graphics g (image);
            layer.paint (g);
        }
        return (int) image.getPixelAt (x, y).getAlpha();
    };

    EXPECT_EQ (alphaAt (50, 24), 255);
    EXPECT_EQ (alphaAt (0, 24), 255); // no mask: full alpha edge to edge
    EXPECT_EQ (alphaAt (50, 10), 0);
    EXPECT_EQ (juce::Image (juce::Image::ARGB, 1, 1, true).getPixelAt (0, 0).getAlpha(), 0);

    layer.setMask (40, 0, 0, 0, 10, 0, 0, 0); // fade in over x = 10..50
    EXPECT_EQ (alphaAt (5, 24), 0);
    EXPECT_EQ (alphaAt (9, 24), 0);
    // x = 30 is the middle of the band, so about half of 255. The tolerance allows for the
    // sampling position within the pixel and for rounding.
    EXPECT_NEAR (alphaAt (30, 24), 128, 12);
    EXPECT_EQ (alphaAt (80, 24), 255);

    layer.setMask (0, 0, 0, 0, 10, 0, 0, 0); // no fade band: full alpha from x = 10
    EXPECT_EQ (alphaAt (9, 24), 0);
    EXPECT_EQ (alphaAt (10, 24), 255);

    layer.drawnByPlot = true; // now capped and drawn elsewhere: nothing here
    // 1200 is more than the 1024 columns a layer drawn by the plot may have, so columns and pixels
    // no longer match one to one.
    layer.setSize (1200, 50);
    layer.refresh (false);
    EXPECT_EQ (alphaAt (50, 24), 0);
}

TEST (PlotLayerSoftwareTest, OnlyChangedPartsRepaint)
{
    // 84 columns in 8 parts of 10 (the last one 14); one curve point at each column's frequency, nearest-point sampling,
    // so each column shows its own point.
    PlotLayer layer;
    useProductMapping (layer, 84, 100.0f, 10000.0f);
    layer.interpolate = false;

    std::vector<double> f, v;
    for (int i = 0; i <= 84; ++i)
    {
        // Runs from 100 to 10000 in 84 equal ratios, so point i falls on column i and a change to
        // v[i] moves that column alone.
        f.push_back (100.0 * std::pow (100.0, i / 84.0));
        v.push_back (-50.0);
    }
    layer.setData (f.data(), v.data(), (int) f.size());

    std::vector<juce::Rectangle<int>> before;
    for (int part = 0; part < 8; ++part)
    {
        before.push_back (layer.getRepaintArea (part));
        EXPECT_FALSE (before.back().isEmpty()) << part; // the first generation paints everything
    }

    v[3] = -40.0; // 50 pixels higher, in part 0 only
    layer.setData (f.data(), v.data(), (int) f.size());

    const auto moved = layer.getRepaintArea (0);
    EXPECT_EQ (moved.getX(), -1);
    // The area goes beyond the part's own ten columns, because the line from column 9 ends at
    // column 10 in the next part.
    EXPECT_EQ (moved.getRight(), 12);
    // -40 is pixel 250 and -50 is pixel 300, so the area runs from 244 to 306. It has to cover the
    // place the line left as well as the one it moved to.
    EXPECT_EQ (moved.getY(), (int) std::floor (productPixel (-40.0) - 2.0f - 3.0f) - 1);
    EXPECT_EQ (moved.getBottom(), (int) std::ceil (productPixel (-50.0) + 2.0f + 3.0f) + 1);
    for (int part = 1; part < 8; ++part)
        EXPECT_EQ (layer.getRepaintArea (part), before[(size_t) part]) << part;

    // A change of 0.025 pixel repaints nothing.
    const auto settled = layer.getRepaintArea (0);
    v[3] = -40.005;
    // Column 75 is in the last part, so the threshold is checked at both ends of the layer.
    v[75] = -50.005;
    layer.setData (f.data(), v.data(), (int) f.size());
    // A part that has not moved enough keeps the area from its last real change; it does not
    // become empty.
    EXPECT_EQ (layer.getRepaintArea (0), settled);
    EXPECT_EQ (layer.getRepaintArea (7), before[7]);

    // The last part reaches the last column although 84 / 8 leaves a remainder.
    v[83] = -20.0;
    layer.setData (f.data(), v.data(), (int) f.size());
    // Parts of ten columns would end at 80. The last one takes the other four and ends one pixel
    // past column 83.
    EXPECT_EQ (layer.getRepaintArea (7).getRight(), 85);
    EXPECT_EQ (layer.getRepaintArea (7).getY(), (int) std::floor (productPixel (-20.0) - 2.0f - 3.0f) - 1);
}
