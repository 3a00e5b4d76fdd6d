#pragma once

#include "calderwisp/editor/MagnitudeLayerStyles.h"
#include "calderwisp/editor/MagnitudePlot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace gltest
{
    /** The picture of the plot as shown on screen, 0xRRGGBB per pixel. */
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;

        bool isValid() const noexcept { return ! pixels.empty(); }
        uint32_t at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }
        /** Sum of red, green and blue. */
        int brightness (int x, int y) const;
    };

    /** A plot that can be told to find no source for one of its programs. */
    class TestPlot  : public MagnitudePlot
    {
    public:
        ~TestPlot() override { shutdownOpenGL(); }

        juce::String missingShader;

        using OpenGLPlot::releaseDataTexture;

        /** The data texture's GL name (0 without one); render thread. */
        GLuint dataTextureName() const { return dataTexture != nullptr ? dataTexture->getTextureID() : 0; }

    protected:
        juce::String getShaderSource (const juce::String& name) const override
        {
            return name == missingShader ? juce::String() : MagnitudePlot::getShaderSource (name);
        }
    };

    /** A small opaque component over the plot: child components must still be drawn. */
    struct Marker  : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (colour)); }
        static constexpr uint32_t colour = 0xff30c050;
    };

    /** The product's plot in a desktop window: three layers with the product's mapping over
        8 kHz to 198 kHz and -160 to 10 dB, a marker child at the top left, the grid masked out
        (so rows and columns can be checked without it), and a fade clock that advances a
        second per frame (so each fade finishes in a few frames). Skipped without a display. */
    class PlotOnScreenTest  : public ::testing::Test
    {
    protected:
        static constexpr int width = 680, height = 510;
        static constexpr uint32_t background = 0x101418;
        static constexpr float minHz = 8000.0f, maxHz = 198000.0f, minDb = -160.0f, maxDb = 10.0f;
        static constexpr int markerX = 4, markerY = 4, markerWidth = 24, markerHeight = 16;

        void SetUp() override;
        void TearDown() override;

        /** Adds the window to the desktop (or back to it). */
        void show();
        void hide();

        /** A flat curve at the level on layer i (twice: the first generation after attaching is
            not yet uploaded), shown or not. */
        void setFlatCurve (int layer, double level, bool shown);
        /** Pixel row of a level. */
        static float rowOfLevel (double level) { return (float) ((maxDb - level) * height / (maxDb - minDb)); }

        /** Asks for frames until one is drawn with every fade finished and the child components
            painted, then returns the picture on screen (the last one read after 5 s). */
        Picture drawAndRead();
        /** One frame, read back. */
        Picture readOnce();

        // The window outlives the plot: a context must be detached before its parent goes.
        std::array<PlotLayer, 3> layers;
        juce::Component window;
        TestPlot plot;
        Marker marker;
        std::atomic<juce::uint32> clock { 1 };
    };
}
