#include "support/host/EditorFixture.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <cmath>

using testsupport::EditorHostTest;

namespace
{
    /** The row of the brightest pixel of a column between two rows, and its brightness. */
    std::pair<int, int> brightestRow (const vsthost::RgbImage& image, int x, int y0, int y1)
    {
        int row = -1, best = -1;
        for (int y = y0; y < y1; ++y)
            if (vsthost::RgbImage::brightness (image.getPixel (x, y)) > best)
            {
                best = vsthost::RgbImage::brightness (image.getPixel (x, y));
                row = y;
            }
        return { row, best };
    }

    int countBrighterThan (const vsthost::RgbImage& image, int x0, int y0, int w, int h, int level)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                n += vsthost::RgbImage::brightness (image.getPixel (x, y)) > level ? 1 : 0;
        return n;
    }

    bool sameRegion (const vsthost::RgbImage& a, const vsthost::RgbImage& b, int x0, int y0, int w, int h)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (a.getPixel (x, y) != b.getPixel (x, y))
                    return false;
        return true;
    }

    // At 48 kHz the display spans 8 kHz to 32.4 kHz over 680 pixels, and 0 dB lies 30 pixels
    // below its top edge (the toolbar is 29 pixels high).
    constexpr int toolbar = 29;
    constexpr int zeroDbRow = toolbar + 30;

    int columnOf (double hz)    { return (int) (std::log (hz / 8000.0) / std::log (32400.0 / 8000.0) * 680.0); }

    /** Centre of the full-screen button in an editor of a width. */
    int fullscreenButtonX (int width)   { return width - 103 + 12; }
}

// With audio running the passband of the filter curve comes to lie on the 0 dB row, and the
// knobs and buttons are drawn over the OpenGL picture.
TEST_F (EditorHostTest, ProductEditorDrawsTheFilterCurveWhereTheDesignPutsIt)
{
    startAudio();
    ASSERT_TRUE (openEditor());
    EXPECT_EQ (editor().getWidth(), 680);
    EXPECT_EQ (editor().getHeight(), 539);

    // Columns clear of the left fade and of the 10 kHz grid line.
    const int columns[] = { columnOf (11000.0), columnOf (12000.0), columnOf (14000.0) };
    const auto curveOnZeroDb = [&]
    {
        const auto image = editor().capture();
        for (int x : columns)
        {
            const auto [row, level] = brightestRow (image, x, toolbar + 5, toolbar + 70);
            if (std::abs (row - zeroDbRow) > 1 || level < 120)
                return false;
        }
        return true;
    };

    ASSERT_TRUE (editor().runUntil (curveOnZeroDb, testsupport::patienceMs));

    const auto image = editor().capture();
    for (int x : columns)
        EXPECT_NEAR (brightestRow (image, x, toolbar + 5, toolbar + 70).first, zeroDbRow, 1)
            << "column " << x << ", brightness " << brightestRow (image, x, toolbar + 5, toolbar + 70).second;

    // Far above the cut-off the curve has left the top of the display.
    const auto above = brightestRow (image, columnOf (31000.0), toolbar + 5, toolbar + 70);
    EXPECT_LT (above.second, 120) << "row " << above.first;

    // The Freq knob (text, ring) and the Bypass button sit over the GL picture.
    EXPECT_GT (countBrighterThan (image, 166, toolbar + 393, 110, 110, 180), 40) << "freq knob";
    EXPECT_GT (countBrighterThan (image, 590, toolbar + 415, 71, 55, 100), 10) << "bypass button";
    EXPECT_GT (countBrighterThan (image, 2, toolbar + 362, 150, 148, 200), 40) << "logo";
}

