// The plot drawn by OpenGL in a desktop window, read back from the screen.

#include "gl/PlotHarness.h"

#include "support/OnScreen.h"

#include <cstdlib>

using gltest::Picture;
using gltest::PlotOnScreenTest;

namespace
{
    /** The row of the brightest pixel of a column within [fromRow, toRow]. */
    int brightestRow (const Picture& p, int x, int fromRow, int toRow)
    {
        // The comparison is strict, so on equal brightness the upper row wins, and a column of one
        // colour returns fromRow. Both rows and x must lie inside the picture, as at() indexes
        // directly.
        int best = fromRow;

        for (int y = fromRow; y <= toRow; ++y)
            if (p.brightness (x, y) > p.brightness (x, best))
                best = y;

        return best;
    }

    // At about 14.1 kHz: right of the marker child (columns 4 to 27) and left of the 20 kHz
    // divider at x 194.
    constexpr int probeColumn = 120;
}

class PlotPictureOnScreen  : public PlotOnScreenTest {};

TEST_F (PlotPictureOnScreen, BothProgramsBuildInACoreContextAndAFrameLeavesNoError)
{
    const auto picture = drawAndRead();

    EXPECT_TRUE (plot.hasLineProgram());
    EXPECT_TRUE (plot.hasRulerProgram());
    EXPECT_EQ (plot.getErrorAfterInitialise(), (GLenum) juce::gl::GL_NO_ERROR);
    EXPECT_EQ (plot.getErrorAfterFrame(), (GLenum) juce::gl::GL_NO_ERROR);
}

TEST_F (PlotPictureOnScreen, EmptyRegionShowsTheBackgroundColour)
{
    // The level scale is 510 / 170 = 3 pixels per dB, so -40 dB lies at (10 + 40) x 3 = row 150,
    // 35 rows below the last row sampled here (115).
    setFlatCurve (0, -40.0, true);
    const auto picture = drawAndRead();

    for (int y = 10; y < 120; y += 7)
        for (int x = 40; x < 640; x += 13)
            ASSERT_EQ (picture.at (x, y), background) << "at " << x << ", " << y;

    // The reference-level markers at the left edge stay away: the level lies far below.
    for (int y = 30; y < height; y += 5)
        if (std::abs (y - (int) rowOfLevel (-40.0)) > 20)
            ASSERT_EQ (picture.at (2, y), background) << "row " << y;
}

TEST_F (PlotPictureOnScreen, ReferenceLevelIsMarkedAtTheLeftEdge)
{
    // Puts the mark at row (10 + 60) x 3 = 210, while the curve itself at -150 dB lies far below
    // at row 480 and cannot colour the rows checked.
    layers[1].referenceLevel = -60.0f;
    setFlatCurve (1, -150.0, true);
    const auto picture = drawAndRead();
    const int row = (int) rowOfLevel (-60.0);

    // Column 2 lies left of the marker child, which starts at column 4. Row 0 serves as the
    // unmarked reference, and the margin of 60 is on the sum of three channels (at most 765).
    EXPECT_GT (picture.brightness (2, row), picture.brightness (2, 0) + 60);
    EXPECT_EQ (picture.at (2, row - 10), background);
    EXPECT_EQ (picture.at (40, row), background);
}

TEST_F (PlotPictureOnScreen, FadesFollowTheShownAndDimmedLayers)
{
    // The expected alphas are in layer order: filter curve, input spectrum, output spectrum. One
    // plot runs through the cases, so each fade starts where the previous case ended.
    const struct { bool inputShown, outputShown, dimmed; std::array<double, 3> expected; } cases[] =
    {
        { true,  true,  false, { 1.0, 0.5, 1.0 } },   // both spectra: the input at half
        { true,  false, false, { 1.0, 1.0, 0.0 } },
        { false, true,  false, { 1.0, 0.0, 1.0 } },
        { true,  true,  true,  { 0.4, 0.4, 0.4 } },   // bypassed
    };

    for (const auto& c : cases)
    {
        setFlatCurve (0, -30.0, true);
        MagnitudeLayerStyles::State styles;
        styles.dimmed = c.dimmed;
        styles.analyserInShown = c.inputShown;
        styles.analyserOutShown = c.outputShown;
        MagnitudeLayerStyles::updateLayerStyles (layers[0], layers[1], layers[2], styles);
        // Called for its wait until the fades have settled; read earlier, the alphas could be
        // values on the way.
        drawAndRead();

        const auto alphas = plot.getCurrentAlphas();

        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR (alphas[i], c.expected[i], 1.0e-6) << "layer " << i << (c.dimmed ? ", dimmed" : "");

        EXPECT_EQ (alphas[3], 0.0);
    }
}

