#pragma once

#include "calderwisp/editor/CurveSpans.h"
#include "kestrune/plot/OpenGLPlot.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

/** The product's plot: three layers (0 the filter curve, 1 the input spectrum, 2 the output
    spectrum), each packed into one row of the data texture. A frame draws the grid and marker
    lines with the ruler program, then all three curves, their fills, the crosshair and the
    fades in one full-screen pass of the line program. Frames are drawn only on request; while a
    fade runs the renderer asks for the next one itself. */
class MagnitudePlot  : public OpenGLPlot
{
public:
    /** The uniforms of the line program (curves, fills, crosshair, fades). */
    struct LineUniforms  : UniformTable
    {
        enum Name
        {
            resolution, dataTexResolution, dataTexture, dividePos, divideColAbove, divideColBelow,
            mainLineColour, mainLineThickness, fftLineColour, fftLineThickness, backgroundColour,
            lineCol0, lineCol1, lineCol2, lineCol3, lineThickness, lineStyle, plotMinY, plotMaxY,
            plotMinX, plotMaxX, auditoryMasking, time, maskH, maskV, lineAlpha, mousePosAndAlpha,
            dcLevel, numNames
        };

        static const char* const names[numNames];
        explicit LineUniforms (juce::OpenGLShaderProgram& p)  : UniformTable (p, names, numNames) {}
    };

    /** The uniforms of the grid program. */
    struct RulerUniforms  : UniformTable
    {
        enum Name { resolution, position, lineColour, darkenScreenCenter, maskH, maskV, mousePosAndAlpha, numNames };

        static const char* const names[numNames];
        explicit RulerUniforms (juce::OpenGLShaderProgram& p)  : UniformTable (p, names, numNames) {}
    };

    /** The embedded resources of the two programs. */
    static constexpr const char* lineShaderName = "LineShader_shader";
    static constexpr const char* rulerShaderName = "RulerShader_shader";

    /** Speed constants of the fades (larger is slower). */
    static constexpr double curveRate = 219.31568569324492;
    static constexpr double crosshairRate = 152.87712379549447;
    static constexpr double fastRate = 66.43856189774725;

    /** A value that moves towards its target a little every frame. The step covers the same
        share of the distance per second whatever the frame rate: at 60 frames per second the
        share per frame is 2^(-rate / 60) (about 0.08 for the curves, 0.17 for the crosshair,
        0.46 with the fast rate), at other rates it scales accordingly. */
    struct AnimatedValue
    {
        explicit AnimatedValue (double initialRate) noexcept  : rate (initialRate) {}

        /** The share of the remaining distance covered in a frame of dt seconds. */
        static double stepFraction (double rate, double dt) noexcept;

        /** Moves current towards target (at most maxStep); once within threshold it snaps. */
        void step (double dt) noexcept;
        bool isSettled() const noexcept { return std::abs (target - current) <= threshold; }

        double maxStep = 0.2;
        double target = 0.2;
        double threshold = 0.00001;
        /** Written by the message thread, read by the render thread. */
        std::atomic<double> rate;
        double current = 0.0;
    };

    /** The frame that a first frame (no previous frame time) counts as, in seconds. */
    static constexpr double nominalFrameSeconds = 1.0 / 60.0;

    /** The lowest and highest pixel positions the data texture holds. */
    static constexpr float lowestEncodedPixel = -200.0f;
    static constexpr float highestEncodedPixel = 16184.0f;

    MagnitudePlot();
    ~MagnitudePlot() override;

    void paint (juce::Graphics&) override;
    /** Builds the GL objects (OpenGLPlot::initialise) and the curve pass's span buffer, and
        notes the GL error state after it. */
    void initialise() override;
    void shutdown() override;
    /** Both programs, then the line program's cheaper variants (CurveSpans::Variant). */
    void buildShaders() override;
    void render() override;
    /** Packs the layer's row; a frame is asked for only when the row, the bounds or anything
        else the frame reads of the layer changed. */
    void layerValuesChanged (PlotLayer*) override;
    void rebuildLayerBuffers() override;

    /** UI scale (line lengths, paddings). */
    void setScale (float);
    float getScale() const;
    /** Half the sample rate: position of the second dashed marker. Rebuild the buffers after it. */
    void setNyquistFrequency (float hz);
    float getNyquistFrequency() const;
    /** The display settings last applied; the fast setting also switches the fade rates. */
    void setFastAnimations (bool);
    void setHighContrast (bool);
    bool getFastAnimations() const noexcept { return fastAnimations.load(); }
    bool getHighContrast() const noexcept { return highContrast.load(); }

    /** The 24-bit texel value of a pixel position: 9 fractional bits, offset 200, limited to
        0 .. 0x800000; NaN counts as the lowest position of the plot. */
    static juce::uint32 encodeTexel (float pixelValue) noexcept;
    /** The pixel position a texel value stands for, as the line program decodes it. */
    static float decodeTexel (juce::uint32 texel) noexcept  { return (float) texel / 512.0f + lowestEncodedPixel; }
    /** A pixel position limited to what the texture holds (NaN goes to the bottom). */
    static float clampPixel (float pixelValue) noexcept;

    /** minY, maxY, firstX, lastX of a layer's pixel values, in plot pixels. */
    using CurveBounds = std::array<int, 4>;
    static CurveBounds computeCurveBounds (const std::vector<float>& values, int plotWidth, int plotHeight, float scale);