// A parameter the host changes moves its knob, and the editor writes nothing back.
TEST_F (EditorHostTest, ProductEditorFollowsAParameterChangedByTheHost)
{
    ASSERT_TRUE (openEditor());
    const int mix = instance().findParameter ("mix");
    ASSERT_GE (mix, 0);

    ASSERT_TRUE (editor().runUntil ([&] { return countBrighterThan (editor().capture(), 376, toolbar + 393, 78, 78, 180) > 20; }, testsupport::patienceMs));
    editor().run (300);
    const auto before = editor().capture();

    instance().clearEvents();
    instance().setParameter (mix, 0.0f);
    EXPECT_TRUE (editor().runUntil ([&] { return ! sameRegion (editor().capture(), before, 376, toolbar + 393, 78, 78); }, testsupport::patienceMs));
    editor().run (100);
    EXPECT_EQ (instance().countEvents (audioMasterAutomate), 0);
    EXPECT_FLOAT_EQ (instance().getParameter (mix), 0.0f);
}

// Full screen puts the editor on the whole screen; the same button brings it back to the host's
// window at its old place and size.
TEST_F (EditorHostTest, ProductEditorGoesFullScreenAndBack)
{
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (editor().runUntil ([&] { return countBrighterThan (editor().capture(), 0, 0, 680, 29, 160) > 0; }, testsupport::patienceMs));
    const auto screen = display().getGeometry (display().getRootWindow());
    const auto host = editor().getWindow();

    const auto fullScreenWindow = [&]() -> unsigned long
    {
        for (auto w : newTopLevelWindows())
            if (w != host)
            {
                const auto g = display().getGeometry (w);
                if (g.width == screen.width && g.height == screen.height)
                    return w;
            }
        return 0;
    };

    editor().click (fullscreenButtonX (680), 14);
    ASSERT_TRUE (editor().runUntil ([&] { return fullScreenWindow() != 0; }, testsupport::patienceMs));
    // The toolbar is laid out again for the screen's width only once the window has its size:
    // wait until its right-hand glyphs show, or the click may land where no button is yet.
    ASSERT_TRUE (editor().runUntil ([&]
    {
        const auto w = fullScreenWindow();
        return w != 0 && countBrighterThan (display().capture (w), screen.width - 680, 0, 680, 29, 160) > 0;
    }, testsupport::patienceMs));
    editor().run (100);

    editor().click (fullscreenButtonX (screen.width), 14);
    ASSERT_TRUE (editor().runUntil ([&] { return fullScreenWindow() == 0; }, testsupport::patienceMs));

    // Back in the host's window once it is laid out there again.
    EXPECT_TRUE (editor().runUntil ([&] { return display().getGeometry (editor().getEditorWindow()).width == 680; }, testsupport::patienceMs));
    EXPECT_EQ (newTopLevelWindows(), std::vector<unsigned long> { host });
    const auto inner = display().getGeometry (editor().getEditorWindow());
    const auto outer = display().getGeometry (host);
    EXPECT_EQ (inner.x, outer.x);
    EXPECT_EQ (inner.y, outer.y);
    EXPECT_EQ (inner.width, 680);
    EXPECT_EQ (inner.height, 539);
    ASSERT_TRUE (editor().runUntil ([&] { return countBrighterThan (editor().capture(), 0, 0, 680, 29, 160) > 0; }, testsupport::patienceMs));
}

// The host closing the editor while it is full screen leaves no window and no thread behind, with
// audio running, and the instance goes right after.
TEST_F (EditorHostTest, ProductEditorClosedInFullScreenLeavesNothingBehind)
{
    startAudio();
    ASSERT_TRUE (openEditor());
    editor().run (100);
    closeEditor();
    const auto threadsBefore = [] { auto t = testsupport::threadNames(); std::sort (t.begin(), t.end()); return t; }();

    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (editor().runUntil ([&] { return countBrighterThan (editor().capture(), 0, 0, 680, 29, 160) > 0; }, testsupport::patienceMs));
    const auto host = editor().getWindow();
    editor().click (fullscreenButtonX (680), 14);
    ASSERT_TRUE (editor().runUntil ([&] { return newTopLevelWindows().size() == 2; }, testsupport::patienceMs));
    editor().run (200);

    closeEditor();
    EXPECT_TRUE (newTopLevelWindows().empty());
    EXPECT_FALSE (instance().isEditorOpen());
    (void) host;

    auto threadsAfter = testsupport::threadNames();
    std::sort (threadsAfter.begin(), threadsAfter.end());
    EXPECT_EQ (threadsAfter, threadsBefore);
    stopAudio();
}