TEST_F (PlotPictureOnScreen, FlatFilterCurveHasItsBrightestRowAtItsLevel)
{
    // In rows: 30, 150, 256.5 and 420. The tolerance of one row covers the half row of -75.5 dB
    // and the rounding to whole pixels.
    for (const double level : { 0.0, -40.0, -75.5, -130.0 })
    {
        setFlatCurve (0, level, true);
        const auto picture = drawAndRead();
        const auto expected = rowOfLevel (level);

        for (const int x : { probeColumn, 400, 600 })
            EXPECT_NEAR (brightestRow (picture, x, 0, height - 1), expected, 1.0) << "level " << level << ", column " << x;
    }
}

TEST_F (PlotPictureOnScreen, CurveBeyondTwentyKilohertzTakesTheDividerColour)
{
    setFlatCurve (0, -40.0, true);
    const auto picture = drawAndRead();
    const int row = (int) rowOfLevel (-40.0);
    const auto red = [&] (int x) { return (int) (picture.at (x, row) >> 16) & 0xff; };
    const auto green = [&] (int x) { return (int) (picture.at (x, row) >> 8) & 0xff; };

    // The light blue accent up to 0.9 of the 20 kHz position (x 194), the accent turned a
    // quarter round the colour circle (towards magenta) from 1.2 of it on.
    EXPECT_LT (red (probeColumn), green (probeColumn));
    // The colour change runs from 0.9 x 194 = 175 to 1.2 x 194 = 233, so column 120 lies before it
    // and columns 400 and 600 after it.
    EXPECT_GT (red (400), green (400));
    EXPECT_GT (red (600), green (600));
}

TEST_F (PlotPictureOnScreen, ThreeLayersShowEachAtItsOwnRow)
{
    setFlatCurve (0, -20.0, true);
    setFlatCurve (1, -60.0, true);
    setFlatCurve (2, -100.0, true);
    const auto picture = drawAndRead();

    for (const double level : { -20.0, -60.0, -100.0 })
    {
        const auto row = rowOfLevel (level);
        // The curves are 120 rows apart, so a window of 20 rows either way holds one of them; over
        // the whole column the brightest would win for all three levels.
        EXPECT_NEAR (brightestRow (picture, probeColumn, (int) row - 20, (int) row + 20), row, 1.0) << "level " << level;
    }

    // Nothing above the filter curve's glow.
    EXPECT_EQ (picture.at (probeColumn, (int) rowOfLevel (-20.0) - 15), background);
}

TEST_F (PlotPictureOnScreen, SpectrumFillLiesUnderItsLineAndNotAbove)
{
    setFlatCurve (1, -60.0, true);
    const auto picture = drawAndRead();
    const int line = (int) rowOfLevel (-60.0);

    for (int y = 0; y < line - 3; ++y)
        ASSERT_EQ (picture.at (probeColumn, y), background) << "row " << y;

    // The fill is faint, so a gain of more than 6 in the summed channels is enough. The lowest 60
    // rows are left out of the check.
    for (int y = line + 1; y < height - 60; ++y)
        ASSERT_GT (picture.brightness (probeColumn, y), picture.brightness (probeColumn, 0) + 6) << "row " << y;
}

