/*
 * Checks the crossover editor's layout and display decisions through static functions, without
 * opening a window. The layout tests pass sizes and a scale to computeLayout, for the editor and
 * for its frequency display, and compare the rectangles with tables of whole pixels. The remaining
 * tests cover which data the editor asks for, how a position becomes a readout, the gate ring's
 * level and which controls are dimmed. These functions take their inputs as arguments, so the
 * cases do not depend on each other or on any order.
 */
#include "calderwisp/editor/FrequencyMagnitudeDisplay.h"
#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Editor = XovCalderwispAudioProcessorEditor;
using juce::Rectangle;

namespace
{
    Rectangle<int> r (int x, int y, int w, int h)  { return { x, y, w, h }; }

    // The first five numbers are the inputs to computeLayout and the rest is the expected result.
    // Cases are filled in by position, so the order of the members must match the tables below.
    struct EditorCase
    {
        float scale;
        int width, height, toolbar, helpX;
        Rectangle<int> display, fullscreen, freq, slope, nyquist, mix, dynamic, bypass, bypassAll, in, out,
                       corner, right, bottom, grip;
        int textBoxWidth, textBoxHeight;
    };

    void expectLayout (const EditorCase& c)
    {
        const auto l = Editor::computeLayout (c.width, c.height, c.scale, c.toolbar, c.helpX);
        // The width is part of the message because two cases share scale 1.
        const auto where = "scale " + std::to_string (c.scale) + ", width " + std::to_string (c.width);
        EXPECT_EQ (l.display, c.display) << where;
        EXPECT_EQ (l.fullscreenButton, c.fullscreen) << where;
        EXPECT_EQ (l.freqSlider, c.freq) << where;
        EXPECT_EQ (l.slopeSlider, c.slope) << where;
        EXPECT_EQ (l.nyquistZeroButton, c.nyquist) << where;
        EXPECT_EQ (l.mixSlider, c.mix) << where;
        EXPECT_EQ (l.dynamicButton, c.dynamic) << where;
        EXPECT_EQ (l.bypassButton, c.bypass) << where;
        EXPECT_EQ (l.bypassAllButton, c.bypassAll) << where;
        EXPECT_EQ (l.analyserInButton, c.in) << where;
        EXPECT_EQ (l.analyserOutButton, c.out) << where;
        EXPECT_EQ (l.cornerResizeZone, c.corner) << where;
        EXPECT_EQ (l.rightResizeZone, c.right) << where;
        EXPECT_EQ (l.bottomResizeZone, c.bottom) << where;
        EXPECT_EQ (l.resizeHandle, c.grip) << where;
        EXPECT_EQ (l.textBoxWidth, c.textBoxWidth) << where;
        EXPECT_EQ (l.textBoxHeight, c.textBoxHeight) << where;
    }
}

