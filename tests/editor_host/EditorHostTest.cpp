#include "support/host/ChildProgram.h"
#include "support/host/EditorFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using testsupport::EditorHostTest;

namespace
{
    uint32_t readBigEndian (const std::vector<uint8_t>& bytes, size_t at)
    {
        return ((uint32_t) bytes[at] << 24) | ((uint32_t) bytes[at + 1] << 16) | ((uint32_t) bytes[at + 2] << 8) | bytes[at + 3];
    }

    struct Chunk
    {
        std::string type;
        std::vector<uint8_t> data;
        bool crcMatches = false;
    };

    std::vector<Chunk> readChunks (const std::vector<uint8_t>& png)
    {
        std::vector<Chunk> chunks;
        for (size_t at = 8; at + 12 <= png.size();)
        {
            const uint32_t length = readBigEndian (png, at);
            Chunk chunk;
            chunk.type.assign (png.begin() + (long) at + 4, png.begin() + (long) at + 8);
            chunk.data.assign (png.begin() + (long) at + 8, png.begin() + (long) (at + 8 + length));
            const auto crc = crc32 (crc32 (0L, Z_NULL, 0), png.data() + at + 4, length + 4);
            chunk.crcMatches = crc == readBigEndian (png, at + 8 + length);
            chunks.push_back (chunk);
            at += 12 + length;
        }
        return chunks;
    }
}