TEST_F (PlotPictureOnScreen, HiddenLayerDrawsNothing)
{
    // The hidden layers get real data, so it is the shown flag and not an empty curve that keeps
    // them out of the picture.
    setFlatCurve (0, -20.0, false);
    setFlatCurve (1, -60.0, false);
    setFlatCurve (2, -100.0, true);
    const auto picture = drawAndRead();

    // Neither the hidden filter curve nor the hidden input spectrum and its fill.
    for (int y = 0; y < (int) rowOfLevel (-100.0) - 3; ++y)
        ASSERT_EQ (picture.at (probeColumn, y), background) << "row " << y;

    // Without this check a plot that draws nothing at all would pass.
    EXPECT_GT (picture.brightness (probeColumn, (int) rowOfLevel (-100.0)), picture.brightness (probeColumn, 0) + 60);
}

TEST_F (PlotPictureOnScreen, CrosshairShowsAtTheMouseOnlyWhilePressed)
{
    const juce::Point<int> mouse (300, 200);
    // The pointer move may take effect later, so the test waits until the position reads back as
    // the same plot pixel.
    juce::Desktop::setMousePosition (plot.localPointToGlobal (mouse));
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return plot.getLocalPoint (nullptr, juce::Desktop::getMousePosition()) == mouse; }));

    const auto released = drawAndRead();
    plot.setPlotPressed (true);
    const auto pressed = drawAndRead();
    plot.setPlotPressed (false);
    const auto releasedAgain = drawAndRead();

    for (const auto* picture : { &released, &releasedAgain })
    {
        EXPECT_EQ (picture->at (mouse.x, mouse.y + 60), background);
        EXPECT_EQ (picture->at (mouse.x - 60, mouse.y), background);
    }

    // The column below the mouse and the row to its left, and nothing beside them.
    for (const int dy : { 40, 100, 250 })
    {
        // A sum of 450 out of 765 asks for a bright line, and plain background two pixels to the
        // side asks for a thin one. The largest offsets reach row 450 and column 50, still inside
        // the plot and right of the marker.
        EXPECT_GT (pressed.brightness (mouse.x, mouse.y + dy), 450) << dy;
        EXPECT_EQ (pressed.at (mouse.x + 2, mouse.y + dy), background) << dy;
    }

    for (const int dx : { 40, 100, 250 })
    {
        EXPECT_GT (pressed.brightness (mouse.x - dx, mouse.y), 450) << dx;
        EXPECT_EQ (pressed.at (mouse.x - dx, mouse.y + 2), background) << dx;
    }
}

TEST_F (PlotPictureOnScreen, ChildComponentsAreDrawnOverThePlot)
{
    setFlatCurve (1, -60.0, true);
    const auto picture = drawAndRead();

    for (int y = markerY; y < markerY + markerHeight; ++y)
        for (int x = markerX; x < markerX + markerWidth; ++x)
            ASSERT_EQ (picture.at (x, y), gltest::Marker::colour & 0xffffff) << "at " << x << ", " << y;
}

TEST_F (PlotPictureOnScreen, ChildComponentsStayFilledWhenTheLineProgramIsMissing)
{
    // The name changes while the window is off the desktop, so the context that show() brings up
    // asks for the line program's source and gets an empty string.
    hide();
    plot.missingShader = MagnitudePlot::lineShaderName;
    show();
    const auto picture = drawAndRead();

    ASSERT_FALSE (plot.hasLineProgram());
    ASSERT_TRUE (plot.hasRulerProgram());

    for (int y = markerY; y < markerY + markerHeight; ++y)
        for (int x = markerX; x < markerX + markerWidth; ++x)
            ASSERT_EQ (picture.at (x, y), gltest::Marker::colour & 0xffffff) << "at " << x << ", " << y;
}