// The default sizes at the three scales, and a wider editor whose knobs move off their minimum x.
TEST (XovEditorLayout, ControlsSitWhereTheRoundedDesignSizesPutThem)
{
    // Sizes are scaled and rounded to whole pixels: a 70-pixel button becomes 87.5 and so 88 at
    // 1.25. The text box height does not follow this, going 24, 28, 34. The grip's y is the
    // display height less its own size, 510 - 16 = 494, with no toolbar added, while the corner
    // zone uses the full editor height, 539 - 30 = 509. In the 1200-pixel case the bypass buttons
    // keep their distance of 90 from the right edge and move by 520, but the knobs move by only
    // 81.
    const EditorCase cases[] = {
        { 1.0f, 680, 539, 29, 602,
          r (0, 29, 680, 510), r (577, 3, 24, 22), r (166, 393, 110, 110), r (287, 393, 78, 78), r (291, 471, 70, 24),
          r (376, 393, 78, 78), r (380, 471, 70, 24), r (590, 415, 71, 55), r (590, 471, 71, 24),
          r (497, 4, 32, 23), r (532, 4, 32, 23), r (650, 509, 30, 30), r (670, 0, 10, 539), r (0, 529, 680, 10),
          r (664, 494, 16, 16), 64, 24 },
        { 1.25f, 850, 674, 36, 753,
          r (0, 36, 850, 638), r (722, 4, 30, 28), r (208, 491, 138, 138), r (360, 491, 98, 98), r (365, 589, 88, 30),
          r (472, 491, 98, 98), r (477, 589, 88, 30), r (737, 519, 89, 69), r (737, 589, 89, 30),
          r (622, 5, 40, 29), r (666, 5, 40, 29), r (812, 636, 38, 38), r (837, 0, 13, 674), r (0, 661, 850, 13),
          r (830, 618, 20, 20), 80, 28 },
        { 1.5f, 1020, 808, 43, 901,
          r (0, 43, 1020, 765), r (863, 5, 36, 33), r (249, 589, 166, 166), r (432, 589, 118, 118), r (438, 707, 105, 36),
          r (567, 589, 118, 118), r (573, 707, 105, 36), r (885, 622, 107, 83), r (885, 707, 107, 36),
          r (743, 6, 48, 35), r (796, 6, 48, 35), r (975, 763, 45, 45), r (1005, 0, 15, 808), r (0, 793, 1020, 15),
          r (996, 741, 24, 24), 96, 34 },
        { 1.0f, 1200, 539, 29, 1122,
          r (0, 29, 1200, 510), r (1097, 3, 24, 22), r (247, 393, 110, 110), r (368, 393, 78, 78), r (372, 471, 70, 24),
          r (457, 393, 78, 78), r (461, 471, 70, 24), r (1110, 415, 71, 55), r (1110, 471, 71, 24),
          r (1017, 4, 32, 23), r (1052, 4, 32, 23), r (1170, 509, 30, 30), r (1190, 0, 10, 539), r (0, 529, 1200, 10),
          r (1184, 494, 16, 16), 64, 24 },
    };

    for (const auto& c : cases)
        expectLayout (c);
}

