#include "gl/PlotHarness.h"

#include "gl/WindowPixels.h"
#include "support/OnScreen.h"

#include <cmath>

namespace gltest
{

int Picture::brightness (int x, int y) const
{
    const auto p = at (x, y);
    return (int) ((p >> 16) & 0xff) + (int) ((p >> 8) & 0xff) + (int) (p & 0xff);
}

void PlotOnScreenTest::SetUp()
{
    if (! testsupport::prepareOnScreenTest())
        GTEST_SKIP() << "needs a display: run under xvfb-run, as ./test.sh does";

    for (auto& layer : layers)
    {
        layer.setBufferedToImage (false);
        layer.setRange (minDb, maxDb, minHz, maxHz);
        layer.setCentred (false);
        layer.setInverted (true);
        layer.setValueOffset (-10.0f);
        layer.slopeMode = 4;
        layer.interpolate = true;
    }

    MagnitudeLayerStyles::State styles;
    MagnitudeLayerStyles::updateLayerStyles (layers[0], layers[1], layers[2], styles);

    for (auto& layer : layers)
        plot.addLayer (&layer);

    plot.setFrameClock ([this] { return clock += 1000; });
    plot.setLayerArea ({ 0, 0, width, height });
    plot.setFrequencyRange (minHz, maxHz);
    plot.setValueRange (minDb, maxDb);
    plot.setBackgroundColour (juce::Colour (0xff000000 | background));
    plot.setNyquistFrequency (22050.0f);

    // As the display places them: 20 Hz lies left of the plot, 20 kHz at x 194, -60 dB at y 210.
    const auto logX = [] (float hz) { return (float) width * std::log (hz / minHz) / std::log (maxHz / minHz); };
    plot.setDividerPositions (logX (20.0f), logX (20000.0f), rowOfLevel (-60.0));

    window.setOpaque (true);
    window.addAndMakeVisible (plot);
    plot.addAndMakeVisible (marker);
    marker.setBounds (markerX, markerY, markerWidth, markerHeight);
    window.setBounds (60, 60, width, height);
    plot.setBounds (0, 0, width, height);

    // Insets that meet in the middle with no fade: the grid lines vanish everywhere.
    plot.setMask (0, 0, 0, 0, width / 2, width / 2, 0, 0);

    for (int i = 0; i < 3; ++i)
        setFlatCurve (i, -150.0, false);

    show();
}

void PlotOnScreenTest::TearDown()
{
    if (IsSkipped())
        return;

    hide();
    testsupport::dispatchPendingMessages();
}

void PlotOnScreenTest::show()
{
    window.addToDesktop (0);
    window.setVisible (true);
    testsupport::dispatchPendingMessages();
}

void PlotOnScreenTest::hide()
{
    window.removeFromDesktop();
    testsupport::dispatchPendingMessages();
}

void PlotOnScreenTest::setFlatCurve (int layer, double level, bool shown)
{
    const double frequencies[] = { 10.0, 1000.0, 1.0e6 };
    const double values[] = { level, level, level };
    auto& l = layers[(size_t) layer];
    l.shown = shown;
    l.setData (frequencies, values, 3);
    l.setData (frequencies, values, 3);
}

Picture PlotOnScreenTest::readOnce()
{
    const int before = plot.getFramesDrawn();
    plot.openGLContext.triggerRepaint();

    const bool drawn = testsupport::dispatchMessagesUntil ([&]
    {
        return plot.getFramesDrawn() > before && plot.areFadesSettled();
    });

    EXPECT_TRUE (drawn) << "no settled frame";

    Picture picture;
    std::atomic<bool> done { false };

    // Runs on the render thread before its next frame, so the last frame is on screen.
    plot.openGLContext.executeOnGLThread ([&] (juce::OpenGLContext&)
    {
        picture.width = width;
        picture.height = height;
        picture.pixels = readCurrentDrawable (width, height);
        done = true;
    }, false);

    EXPECT_TRUE (testsupport::dispatchMessagesUntil ([&] { return done.load(); })) << "picture not read";
    return picture;
}

Picture PlotOnScreenTest::drawAndRead()
{
    // The first frames of a new context can come before JUCE knows the component area it
    // paints the children into; a frame with the marker drawn is a complete one.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    Picture picture;

    do
    {
        picture = readOnce();

        if (picture.isValid() && picture.at (markerX + 1, markerY + 1) == (Marker::colour & 0xffffff))
            break;
    }
    while (juce::Time::getMillisecondCounter() < end);

    EXPECT_TRUE (picture.isValid());
    return picture;
}

} // namespace gltest