    /** Integer x of a frequency on the plot's logarithmic axis; none when it is not a number
        (a non-positive frequency or range). */
    static std::optional<int> frequencyToX (float hz, float minHz, float maxHz, int width);
    /** Frequency lines (every 10 kHz up to 320 kHz but 20 kHz) then level lines (every 10). */
    static std::vector<Segment> gridSegments (float minHz, float maxHz, float minLevel, float maxLevel,
                                              int width, int height, float scale);
    /** Short dashes at 20 kHz, then longer dashes at the Nyquist frequency, down to the control
        strip; none when the plot is too low for it. */
    static std::vector<Segment> markerSegments (float minHz, float maxHz, float nyquistHz,
                                                int width, int height, float scale);
    /** Each channel to the power 2.2; alpha unchanged. */
    static std::array<float, 4> linearLight (juce::Colour) noexcept;
    /** The accent colour with its hue rotated: the bands beyond hearing. */
    static juce::Colour dividerColour();

    /** The area in which a press shows the crosshair: above the control strip. */
    static juce::Rectangle<int> crosshairArea (int width, int height, float scale);

    /** The four fades in drawing order: filter, input, output, crosshair. */
    AnimatedValue filterAlpha { curveRate }, inputAlpha { curveRate }, outputAlpha { curveRate },
                  crosshairAlpha { crosshairRate };

    //==============================================================================
    /** The clock of the fades (milliseconds); juce::Time::getMillisecondCounter unless replaced. */
    void setFrameClock (std::function<juce::uint32()>);
    /** Drawn values of the four fades (filter, input, output, crosshair). */
    std::array<double, 4> getCurrentAlphas() const;
    bool areFadesSettled() const;
    /** Frames drawn since construction. */
    int getFramesDrawn() const noexcept { return framesDrawn.load(); }
    /** Frames the layers' uploads have asked for since construction. */
    int getFramesRequestedByLayers() const noexcept { return framesRequestedByLayers.load(); }
    /** glGetError at the end of the last initialise and of the last frame. */
    GLenum getErrorAfterInitialise() const noexcept { return errorAfterInitialise.load(); }
    GLenum getErrorAfterFrame() const noexcept { return errorAfterFrame.load(); }
    /** Values per row and rows in use of the data texture. */
    int getValuesPerRow() const;
    int getRowsInUse() const;
    /** A copy of the data image (null before the first layer upload). */
    juce::Image getDataImageCopy() const;
    /** Whether the variant's own program is built (else its spans take the whole program). */
    bool hasLineVariant (CurveSpans::Variant) const;
    /** Whether the curve pass shades only the spans (a depth buffer and the span program). */
    bool shadesOnlySpans() const;

    static constexpr const char* spanShaderName = "SpanShader_shader";

protected:
    /** The source text of an embedded shader resource; empty when it is missing. */
    virtual juce::String getShaderSource (const juce::String& resourceName) const;
    juce::String getProgramSource (Program) const override;

private:
    PlotLayer* layerAt (int index) const noexcept;
    juce::Point<int> getMouseInPlot() const;
    void drawGrid (int width, int height, juce::Point<int> mouse);
    void drawCurves (int width, int height, juce::Point<int> mouse, juce::Point<int> viewport);
    /** The spans of every variant into the depth buffer, each at its variant's depth. */
    void drawSpanDepths();
    void setCurveUniforms (const LineUniforms&, int width, int height, juce::Point<int> mouse);
    /** This frame's spans, into the span buffer. */
    void uploadSpans (int width, int height, juce::Point<int> viewport);

    /** A variant of the line program with its uniforms. */
    struct LineVariant
    {
        std::unique_ptr<juce::OpenGLShaderProgram> program;
        std::unique_ptr<LineUniforms> uniforms;
    };

    /** The depth the spans of a variant and its pass are drawn at. */
    static double depthOf (int variant) noexcept     { return 0.125 * (variant + 1); }

    /** What a frame reads of a layer besides its row: a change asks for a frame. */
    struct LayerLook
    {
        float displayAlpha = -1.0f, lineThickness = 0.0f, referenceLevel = 0.0f;
        juce::Colour lineColour;
        PlotLayer::Mask mask;
        bool operator== (const LayerLook&) const noexcept;
    };
    static LayerLook lookOf (const PlotLayer&);

    std::atomic<bool> fastAnimations { false }, highContrast { false };
    float nyquistFrequency = 40000.0f;   // under the plot lock
    float scale = 1.0f;                  // under the plot lock

    std::function<juce::uint32()> frameClock;
    std::atomic<int> framesDrawn { 0 }, framesRequestedByLayers { 0 };

    // Under the plot lock: each row of the data image as the line program decodes it, and the
    // look of each layer at its last upload.
    std::array<std::array<float, dataTextureWidth>, 3> rowPositions;
    std::array<LayerLook, 3> lastLooks;

    // Render thread, under the plot lock: the curve pass's spans, their vertices, the program
    // that draws them into the depth buffer, and the line program's variants (the whole program
    // is the base's line program). Without a depth buffer the whole program shades everything.
    std::vector<CurveSpans::Span> spans;
    CurveSpans::Vertices spanVertices;
    GLuint spanBuffer = 0;
    size_t spanBufferBytes = 0;      // its storage, made anew only to grow
    bool depthAvailable = false;
    std::unique_ptr<juce::OpenGLShaderProgram> spanProgram;
    std::unique_ptr<StandardAttributes> spanAttributes;
    std::array<LineVariant, CurveSpans::numVariants> lineVariants;
    // The uniforms of the base's two programs, made again with each program.
    std::unique_ptr<LineUniforms> lineUniforms;
    std::unique_ptr<RulerUniforms> rulerUniforms;
    std::atomic<GLenum> errorAfterInitialise { 0 }, errorAfterFrame { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MagnitudePlot)
};
