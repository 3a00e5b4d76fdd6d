// The product display drawn by OpenGL, compared pixel by pixel with pictures kept as test data.
// The pictures were taken from the same input with the plot's original full-screen line pass;
// every later way of drawing (now the curve pass over its spans, with the line program's
// variants) must keep each pixel within 2/255 of them.
//
// To take the pictures again (only ever from a build whose picture is known to be right), run
//   KESTRUNE_WRITE_REFERENCE_PICTURES=1 gl_tests --gtest_filter='DisplayReferencePictureOnScreen.*'
// under a display; the files are written into the source tree's reference folder.

#include "gl/PlotHarness.h"
#include "gl/WindowPixels.h"

#include "calderwisp/editor/DisplayCurves.h"
#include "calderwisp/editor/FrequencyMagnitudeDisplay.h"
#include "support/OnScreen.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
    using gltest::Picture;

    constexpr double sampleRate = 48000.0;
    constexpr int tolerance = 2;

    /** One picture: the display at a size and scale, with some layers shown, perhaps dimmed,
        perhaps with the crosshair pressed at a point. */
    struct Case
    {
        const char* name;
        int width, height;
        float scale;
        bool inputShown, outputShown, dimmed;
        juce::Point<int> pressedAt;     // none when negative
    };

    const Case cases[] =
    {
        { "both-spectra-100",   680,  510, 1.0f, true,  true,  false, { -1, -1 } },
        { "both-spectra-150",  1020,  765, 1.5f, true,  true,  false, { -1, -1 } },
        { "both-spectra-full", 1920, 1051, 1.0f, true,  true,  false, { -1, -1 } },
        { "input-crosshair",    680,  510, 1.0f, true,  false, false, { 300, 180 } },
        { "output-dimmed-125",  850,  638, 1.25f, false, true, true,  { -1, -1 } },
    };

    juce::File referenceFolder()  { return juce::File (KESTRUNE_GL_REFERENCE_DIR); }

    /** A fixed, noise-like input spectrum in dB with a peak above the top of the plot, over
        log-spaced bins from 7 kHz to 36 kHz, and the default filter's curve over the same bins. */
    struct Curves
    {
        std::vector<double> frequencies, filter, input, output;

        Curves()
        {
            const int n = 900;
            juce::Random random (34);

            for (int i = 0; i < n; ++i)
            {
                const double f = 7000.0 * std::pow (36000.0 / 7000.0, i / (double) (n - 1));
                frequencies.push_back (f);
                const double peak = 58.0 * std::exp (-std::pow ((f - 12500.0) / 300.0, 2.0));
                input.push_back (-52.0 - 9.0 * std::log2 (f / 8000.0) + 5.0 * std::sin (f / 900.0)
                                 + 7.0 * (random.nextDouble() - 0.5) + peak);
            }

            DisplayCurves::FilterCurveDescription d;
            d.cutoff = 21000.0;
            d.order = 48.0;
            d.sampleRate = sampleRate;
            d.nyquistCot = 1.0 / std::tan (juce::MathConstants<double>::pi * d.cutoff / sampleRate);
            DisplayCurves::computeFilterCurveDb (d, frequencies, filter);

            for (size_t i = 0; i < frequencies.size(); ++i)
                output.push_back (input[i] + filter[i]);
        }
    };

    /** A tiny opaque child at the top left: a frame with it drawn has the children painted. */
    struct Corner  : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (colour)); }
        static constexpr uint32_t colour = 0xff30c050;
    };

    /** The display in a desktop window, laid out as the product editor lays it out. The window
        outlives the display: a context must be detached before its parent goes. */
    struct DisplayWindow
    {
        explicit DisplayWindow (const Case& c)
        {
            auto& plot = display.getPlot();
            display.scale = c.scale;
            for (ScalableComponent* s : std::initializer_list<ScalableComponent*> { &display.horizontalRuler, &display.verticalRuler, &display.logo })
                s->scale = c.scale;
            plot.setScale (c.scale);
            plot.setFrameClock ([this] { return clock += 1000; });
            plot.setBackgroundColour (juce::Colour (0xff232527).withMultipliedBrightness (1.2f));
            display.analyserInShown = c.inputShown;
            display.analyserOutShown = c.outputShown;
            display.dimmed = c.dimmed;

            window.setOpaque (true);
            window.addAndMakeVisible (display);
            plot.addAndMakeVisible (corner);
            corner.setBounds (0, 0, 2, 2);
            window.setBounds (0, 0, c.width, c.height);
            display.setBounds (0, 0, c.width, c.height);
            display.setRange (-160.0f, 10.0f, DisplayCurves::lowerFrequency, DisplayCurves::upperFrequency (sampleRate));
            display.setNyquistFrequency ((float) sampleRate * 0.5f);
            plot.setNyquistFrequency ((float) sampleRate * 0.5f);
            plot.rebuildLayerBuffers();
            display.updateLayerStyles();

            const Curves curves;
            const int n = (int) curves.frequencies.size();

            // Twice: the first generation after attaching is not uploaded yet.
            for (int pass = 0; pass < 2; ++pass)
            {
                display.getLayer (0).setData (curves.frequencies.data(), curves.filter.data(), n);
                display.getLayer (1).setData (curves.frequencies.data(), curves.input.data(), n);
                display.getLayer (2).setData (curves.frequencies.data(), curves.output.data(), n);
            }

            window.addToDesktop (0);
            window.setVisible (true);
            testsupport::dispatchPendingMessages();
        }

        ~DisplayWindow()
        {
            window.removeFromDesktop();
            testsupport::dispatchPendingMessages();
        }

        /** One frame with every fade finished, read back from the screen. */
        Picture readFrame()
        {
            auto& plot = display.getPlot();
            const int before = plot.getFramesDrawn();
            plot.openGLContext.triggerRepaint();

            EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&] { return plot.getFramesDrawn() > before && plot.areFadesSettled(); }))
                << "no settled frame";

            Picture picture;
            std::atomic<bool> done { false };

            // On the render thread before its next frame, so the last frame is on screen.
            plot.openGLContext.executeOnGLThread ([&] (juce::OpenGLContext&)
            {
                picture.width = plot.getWidth();
                picture.height = plot.getHeight();
                picture.pixels = gltest::readCurrentDrawable (picture.width, picture.height);
                done = true;
            }, false);

            EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&] { return done.load(); })) << "picture not read";
            return picture;
        }

        /** Frames until two in a row with the children drawn are the same (the first frames of a
            new context can come before JUCE knows the area it paints the children into). */
        Picture readSteadyPicture()
        {
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            Picture last;

            while (juce::Time::getMillisecondCounter() < end)
            {
                auto picture = readFrame();
                const bool complete = picture.isValid() && picture.at (0, 0) == (Corner::colour & 0xffffff);

                if (complete && last.isValid() && picture.pixels == last.pixels)
                    return picture;

                last = complete ? std::move (picture) : Picture();
            }

            ADD_FAILURE() << "the picture never settled";
            return last;
        }

        juce::Component window;
        FrequencyMagnitudeDisplay display;
        Corner corner;
        std::atomic<juce::uint32> clock { 1 };
    };

    juce::Image toImage (const Picture& p)
    {
        juce::Image image (juce::Image::RGB, p.width, p.height, false);

        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000 | p.at (x, y)));

        return image;
    }

    int channelDifference (uint32_t a, uint32_t b)
    {
        int largest = 0;

        for (int shift : { 0, 8, 16 })
            largest = juce::jmax (largest, std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)));

        return largest;
    }
}