TEST_F (PlotPictureOnScreen, RecreatedContextGivesTheSamePicture)
{
    setFlatCurve (0, -30.0, true);
    setFlatCurve (1, -70.0, true);
    setFlatCurve (2, -90.0, true);
    const auto before = drawAndRead();

    hide();
    show();
    const auto after = drawAndRead();

    EXPECT_TRUE (plot.hasLineProgram());
    EXPECT_TRUE (plot.hasRulerProgram());
    EXPECT_EQ (plot.getErrorAfterInitialise(), (GLenum) juce::gl::GL_NO_ERROR);
    ASSERT_EQ (after.pixels.size(), before.pixels.size());
    int differing = 0, first = -1;

    for (size_t i = 0; i < before.pixels.size(); ++i)
        if (before.pixels[i] != after.pixels[i])
            if (differing++ == 0)
                first = (int) i;

    EXPECT_EQ (differing, 0) << "first at " << first % width << ", " << first / width;
    // Two blank pictures would match as well, so the filter curve must be found at row 120.
    EXPECT_NE (before.at (probeColumn, (int) rowOfLevel (-30.0)), background);
}

TEST_F (PlotPictureOnScreen, DataTextureLetGoOffTheRenderThreadIsDeletedInItsContext)
{
    setFlatCurve (0, -30.0, true);
    drawAndRead();

    GLuint name = 0;
    // The final true makes the call wait until the render thread has run the lambda, so name is
    // filled in on return.
    plot.openGLContext.executeOnGLThread ([&] (juce::OpenGLContext&) { name = plot.dataTextureName(); }, true);
    // glIsTexture answers false for 0, so without a real name the last check would pass for
    // nothing.
    ASSERT_NE (name, 0u);

    // From the message thread, where no context is current.
    plot.releaseDataTexture();

    // A frame drawn after the release gives the render thread its chance to delete the texture.
    const int before = plot.getFramesDrawn();
    ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return plot.getFramesDrawn() > before; }));

    // Starts as true so that a lambda that does not run fails the test.
    bool stillThere = true;
    plot.openGLContext.executeOnGLThread ([&] (juce::OpenGLContext&) { stillThere = juce::gl::glIsTexture (name) == juce::gl::GL_TRUE; }, true);
    EXPECT_FALSE (stillThere);
}

//==============================================================================
/** An old driver: run by its own test entry with Mesa's overrides at GL 2.1 and GLSL 1.20
    (llvmpipe alone still compiles GLSL 3.30 in a 2.1 context); skipped otherwise. */
class PlotLegacyContextOnScreen  : public PlotOnScreenTest
{
protected:
    void SetUp() override
    {
        // getenv returns null for an unset variable, which becomes an empty string here and so
        // fails the comparison below.
        const auto variable = [] (const char* name) { const char* v = std::getenv (name); return juce::String (v != nullptr ? v : ""); };

        // The skip returns before the base SetUp, so no window opens, and the base TearDown sees
        // IsSkipped and does nothing.
        if (variable ("MESA_GL_VERSION_OVERRIDE") != "2.1" || variable ("MESA_GLSL_VERSION_OVERRIDE") != "120")
            GTEST_SKIP() << "runs with MESA_GL_VERSION_OVERRIDE=2.1 and MESA_GLSL_VERSION_OVERRIDE=120";

        PlotOnScreenTest::SetUp();
    }
};

TEST_F (PlotLegacyContextOnScreen, ProgramsFailThePictureIsBackgroundAndChildrenAreDrawn)
{
    setFlatCurve (0, -30.0, true);
    setFlatCurve (1, -70.0, true);
    const auto picture = drawAndRead();

    juce::String version;
    plot.openGLContext.executeOnGLThread ([&] (juce::OpenGLContext&)
    {
        version = (const char*) juce::gl::glGetString (juce::gl::GL_VERSION);
    }, true);

    EXPECT_TRUE (version.startsWith ("2.1")) << version;
    EXPECT_FALSE (plot.hasLineProgram());
    EXPECT_FALSE (plot.hasRulerProgram());
    ASSERT_TRUE (picture.isValid());

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const bool onMarker = juce::Rectangle<int> (markerX, markerY, markerWidth, markerHeight).contains (x, y);
            ASSERT_EQ (picture.at (x, y), onMarker ? (gltest::Marker::colour & 0xffffff) : background) << "at " << x << ", " << y;
        }
    }
}