// The writer is checked by decoding its output: chunk layout, checksums and the pixel rows.
TEST_F (EditorHostTest, PngHoldsThePixelsRowByRow)
{
    vsthost::RgbImage image;
    image.width = 3;
    image.height = 2;
    image.rgb = { 255, 0, 0,   0, 255, 0,   0, 0, 255,
                  1, 2, 3,     250, 128, 7, 255, 255, 255 };

    const auto png = vsthost::encodePng (image);
    ASSERT_GT (png.size(), 8u);
    EXPECT_EQ (std::vector<uint8_t> (png.begin(), png.begin() + 8), (std::vector<uint8_t> { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' }));

    const auto chunks = readChunks (png);
    ASSERT_EQ (chunks.size(), 3u);
    EXPECT_EQ (chunks[0].type, "IHDR");
    EXPECT_EQ (chunks[1].type, "IDAT");
    EXPECT_EQ (chunks[2].type, "IEND");
    for (const auto& chunk : chunks)
        EXPECT_TRUE (chunk.crcMatches) << chunk.type;

    EXPECT_EQ (chunks[0].data, (std::vector<uint8_t> { 0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0 }));

    std::vector<uint8_t> rows (64);
    uLongf rowsSize = (uLongf) rows.size();
    ASSERT_EQ (uncompress (rows.data(), &rowsSize, chunks[1].data.data(), (uLong) chunks[1].data.size()), Z_OK);
    rows.resize (rowsSize);
    EXPECT_EQ (rows, (std::vector<uint8_t> { 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                             0, 1, 2, 3, 250, 128, 7, 255, 255, 255 }));

    std::string error;
    EXPECT_FALSE (vsthost::writePng (image, "/nonexistent-folder/x.png", error));
    EXPECT_NE (error.find ("/nonexistent-folder/x.png"), std::string::npos) << error;
}

// A window of a known colour, read back through the same path a screenshot takes.
TEST_F (EditorHostTest, CaptureReadsTheWindowsPixels)
{
    auto* display = this->display().getDisplay();
    const unsigned long colour = 0x3366c9;

    // A 24-bit TrueColor screen takes the colour as the pixel value.
    ASSERT_EQ (DefaultDepth (display, DefaultScreen (display)), 24);
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 30, 64, 48, 0, colour, colour);
    XMapRaised (display, window);
    this->display().sync();

    ASSERT_TRUE (this->display().isViewable (window));

    // Only windows that name this process count as its own.
    const auto all = this->display().listTopLevelWindows();
    EXPECT_NE (std::find (all.begin(), all.end(), window), all.end());
    EXPECT_EQ (this->display().getWindowProcess (window), -1);
    EXPECT_TRUE (newTopLevelWindows().empty());
    const unsigned long pid = (unsigned long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    this->display().sync();
    EXPECT_EQ (this->display().getWindowProcess (window), (long) getpid());
    EXPECT_EQ (newTopLevelWindows(), std::vector<unsigned long> { window });

    const auto geometry = this->display().getGeometry (window);
    EXPECT_EQ (geometry.x, 40);
    EXPECT_EQ (geometry.y, 30);
    EXPECT_EQ (geometry.width, 64);
    EXPECT_EQ (geometry.height, 48);

    XClearWindow (display, window);
    this->display().sync();
    const auto image = this->display().capture (window);
    ASSERT_EQ (image.width, 64);
    ASSERT_EQ (image.height, 48);
    EXPECT_EQ (image.getPixel (0, 0), colour);
    EXPECT_EQ (image.getPixel (63, 47), colour);
    EXPECT_EQ (image.rgb.size(), (size_t) 64 * 48 * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ASSERT_EQ (image.getPixel (x, y), colour) << x << "," << y;

    XDestroyWindow (display, window);
    this->display().sync();
    EXPECT_TRUE (this->display().capture (window).isEmpty());
}

// The input a test sends reaches a window as a real device's would: another client sees the
// presses at window coordinates, the wheel as buttons 4 and 5, and keys by their codes.
TEST_F (EditorHostTest, XTestInputReachesTheWindowUnderThePointer)
{
    Display* watcher = XOpenDisplay (nullptr);
    ASSERT_NE (watcher, nullptr);
    const Window window = XCreateSimpleWindow (watcher, DefaultRootWindow (watcher), 100, 80, 200, 150, 0, 0, 0);
    XSelectInput (watcher, window, ButtonPressMask | ButtonReleaseMask | KeyPressMask);
    XMapRaised (watcher, window);
    XSync (watcher, False);
    XSetInputFocus (watcher, window, RevertToParent, CurrentTime);
    XSync (watcher, False);

    auto& x11 = display();
    const auto geometry = x11.getGeometry (window);
    ASSERT_EQ (geometry.x, 100);
    ASSERT_EQ (geometry.y, 80);

    x11.movePointer (geometry.x + 30, geometry.y + 40);
    x11.button (1, true);
    x11.button (1, false);
    x11.movePointer (geometry.x + 150, geometry.y + 20);
    x11.button (5, true);
    x11.button (5, false);
    EXPECT_TRUE (x11.key ("a", true));
    EXPECT_TRUE (x11.key ("a", false));
    EXPECT_FALSE (x11.key ("NoSuchKeyName", true));

    XSync (watcher, False);
    struct Seen { int type; int x; int y; unsigned int detail; };
    std::vector<Seen> seen;
    while (XPending (watcher) > 0)
    {
        XEvent event;
        XNextEvent (watcher, &event);
        if (event.type == ButtonPress || event.type == ButtonRelease)
            seen.push_back ({ event.type, event.xbutton.x, event.xbutton.y, event.xbutton.button });
        else if (event.type == KeyPress)
            seen.push_back ({ event.type, event.xkey.x, event.xkey.y, event.xkey.keycode });
    }

    const auto keycodeA = (unsigned int) XKeysymToKeycode (watcher, XStringToKeysym ("a"));
    ASSERT_EQ (seen.size(), 5u);
    const Seen expected[] = { { ButtonPress, 30, 40, 1 }, { ButtonRelease, 30, 40, 1 },
                              { ButtonPress, 150, 20, 5 }, { ButtonRelease, 150, 20, 5 },
                              { KeyPress, 150, 20, keycodeA } };
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ (seen[i].type, expected[i].type) << i;
        EXPECT_EQ (seen[i].x, expected[i].x) << i;
        EXPECT_EQ (seen[i].y, expected[i].y) << i;
        EXPECT_EQ (seen[i].detail, expected[i].detail) << i;
    }

    XDestroyWindow (watcher, window);
    XCloseDisplay (watcher);
    x11.sync();
}

TEST_F (EditorHostTest, EditorSizeAgreesWithTheEditorFlag)
{
    int width = -1, height = -1;
    const bool hasSize = instance().getEditorSize (width, height);

    // JUCE's wrapper clears the flag once the processor made no editor.
    EXPECT_EQ (hasSize, hasEditorFlag());

    if (hasSize)
    {
        EXPECT_GT (width, 0);
        EXPECT_GT (height, 0);

        int again = 0, againHeight = 0;
        EXPECT_TRUE (instance().getEditorSize (again, againHeight));
        EXPECT_EQ (again, width);
        EXPECT_EQ (againHeight, height);
    }
    else
    {
        acceptMissingEditorAssertions();
    }
}

// Opening puts the plug-in's window into the host's, at the size it gave; closing takes it out
// and leaves nothing on the screen. Without an editor, nothing opens and no window appears.
TEST_F (EditorHostTest, OpenShowsTheEditorInTheHostWindowAndCloseTakesItOut)
{
    const int errorsBefore = display().getErrorCount();
    int width = 0, height = 0;
    const bool hasSize = editor().getEditorSize (width, height);
    const bool opened = editor().open();
    EXPECT_EQ (opened, hasSize);
    EXPECT_EQ (editor().isOpen(), opened);
    EXPECT_EQ (instance().isEditorOpen(), opened);

    if (! opened)
    {
        EXPECT_FALSE (hasEditorFlag());
        EXPECT_TRUE (newTopLevelWindows().empty());
        editor().close();
        acceptMissingEditorAssertions();
        return;
    }

    ASSERT_TRUE (editor().waitForEditorWindow());
    EXPECT_EQ (newTopLevelWindows(), std::vector<unsigned long> { editor().getWindow() });

    const auto inner = display().getGeometry (editor().getEditorWindow());
    const auto outer = display().getGeometry (editor().getWindow());
    EXPECT_EQ (inner.x, outer.x);
    EXPECT_EQ (inner.y, outer.y);
    EXPECT_EQ (inner.width, width);
    EXPECT_EQ (inner.height, height);

    const auto image = editor().capture();
    EXPECT_EQ (image.width, editor().getWidth());
    EXPECT_EQ (image.height, editor().getHeight());

    editor().close();
    EXPECT_FALSE (instance().isEditorOpen());
    EXPECT_TRUE (newTopLevelWindows().empty());
    EXPECT_EQ (display().getErrorCount(), errorsBefore) << "the host's window requests failed";
}

namespace
{
    /** The slope of the least-squares line through the values, per step. */
    double fittedSlope (const std::vector<double>& values)
    {
        const double n = (double) values.size();
        double meanX = 0.0, meanY = 0.0;
        for (size_t i = 0; i < values.size(); ++i)
        {
            meanX += (double) i / n;
            meanY += values[i] / n;
        }

        double covariance = 0.0, variance = 0.0;
        for (size_t i = 0; i < values.size(); ++i)
        {
            covariance += ((double) i - meanX) * (values[i] - meanY);
            variance += ((double) i - meanX) * ((double) i - meanX);
        }
        return variance > 0.0 ? covariance / variance : 0.0;
    }
}

// A host opens and closes the editor many times while its audio thread keeps running: the
// processing never stops, nothing is left running, and memory stops growing. The first openings
// fill the GL driver's and the allocator's caches: the resident size grows by some 50 MB, over
// more openings on a loaded machine, and then moves up and down by a few MB. A leak shows as
// steady growth from opening to opening after that, measured by lines fitted to what the
// allocator holds and, for memory mapped past it, to the resident size.
TEST_F (EditorHostTest, OpenCloseCyclesWithAudioRunningLeaveNoThreadsOrGrowingMemory)
{
    auto& audio = startAudio();
    bool opened = false;

    // Each opening is closed again soon, whether or not its first frame was drawn by then.
    auto cycle = [&]
    {
        opened = openEditor();
        if (opened)
            editor().run (20);
        closeEditor();
    };

    constexpr int openings = 120, threadsFrom = 20, allocatedFrom = 20, residentFrom = 50;
    std::vector<double> allocated, resident;
    auto threadsBefore = testsupport::threadNames();

    for (int i = 0; i < openings; ++i)
    {
        if (i == threadsFrom)
            threadsBefore = testsupport::threadNames();

        cycle();
        allocated.push_back ((double) testsupport::allocatedKilobytes());
        resident.push_back ((double) testsupport::residentKilobytes());
    }

    auto threadsAfter = testsupport::threadNames();
    std::sort (threadsBefore.begin(), threadsBefore.end());
    std::sort (threadsAfter.begin(), threadsAfter.end());
    EXPECT_EQ (threadsAfter, threadsBefore);

    // Without a leak what the allocator holds moves by about 2 kB per opening, the resident
    // size by some tens of kB; a GL context left behind is some 200 kB, an editor's image 1.4 MB.
    const auto perOpening = [] (const std::vector<double>& values, int from)
    {
        return fittedSlope (std::vector<double> (values.begin() + from, values.end()));
    };
    const double allocatedGrowth = perOpening (allocated, allocatedFrom), residentGrowth = perOpening (resident, residentFrom);
    EXPECT_GT (resident.back(), 0.0);
    EXPECT_LT (allocatedGrowth, 32.0) << "allocated memory grew by " << allocatedGrowth << " kB per opening, from "
                                      << allocated[allocatedFrom] << " kB to " << allocated.back() << " kB";
    EXPECT_LT (residentGrowth, 100.0) << "resident memory grew by " << residentGrowth << " kB per opening, from "
                                      << resident[residentFrom] << " kB to " << resident.back() << " kB";

    // The audio thread still runs.
    const auto blocksBefore = audio.getBlocksProcessed();
    EXPECT_TRUE (editor().runUntil ([&] { return audio.getBlocksProcessed() > blocksBefore; }, testsupport::patienceMs));
    stopAudio();
    EXPECT_FALSE (audio.hasSeenNonFiniteOutput());

    if (! opened)
        acceptMissingEditorAssertions();
}

// What the plug-in writes to stderr is watched: a JUCE assertion line counts as soon as it was
// written, also when it came in pieces, and only once.
TEST_F (EditorHostTest, AssertionLinesOnStderrAreCounted)
{
    const int before = testsupport::StderrAssertionWatch::assertionCount();
    std::fprintf (stderr, "JUCE Assertion failure in WatchedFile.cpp:12\n");
    std::fflush (stderr);
    EXPECT_EQ (testsupport::StderrAssertionWatch::assertionCount(), before + 1);

    std::fprintf (stderr, "JUCE Assertion ");
    std::fflush (stderr);
    EXPECT_EQ (testsupport::StderrAssertionWatch::assertionCount(), before + 1);
    std::fprintf (stderr, "failure in WatchedFile.cpp:13\nan ordinary line\n");
    std::fflush (stderr);
    EXPECT_EQ (testsupport::StderrAssertionWatch::assertionCount(), before + 2);
    EXPECT_EQ (testsupport::StderrAssertionWatch::assertionsSince (before),
               (std::vector<std::string> { "JUCE Assertion failure in WatchedFile.cpp:12", "JUCE Assertion failure in WatchedFile.cpp:13" }));
    acceptAssertionsSoFar();
}

// The command-line host's picture of the editor is a PNG of the size the editor asks for; with
// no editor it fails and writes nothing.
TEST_F (EditorHostTest, CommandLineScreenshotIsAPngOfTheEditorsSize)
{
    int width = 0, height = 0;
    const bool hasEditor = instance().getEditorSize (width, height);

    char folder[] = "/tmp/kestrune-shot-XXXXXX";
    ASSERT_NE (mkdtemp (folder), nullptr);
    const std::string path = std::string (folder) + "/editor.png";

    const int status = testsupport::runProgram ({ KESTRUNE_VSTHOST_PATH, KESTRUNE_PLUGIN_PATH, "--editor-screenshot", path, "--wait", "200" }).status;
    const auto png = testsupport::readFileBytes (path);
    std::remove (path.c_str());
    rmdir (folder);

    if (! hasEditor)
    {
        EXPECT_EQ (status, 1);
        EXPECT_TRUE (png.empty());
        acceptMissingEditorAssertions();
        return;
    }

    EXPECT_EQ (status, 0);
    const auto chunks = readChunks (png);
    ASSERT_FALSE (chunks.empty());
    ASSERT_EQ (chunks[0].type, "IHDR");
    EXPECT_EQ (readBigEndian (chunks[0].data, 0), (uint32_t) width);
    EXPECT_EQ (readBigEndian (chunks[0].data, 4), (uint32_t) height);
}