TEST (DisplayReferencePictureOnScreen, EveryPixelStaysWithinTwoLevelsOfTheKeptPicture)
{
    if (! testsupport::prepareOnScreenTest())
        GTEST_SKIP() << "needs a display: run under xvfb-run, as ./test.sh does";

    const bool writing = std::getenv ("KESTRUNE_WRITE_REFERENCE_PICTURES") != nullptr;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DisplayWindow shown (c);
        auto& plot = shown.display.getPlot();

        if (c.pressedAt.x >= 0)
        {
            juce::Desktop::setMousePosition (plot.localPointToGlobal (c.pressedAt));
            ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return plot.getLocalPoint (nullptr, juce::Desktop::getMousePosition()) == c.pressedAt; }));
            plot.setPlotPressed (true);
        }

        const auto picture = shown.readSteadyPicture();
        ASSERT_TRUE (picture.isValid());

        // The picture compared is the one of the spans and the program's variants.
        EXPECT_TRUE (plot.shadesOnlySpans());
        for (int v = 0; v < CurveSpans::numVariants; ++v)
            EXPECT_TRUE (plot.hasLineVariant ((CurveSpans::Variant) v)) << v;
        ASSERT_EQ (picture.width, c.width);
        ASSERT_EQ (picture.height, c.height);
        const auto file = referenceFolder().getChildFile (juce::String (c.name) + ".png");

        if (writing)
        {
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (toImage (picture), out));
            continue;
        }

        const auto kept = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (kept.isValid()) << file.getFullPathName();
        ASSERT_EQ (kept.getWidth(), c.width);
        ASSERT_EQ (kept.getHeight(), c.height);

        int worst = 0, beyond = 0;
        juce::Point<int> first { -1, -1 };

        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                const auto expected = (uint32_t) kept.getPixelAt (x, y).getARGB() & 0xffffff;
                const int d = channelDifference (picture.at (x, y), expected);
                worst = juce::jmax (worst, d);

                if (d > tolerance && beyond++ == 0)
                    first = { x, y };
            }
        }

        EXPECT_EQ (beyond, 0) << "pixels off by more than " << tolerance << "/255, the first at " << first.x << ", " << first.y
                              << "; the largest difference " << worst;
    }
}