TEST (XovEditorLayout, FreqKnobLeavesItsMinimumOnlyAbove957Pixels)
{
    const int widths[] = { 660, 957, 958, 960, 1500 };
    // Past the minimum of 166 the x follows a third of the width less 153: 960 / 3 - 153 = 167 and
    // 1500 / 3 - 153 = 347. At 958 this is 166.33 and 167 is expected, so a fraction already
    // counts as the next pixel.
    const int expectedX[] = { 166, 166, 167, 167, 347 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (Editor::computeLayout (widths[i], 539, 1.0f, 29, 0).freqSlider.getX(), expectedX[i]) << widths[i];
}

TEST (XovEditorLayout, ToolbarHeightsAndMinimumSizes)
{
    struct Case { float scale; int toolbar; int minW, minH; };
    // The minimum width is 660 × scale, and the minimum height is 400 × scale plus the toolbar, so
    // 1.25 gives 500 + 36 = 536. The toolbar does not scale freely: 1.1 gets the same 29 pixels as
    // scale 1, which makes its minimum height 440 + 29 = 469.
    const Case cases[] = { { 1.0f, 29, 660, 429 }, { 1.25f, 36, 825, 536 }, { 1.5f, 43, 990, 643 }, { 1.1f, 29, 726, 469 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Editor::toolbarHeightFor (c.scale), c.toolbar) << c.scale;
        EXPECT_EQ (Editor::minimumSize (c.scale, Editor::toolbarHeightFor (c.scale)), juce::Point<int> (c.minW, c.minH)) << c.scale;
    }
}

//==============================================================================
TEST (XovDisplayLayout, BoxesMarkersAndMasksFollowTheScale)
{
    struct Case
    {
        float scale; int width, height;
        Rectangle<int> logo, horizontal, vertical;
        // Each mask lists its four fade lengths first, then its four edge insets, both as left,
        // right, top, bottom.
        int grid[8], filter[8], spectrum[8];
    };
    // The logo and the horizontal ruler are placed from the bottom edge. At scale 1 the logo's y
    // is 510 - 148 = 362, and at 1.25 it is 638 - 185 = 453. Mask sizes round halves up, so 30
    // becomes 37.5 and then 38 at 1.25.
    const Case cases[] = {
        { 1.0f, 680, 510, r (2, 362, 150, 148), r (0, 354, 680, 26), r (4, 0, 52, 510),
          { 30, 20, 30, 50, 46, 20, 10, 150 }, { 100, 50, 0, 50, 26, 0, 0, 154 }, { 60, 50, 0, 50, 36, 0, 0, 154 } },
        { 1.25f, 850, 638, r (3, 453, 188, 185), r (0, 443, 850, 33), r (5, 0, 65, 638),
          { 38, 25, 38, 63, 58, 25, 13, 188 }, { 125, 63, 0, 63, 33, 0, 0, 193 }, { 75, 63, 0, 63, 45, 0, 0, 193 } },
        { 1.5f, 1020, 765, r (3, 543, 225, 222), r (0, 531, 1020, 39), r (6, 0, 78, 765),
          { 45, 30, 45, 75, 69, 30, 15, 225 }, { 150, 75, 0, 75, 39, 0, 0, 231 }, { 90, 75, 0, 75, 54, 0, 0, 231 } },
    };

    const auto asArray = [] (const PlotLayer::Mask& m)
    {
        // This order has to match the number tables above. Turning the mask into an array lets a
        // single comparison cover all eight fields.
        return std::array<int, 8> { m.leftFade, m.rightFade, m.topFade, m.bottomFade, m.left, m.right, m.top, m.bottom };
    };
    // Built-in arrays do not compare by content, so the table row is copied into a std::array
    // first.
    const auto expected = [] (const int (&v)[8]) { std::array<int, 8> a; std::copy (v, v + 8, a.begin()); return a; };

    for (const auto& c : cases)
    {
        const auto l = FrequencyMagnitudeDisplay::computeLayout (c.width, c.height, c.scale, -160.0f, 10.0f, 8000.0f, 31972.501953125f);
        EXPECT_EQ (l.logo, c.logo) << c.scale;
        EXPECT_EQ (l.horizontalRuler, c.horizontal) << c.scale;
        EXPECT_EQ (l.verticalRuler, c.vertical) << c.scale;
        EXPECT_EQ (l.plot, r (0, 0, c.width, c.height)) << c.scale;
        EXPECT_EQ (l.layerArea, r (0, 0, c.width, c.height)) << c.scale;
        EXPECT_EQ (asArray (l.gridMask), expected (c.grid)) << c.scale;
        EXPECT_EQ (asArray (l.filterMask), expected (c.filter)) << c.scale;
        EXPECT_EQ (asArray (l.spectrumMask), expected (c.spectrum)) << c.scale;
    }

    // 20 kHz and -60 dB on a 44.1 kHz display of 680 x 510; 20 Hz lies far left of 8 kHz.
    const auto l = FrequencyMagnitudeDisplay::computeLayout (680, 510, 1.0f, -160.0f, 10.0f, 8000.0f, 31972.501953125f);
    // The frequency axis is logarithmic: 20 kHz lands near x = 450, and 20 Hz near -2941.
    // Positions outside the display are not clamped.
    EXPECT_NEAR (l.x20kHz, std::log (20000.0 / 8000.0) / std::log (31972.501953125 / 8000.0) * 680.0, 0.01);
    EXPECT_NEAR (l.x20Hz, std::log (20.0 / 8000.0) / std::log (31972.501953125 / 8000.0) * 680.0, 0.01);
    // Levels run linearly downwards from the top: (10 + 60) / 170 × 510 = 210.
    EXPECT_NEAR (l.yMinus60, 210.0, 0.001);
}

//==============================================================================
TEST (XovEditorTick, RequestsFollowTheAnalysersAndTheGate)
{
    struct Case { bool analyser, dynamic; std::vector<int> ids; };
    // The order of the ids counts as well. The analyser puts 3 between 1 and 2, while the gate
    // adds 5 at the end.
    const Case cases[] = {
        { false, false, { 0, 1, 2, 4 } },
        { true,  false, { 0, 1, 3, 2, 4 } },
        { false, true,  { 0, 1, 2, 4, 5 } },
        { true,  true,  { 0, 1, 3, 2, 4, 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::requestedDataIds (c.analyser, c.dynamic), c.ids) << c.analyser << c.dynamic;
}

TEST (XovEditorTick, ReadoutsMapThePositionOnTheAxes)
{
    EXPECT_FLOAT_EQ (Editor::readoutFrequency (-0.25f, 8000.0f, 32000.0f), 8000.0f);
    EXPECT_FLOAT_EQ (Editor::readoutFrequency (0.0f, 8000.0f, 32000.0f), 8000.0f);
    // Halfway along a logarithmic axis is the geometric mean, √(8000 × 32000) = 16000; a linear
    // axis would give 20000. Positions outside 0..1 are held at the ends.
    EXPECT_NEAR (Editor::readoutFrequency (0.5f, 8000.0f, 32000.0f), 16000.0f, 0.01f);
    EXPECT_FLOAT_EQ (Editor::readoutFrequency (1.0f, 8000.0f, 32000.0f), 32000.0f);
    EXPECT_FLOAT_EQ (Editor::readoutFrequency (3.0f, 8000.0f, 32000.0f), 32000.0f);

    EXPECT_FLOAT_EQ (Editor::readoutLevel (-1.0f, -160.0f, 10.0f), -160.0f);
    // Levels are linear: -160 + 0.25 × 170 = -117.5.
    EXPECT_FLOAT_EQ (Editor::readoutLevel (0.25f, -160.0f, 10.0f), -117.5f);
    EXPECT_FLOAT_EQ (Editor::readoutLevel (1.5f, -160.0f, 10.0f), 10.0f);
}

TEST (XovEditorTick, GateRingIsTheGainTimesTheMixShare)
{
    struct Case { double gain, mix; float level; };
    // The level is gain × mix / 100, held to 0..1, so 1.0 at 50 % gives 0.5 and a gain of 2 stops
    // at 1. A NaN gain shows an empty ring.
    const Case cases[] = { { 1.0, 50.0, 0.5f }, { 0.8, 100.0, 0.8f }, { 0.0, 100.0, 0.0f }, { -0.2, 50.0, 0.0f },
                           { 2.0, 100.0, 1.0f }, { std::numeric_limits<double>::quiet_NaN(), 100.0, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Editor::gateRingLevel (c.gain, c.mix), c.level) << c.gain << " " << c.mix;
}

// Any bypass source dims the knobs, "Dyn Gate", "Nyquist '0'", "In", "Out" and the display;
// only bypass-all dims the bypass button itself.
TEST (XovEditorDimming, EachBypassSourceDimsItsControls)
{
    // The first three flags are the bypass sources and the last two the expected results. The
    // host's bypass dims the same controls as the parameter does.
    struct Case { bool parameter, host, all; bool bypassed, bypassButton; };
    const Case cases[] = {
        { false, false, false, false, false },
        { true,  false, false, true,  false },
        { false, true,  false, true,  false },
        { false, false, true,  true,  true },
        { true,  true,  true,  true,  true },
    };
    for (const auto& c : cases)
    {
        const auto d = Editor::computeDimming (c.parameter, c.host, c.all);
        // Prints the three sources as digits, so 010 means that only the host bypass was on.
        const auto where = std::to_string (c.parameter) + std::to_string (c.host) + std::to_string (c.all);
        EXPECT_EQ (d.knobs, c.bypassed) << where;
        EXPECT_EQ (d.dynamicButton, c.bypassed) << where;
        EXPECT_EQ (d.analyserButtons, c.bypassed) << where;
        EXPECT_EQ (d.nyquistZeroButton, c.bypassed) << where;
        EXPECT_EQ (d.display, c.bypassed) << where;
        EXPECT_EQ (d.bypassButton, c.bypassButton) << where;
    }
}
