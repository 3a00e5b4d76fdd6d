/*
 * Draws the grid and the three curves with OpenGL. Layers report new values through
 * layerValuesChanged, which packs them into one row each of a data image and asks for a frame;
 * render uploads that image as a texture when it is dirty, steps the fades, draws the grid and
 * then shades the curves from the texture. When a depth buffer and the span program are available,
 * CurveSpans limits the shading to spans of the plot, else one full quad is shaded. plotLock
 * guards what the render thread shares with the others. Geometry set by rebuildLayerBuffers waits
 * until the draw methods upload it.
 */
#include "calderwisp/editor/MagnitudePlot.h"

#include "calderwisp/editor/CurveSpans.h"
#include "kestrune/editor/EmbeddedResources.h"
#include "kestrune/lookandfeel/ThemePalette.h"

#include <cmath>

// The strings have to match the uniform names in the shader source. The setUniform helpers below
// skip a null handle, so a program that lacks a uniform can still be drawn with.
const char* const MagnitudePlot::LineUniforms::names[] =
{
    "resolution", "dataTexResolution", "dataTexture", "dividePos", "divideColAbove", "divideColBelow",
    "mainLineColour", "mainLineThickness", "fftLineColour", "fftLineThickness", "backgroundColour",
    "lineCol0", "lineCol1", "lineCol2", "lineCol3", "lineThickness", "lineStyle", "plotMinY", "plotMaxY",
    "plotMinX", "plotMaxX", "auditoryMasking", "time", "maskH", "maskV", "lineAlpha", "mousePosAndAlpha",
    "dcLevel"
};

const char* const MagnitudePlot::RulerUniforms::names[] =
{
    "resolution", "position", "lineColour", "darkenScreenCenter", "maskH", "maskV", "mousePosAndAlpha"
};


using namespace juce::gl;

namespace
{
    /** A stage with a definition put right after its version line. */
    juce::String withDefinition (const juce::String& stage, const juce::String& definition)
    {
        // GLSL wants the version line ahead of other code, so the definition goes directly after
        // it. A stage without a version line comes back unchanged, without the definition.
        juce::StringArray lines;
        lines.addLines (stage);

        for (int i = 0; i < lines.size(); ++i)
        {
            if (lines[i].trimStart().startsWith ("#version"))
            {
                lines.insert (i + 1, "#define " + definition);
                return lines.joinIntoString ("\n") + "\n";
            }
        }

        return stage;
    }

    constexpr int accentColourIndex = 17;
    constexpr juce::uint32 maxTexel = 0x800000;

    void setUniform (const juce::OpenGLShaderProgram::Uniform* u, float a, float b)
    {
        // A null handle is skipped here and in the overloads below, so callers need no test of
        // their own.
        if (u != nullptr) u->set (a, b);
    }

    void setUniform (const juce::OpenGLShaderProgram::Uniform* u, float a, float b, float c)
    {
        if (u != nullptr) u->set (a, b, c);
    }

    void setUniform (const juce::OpenGLShaderProgram::Uniform* u, float a, float b, float c, float d)
    {
        if (u != nullptr) u->set (a, b, c, d);
    }

    void setUniform (const juce::OpenGLShaderProgram::Uniform* u, const std::array<float, 4>& v)
    {
        if (u != nullptr) u->set (v[0], v[1], v[2], v[3]);
    }

    /** (outer start, outer end, inner start, inner end) of a mask, horizontally and vertically. */
    std::array<float, 4> maskH (const PlotLayer::Mask& m, int width)
    {
        // With a width of 800, left 36, right 0, leftFade 60 and rightFade 50 this gives 36, 800,
        // 96, 750: the curve fades in from 36 to 96 and out from 750 to 800.
        return { (float) m.left, (float) (width - m.right), (float) (m.left + m.leftFade),
                 (float) (width - m.right - m.rightFade) };
    }

    std::array<float, 4> maskV (const PlotLayer::Mask& m, int height)
    {
        return { (float) m.top, (float) (height - m.bottom), (float) (m.top + m.topFade),
                 (float) (height - m.bottom - m.bottomFade) };
    }
}

//==============================================================================
double MagnitudePlot::AnimatedValue::stepFraction (double rate, double dt) noexcept
{
    // 2^(-rate / 60) of the distance per frame at 60 frames per second, and the same share per
    // second at any other frame rate.
    const double perNominalFrame = std::exp2 (-rate * nominalFrameSeconds);
    // At rate 60 a frame of 1/60 s covers half the distance, and a late frame of 1/30 s covers 1 -
    // 0.5 x 0.5 = 0.75, as two punctual frames would. A higher rate is slower: 120 covers a
    // quarter per frame.
    return 1.0 - std::pow (1.0 - perNominalFrame, dt / nominalFrameSeconds);
}

void MagnitudePlot::AnimatedValue::step (double dt) noexcept
{
    const double d = target - current;

    // maxStep caps the move of a single frame, so a long pause between frames cannot make the
    // value jump by more than that. A negative dt counts as 0.
    if (std::abs (d) > threshold)
        current += juce::jlimit (-maxStep, maxStep, d * stepFraction (rate.load(), juce::jmax (0.0, dt)));

    // A value that has come within the threshold is at its target in this very frame: no further
    // frame is asked for on its account, so it must not be left just short of it.
    if (std::abs (target - current) <= threshold)
        current = target;
}

//==============================================================================
MagnitudePlot::MagnitudePlot()
    : frameClock ([] { return juce::Time::getMillisecondCounter(); })
{
    // The data image starts cleared: every texel decodes to the lowest position.
    for (auto& row : rowPositions)
        row.fill (lowestEncodedPixel);
}

MagnitudePlot::~MagnitudePlot()
{
    // The render thread must stop before the fades and the clock go.
    shutdownOpenGL();
}

// Left empty because render draws the plot through the OpenGL context.
void MagnitudePlot::paint (juce::Graphics&) {}

// Stores the scale and nothing else: grid and marker lines keep their old lengths until
// rebuildLayerBuffers runs.
void MagnitudePlot::setScale (float newScale)
{
    const ScopedPlotLock lock (plotLock);
    scale = newScale;
}

float MagnitudePlot::getScale() const
{
    const ScopedPlotLock lock (plotLock);
    return scale;
}

// The marker line moves to the new frequency when rebuildLayerBuffers next computes the segments.
void MagnitudePlot::setNyquistFrequency (float hz)
{
    const ScopedPlotLock lock (plotLock);
    nyquistFrequency = hz;
}

float MagnitudePlot::getNyquistFrequency() const
{
    const ScopedPlotLock lock (plotLock);
    return nyquistFrequency;
}

void MagnitudePlot::setFastAnimations (bool fast)
{
    // The rates are set without plotLock; step fetches them with load(), so a fade that is under
    // way goes on from its current value at the new speed.
    fastAnimations = fast;
    filterAlpha.rate = fast ? fastRate : curveRate;
    inputAlpha.rate = fast ? fastRate : curveRate;
    outputAlpha.rate = fast ? fastRate : curveRate;
    crosshairAlpha.rate = fast ? fastRate : crosshairRate;
}

void MagnitudePlot::setHighContrast (bool high)
{
    highContrast = high;
}

void MagnitudePlot::setFrameClock (std::function<juce::uint32()> clock)
{
    const ScopedPlotLock lock (plotLock);
    frameClock = std::move (clock);
    // 0 stands for no earlier frame: the next render steps by the nominal frame time instead of a
    // difference between two unrelated clocks. An empty clock makes render fall back on JUCE's
    // millisecond counter.
    lastFrameTime = 0;
}

std::array<double, 4> MagnitudePlot::getCurrentAlphas() const
{
    const ScopedPlotLock lock (plotLock);
    return { filterAlpha.current, inputAlpha.current, outputAlpha.current, crosshairAlpha.current };
}

bool MagnitudePlot::areFadesSettled() const
{
    const ScopedPlotLock lock (plotLock);
    return filterAlpha.isSettled() && inputAlpha.isSettled() && outputAlpha.isSettled() && crosshairAlpha.isSettled();
}

int MagnitudePlot::getValuesPerRow() const
{
    const ScopedPlotLock lock (plotLock);
    return valuesPerRow;
}

int MagnitudePlot::getRowsInUse() const
{
    const ScopedPlotLock lock (plotLock);
    return rowsInUse;
}

juce::Image MagnitudePlot::getDataImageCopy() const
{
    const ScopedPlotLock lock (plotLock);
    // juce::Image shares its pixels between copies, so a real copy is made; otherwise the caller
    // would see later writes by layerValuesChanged without holding the lock.
    return dataImage.isValid() ? dataImage.createCopy() : juce::Image();
}

//==============================================================================
float MagnitudePlot::clampPixel (float v) noexcept
{
    // jlimit would let NaN through. It counts as the largest encodable y instead, which is the
    // furthest down, as y grows downwards.
    if (std::isnan (v))
        return highestEncodedPixel;

    return juce::jlimit (lowestEncodedPixel, highestEncodedPixel, v);
}

// Packs a pixel position into 24 bits in steps of 1/512 pixel, shifted by 200 so that positions
// above the plot stay positive. Position 0 becomes 200 x 512 = 102400 and 100.25 becomes 153728.
// The limit maxTexel corresponds to position 16184.
juce::uint32 MagnitudePlot::encodeTexel (float pixelValue) noexcept
{
    // Limited in floating point, so no NaN or infinity reaches the integer conversion.
    const double e = ((double) clampPixel (pixelValue) + 200.0) * 512.0 + 0.5;
    return (juce::uint32) juce::jlimit (0.0, (double) maxTexel, e);
}

// Returns, in this order, the smallest and largest y and the first and last x that the curve can
// touch, widened by a margin h that grows with the scale. The shader uniforms and CurveSpans rely
// on the order. An empty or wholly collapsed range is returned as a pair of zeros.
MagnitudePlot::CurveBounds MagnitudePlot::computeCurveBounds (const std::vector<float>& values,
                                                              int plotWidth, int plotHeight, float uiScale)
{
    // The extremes start crossed over, so the first value replaces both; with no values they stay
    // crossed and are turned into zeros at the end.
    int minY = 9999999, maxY = -9999999, firstX = 0, lastX = 0;
    const int h = (int) (8.5f * uiScale);
    const int n = (int) values.size();
    const auto H = (float) plotHeight;
    bool leadingBelow = true;

    for (int j = 0; j < n; ++j)
    {
        const float v = clampPixel (values[(size_t) j]);
        const int whole = (int) v;
        minY = juce::jmin (minY, whole - h);
        maxY = juce::jmax (maxY, whole + h);

        // Steps over the run of values below the bottom edge at the start of the curve. firstX
        // ends at the last index of that run, one sample before the curve comes into view.
        if (leadingBelow)
        {
            if (v > H)
                firstX = j;
            else
                leadingBelow = false;
        }

        // The last index at or above the bottom edge wins; later values lie below the plot.
        if (v <= H)
            lastX = j;
    }

    if (n > 0)
    {
        // Turns indices into pixels. With 400 values over 800 pixels and h = 8, a leading run up
        // to index 9 gives 18 - 8 = 10, and a last visible index of 300 gives 600 + 8 = 608.
        firstX = juce::jmax (0, juce::roundToInt ((float) firstX * (float) plotWidth / (float) n) - h);
        lastX = juce::jmin (plotWidth + 1, juce::roundToInt ((float) lastX * (float) plotWidth / (float) n) + h);
    }
    else
    {
        firstX = lastX = 0;
    }

    // A curve that lies wholly below the plot ends up here: 400 such values over 800 pixels give
    // firstX 790 and lastX 8, so the range becomes empty.
    if (firstX >= lastX)
        firstX = lastX = 0;

    if (minY >= maxY)
        minY = maxY = 0;

    return { minY, maxY, firstX, lastX };
}

// Maps a frequency to a pixel column on a logarithmic axis. From 8000 to 500000 Hz over 1000
// pixels, 20000 Hz gives 221. The result may lie outside the plot, so callers that care must test
// it.
std::optional<int> MagnitudePlot::frequencyToX (float hz, float minHz, float maxHz, int width)
{
    const float x = (float) width * (std::log10 (hz) - std::log10 (minHz)) / (std::log10 (maxHz) - std::log10 (minHz));

    // Zero or negative frequencies and an empty range give an infinity or NaN, and converting
    // those or a huge float to int is undefined, so they yield no position.
    if (! std::isfinite (x) || std::abs (x) > 1.0e9f)
        return std::nullopt;

    return (int) x;
}

std::vector<OpenGLPlot::Segment> MagnitudePlot::gridSegments (float minHz, float maxHz, float minLevel, float maxLevel,
                                                              int width, int height, float uiScale)
{
    std::vector<Segment> segments;
    const auto W = (float) width;
    const auto H = (float) height;
    // Vertical lines stop 130 scaled units above the bottom edge.
    const auto B = (float) (height - (int) (130.5f * uiScale));

    for (int k = 1; k <= 32; ++k)
    {
        if (k == 2)
            continue;   // 20 kHz has its dashed marker instead

        if (const auto x = frequencyToX (10000.0f * (float) k, minHz, maxHz, width))
            if (*x >= 0 && *x <= width)
                segments.push_back ({ (float) *x, 0.0f, (float) *x, B });
    }

    // Rounds the range inwards to multiples of 10 dB: levels from -180 to 10 give top 10, bottom
    // -180 and count 19, so 20 candidate lines.
    const float top = std::floor (0.1f * maxLevel) * 10.0f;
    const float bottom = std::ceil (0.1f * minLevel) * 10.0f;

    if (top >= bottom && maxLevel != minLevel)
    {
        const int count = (int) ((top - bottom) / 10.0f);

        for (int k = 0; k <= count; ++k)
        {
            const float v = top - 10.0f * (float) k;
            // The line is moved up by one pixel, so the one for maxLevel itself lands at -1 and is
            // dropped, while the one for minLevel lands on the last row, H - 1.
            const float y = H * (maxLevel - v) / (maxLevel - minLevel) - 1.0f;

            if (y >= 0.0f && y <= H)
                segments.push_back ({ 0.0f, y, W, y });
        }
    }

    return segments;
}

std::vector<OpenGLPlot::Segment> MagnitudePlot::markerSegments (float minHz, float maxHz, float nyquistHz,
                                                                int width, int height, float uiScale)
{
    std::vector<Segment> segments;
    const auto B = (float) (height - (int) (130.5f * uiScale));

    // Needed because the dash loop below adds its first dash without looking at B.
    if (B <= 0.0f)
        return segments;

    const auto addDashes = [&] (float hz, float length, float spacing)
    {
        const auto x = frequencyToX (hz, minHz, maxHz, width);

        // A spacing of 0 or less would keep the loop from ending. A Nyquist frequency of 0 has no
        // position, so it gets no marker.
        if (! x.has_value() || spacing <= 0.0f)
            return;

        for (int k = 0;; ++k)
        {
            const float s = (float) k * spacing;

            // Tests where a dash starts, not where it ends: with B = 25 at scale 1 the Nyquist
            // dashes start at 0, 10 and 20, and the last one runs on to 28.
            if (k > 0 && s >= B)
                break;

            segments.push_back ({ (float) *x, s, (float) *x, s + length });
        }
    };

    addDashes (20000.0f, 2.0f * uiScale, 4.0f * uiScale);
    addDashes (nyquistHz, 8.0f * uiScale, 10.0f * uiScale);
    return segments;
}

// Undoes the display gamma with a plain power of 2.2, so that the curve shader gets linear values;
// 128 becomes about 0.22. Alpha is a coverage, not a brightness, and is just divided by 255.
std::array<float, 4> MagnitudePlot::linearLight (juce::Colour c) noexcept
{
    return { std::pow ((float) c.getRed() / 255.0f, 2.2f), std::pow ((float) c.getGreen() / 255.0f, 2.2f),
             std::pow ((float) c.getBlue() / 255.0f, 2.2f), (float) c.getAlpha() / 255.0f };
}

juce::Colour MagnitudePlot::dividerColour()
{
    return ThemePalette::get (accentColourIndex).withRotatedHue (0.25f);
}

juce::Rectangle<int> MagnitudePlot::crosshairArea (int width, int height, float uiScale)
{
    // The height is held at 0 or more, so a plot shorter than the 140 unit strip at the bottom has
    // an empty area and shows no crosshair.
    return { 0, 0, width, juce::jmax (0, height - (int) (140.5f * uiScale)) };
}

//==============================================================================
PlotLayer* MagnitudePlot::layerAt (int index) const noexcept
{
    return layers[index];
}

bool MagnitudePlot::LayerLook::operator== (const LayerLook& o) const noexcept
{
    return displayAlpha == o.displayAlpha && lineThickness == o.lineThickness && referenceLevel == o.referenceLevel
        && lineColour == o.lineColour && mask == o.mask;
}

// Collects the settings that change the picture while the curve's values stay the same.
// layerValuesChanged compares them with the last set to decide whether a frame is needed; a new
// setting that affects drawing has to be added here and to operator==.
MagnitudePlot::LayerLook MagnitudePlot::lookOf (const PlotLayer& layer)
{
    LayerLook look;
    look.displayAlpha = layer.getDisplayAlpha();
    look.lineThickness = layer.lineThickness;
    look.referenceLevel = layer.referenceLevel;
    look.lineColour = layer.lineColour;
    look.mask = layer.getMask();
    return look;
}

// Takes over a layer's pixel values, bounds and look, and asks for a frame when something differs
// from before. The row in the image is the layer's index in the plot. A layer that was not added
// has index -1 and leaves the rows and looks alone.
void MagnitudePlot::layerValuesChanged (PlotLayer* layer)
{
    const ScopedPlotLock lock (plotLock);

    // Made at full texture size and cleared on first use; later calls write into the same image,
    // whatever the number of values.
    if (! dataImage.isValid())
        dataImage = juce::Image (juce::Image::ARGB, textureWidth, textureHeight, true);

    // Read before the assignment, so the very first call counts as a change.
    bool changed = rowsInUse != 3;
    rowsInUse = 3;
    const int i = layers.indexOf (layer);

    if (i >= 0 && layer->valuesReady)
    {
        const auto& values = layer->pixelValues;   // the layer's own thread: no copy needed
        const int n = (int) values.size();
        // Values beyond textureWidth are not stored. valuesPerRow is one number for the three
        // rows, so the layers are expected to deliver equally many values; the last call sets it.
        const int count = juce::jmin (n, textureWidth);
        changed = changed || valuesPerRow != count;
        valuesPerRow = count;

        if (i < textureHeight && n > 0)
        {
            juce::Image::BitmapData pixels (dataImage, 0, i, valuesPerRow, 1, juce::Image::BitmapData::readWrite);

            for (int j = 0; j < valuesPerRow; ++j)
            {
                const auto e = encodeTexel (values[(size_t) j]);
                // Full alpha keeps the 24 bits intact, as PixelARGB is premultiplied. It also
                // makes a packed value differ from a cleared texel, so a position that encodes to
                // 0 is still written the first time.
                const auto packed = 0xff000000u | e;
                auto* texel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (j, 0));

                if (texel->getNativeARGB() == packed)
                    continue;

                texel->setARGB (255, (juce::uint8) ((e >> 16) & 0xff), (juce::uint8) ((e >> 8) & 0xff), (juce::uint8) (e & 0xff));
                changed = true;

                if (i < (int) rowPositions.size())
                    rowPositions[(size_t) i][(size_t) j] = decodeTexel (e);
            }
        }

        const auto bounds = computeCurveBounds (values, plotWidth, plotHeight, scale);
        // Bounds can change without a texel doing so, for instance when the plot's height or scale
        // changes, and the shader needs them too.
        changed = changed || ! std::equal (bounds.begin(), bounds.end(), layer->curveBounds);
        std::copy (bounds.begin(), bounds.end(), layer->curveBounds);

        // render clears the flag after its upload. A change made between two frames just sets it
        // again, so several calls cost one upload.
        if (changed)
            imageDirty = true;
    }

    if (juce::isPositiveAndBelow (i, (int) lastLooks.size()))
    {
        const auto look = lookOf (*layer);

        if (! (look == lastLooks[(size_t) i]))
        {
            // Remembered so that a restyled curve with unchanged values gets exactly one request
            // for its new look.
            lastLooks[(size_t) i] = look;
            changed = true;
        }
    }

    // Unchanged values ask for no frame: a still curve costs nothing.
    if (changed)
    {
        ++framesRequestedByLayers;
        openGLContext.triggerRepaint();
    }
}

// Computes the grid and marker lines from the plot's size, range, scale and Nyquist frequency, so
// it has to be called after a change to one of these. drawGrid does the upload for buffers that
// are pending.
void MagnitudePlot::rebuildLayerBuffers()
{
    const ScopedPlotLock lock (plotLock);

    // Without buffers there is nothing to fill yet.
    if (gridBuffers.empty())
        return;

    setLineSegments (*gridBuffers[0], gridSegments (minFrequency, maxFrequency, minValue, maxValue,
                                                    plotWidth, plotHeight, scale));

    if (gridBuffers.size() >= 2)
        setLineSegments (*gridBuffers[1], markerSegments (minFrequency, maxFrequency, nyquistFrequency,
                                                          plotWidth, plotHeight, scale));
}

void MagnitudePlot::initialise()
{
    {
        const ScopedPlotLock lock (plotLock);

        // Without a depth buffer the curve pass shades the whole plot; a driver may answer the
        // question with an error instead of 0.
        GLint depthBits = 0;
        glGetFramebufferAttachmentParameteriv (GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
        // glGetError hands out a recorded error and clears it, so an error left by an earlier call
        // would switch the depth path off as well; the plot then shades the full quad.
        depthAvailable = glGetError() == GL_NO_ERROR && depthBits > 0;
        glGenBuffers (1, &spanBuffer);
    }

    OpenGLPlot::initialise();
    // Reading the error here also clears it, so it does not show up in errorAfterFrame.
    errorAfterInitialise = glGetError();
}

juce::String MagnitudePlot::getShaderSource (const juce::String& resourceName) const
{
    int size = 0;

    // A missing or empty resource gives an empty string.
    if (const char* data = getNamedResource (resourceName.toRawUTF8(), size))
        if (size > 0)
            return juce::String::fromUTF8 (data, size);

    return {};
}

juce::String MagnitudePlot::getProgramSource (Program which) const
{
    return getShaderSource (which == Program::line ? lineShaderName : rulerShaderName);
}

void MagnitudePlot::shutdown()
{
    {
        const ScopedPlotLock lock (plotLock);

        // The handles go before the programs they belong to.
        lineUniforms.reset();
        rulerUniforms.reset();

        if (spanBuffer != 0)
            glDeleteBuffers (1, &spanBuffer);

        spanBuffer = 0;
        // The storage went with the buffer; a size of 0 makes uploadSpans allocate again when a
        // new context starts.
        spanBufferBytes = 0;
        spanAttributes.reset();
        spanProgram.reset();

        for (auto& v : lineVariants)
            v = {};
    }

    OpenGLPlot::shutdown();
}

// Builds the programs and the uniform handles that go with them: the line and ruler programs
// through the base class, then the line variants and the span program. It needs a current context,
// as it compiles shaders.
void MagnitudePlot::buildShaders()
{
    const ScopedPlotLock lock (plotLock);
    // The old addresses tell afterwards whether the base class replaced a program, since handles
    // are bound to the program they were looked up in.
    const auto* lineBefore = lineProgram.get();
    const auto* rulerBefore = rulerProgram.get();
    OpenGLPlot::buildShaders();

    // A program that did not build again keeps its old uniforms.
    if (lineProgram != nullptr && (lineProgram.get() != lineBefore || lineUniforms == nullptr))
        lineUniforms = std::make_unique<LineUniforms> (*lineProgram);
    if (rulerProgram != nullptr && (rulerProgram.get() != rulerBefore || rulerUniforms == nullptr))
        rulerUniforms = std::make_unique<RulerUniforms> (*rulerProgram);

    const auto source = getShaderSource (lineShaderName);
    const auto vertexStage = splitShaderSource (source, vertexMarker);
    const auto fragmentStage = splitShaderSource (source, fragmentMarker);

    // A variant that does not build leaves its spans to the whole program.
    for (int v = CurveSpans::everything + 1; v < CurveSpans::numVariants; ++v)
    {
        auto& variant = lineVariants[(size_t) v];
        variant = {};

        // The variants share the vertex stage and the fragment text; they differ by the number
        // that LINE_VARIANT is defined as.
        if (auto program = compileProgram (vertexStage, withDefinition (fragmentStage, "LINE_VARIANT " + juce::String (v))))
        {
            // The handles are looked up before the program pointer is moved away.
            variant.uniforms = std::make_unique<LineUniforms> (*program);
            variant.program = std::move (program);
        }
    }

    const auto spanSource = getShaderSource (spanShaderName);

    if (auto program = compileProgram (splitShaderSource (spanSource, vertexMarker), splitShaderSource (spanSource, fragmentMarker)))
    {
        // Attributes and program are replaced together. When the span program does not build, the
        // earlier pair is kept, and with no pair at all shadesOnlySpans stays false.
        spanAttributes = std::make_unique<StandardAttributes> (*program);
        spanProgram = std::move (program);
    }
}

bool MagnitudePlot::hasLineVariant (CurveSpans::Variant v) const
{
    const ScopedPlotLock lock (plotLock);
    return v == CurveSpans::everything ? lineProgram != nullptr : lineVariants[(size_t) v].program != nullptr;
}

// The span path needs all of these at once: depth bits, a built program with a position attribute,
// and the vertex buffer. drawCurves calls this while render already holds plotLock, so the lock
// must allow its owner to enter again.
bool MagnitudePlot::shadesOnlySpans() const
{
    const ScopedPlotLock lock (plotLock);
    return depthAvailable && spanProgram != nullptr && spanAttributes != nullptr && spanAttributes->position >= 0
           && spanBuffer != 0;
}

juce::Point<int> MagnitudePlot::getMouseInPlot() const
{
    // The frame holds the message manager lock (component painting is on), so the component
    // hierarchy can be read here.
    return getLocalPoint (nullptr, juce::Desktop::getMousePosition());
}

// Draws one frame with plotLock held throughout, so no layer can change the image or bounds
// halfway. Targets are set and stepped first, then the texture is brought up to date, then grid
// and curves are drawn, the curves blending over the grid.
void MagnitudePlot::render()
{
    const ScopedPlotLock lock (plotLock);
    OpenGLPlot::render();

    const int W = plotWidth;
    const int H = plotHeight;
    const auto renderingScale = openGLContext.getRenderingScale();
    const auto mouse = getMouseInPlot();

    // The viewport is in physical pixels while W and H are logical: 800 x 600 at a rendering scale
    // of 1.5 gives 1200 x 900.
    const juce::Point<int> viewport (juce::roundToInt (W * renderingScale), juce::roundToInt (H * renderingScale));
    glViewport (0, 0, viewport.x, viewport.y);
    glClearColor (backgroundColour.getFloatRed(), backgroundColour.getFloatGreen(),
                  backgroundColour.getFloatBlue(), backgroundColour.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable (GL_MULTISAMPLE);
    glDisable (GL_LINE_SMOOTH);
    glDisable (GL_DEPTH_TEST);

    const auto alphaOf = [this] (int i) { auto* l = layerAt (i); return l != nullptr ? l->getDisplayAlpha() : 0.0f; };
    const float a0 = alphaOf (0), a1 = alphaOf (1), a2 = alphaOf (2);
    filterAlpha.target = a0;
    // With both spectra at full alpha the input is drawn at half strength so that the output
    // stands out. Once either is hidden or dimmed below 1, the input keeps its own alpha.
    inputAlpha.target = a1 * a2 == 1.0f ? a1 * 0.5f : a1;
    outputAlpha.target = a2;
    // The crosshair fades in while the plot is pressed and the mouse is over the part above the
    // bottom strip, and fades out otherwise.
    crosshairAlpha.target = plotPressed && crosshairArea (W, H, scale).contains (mouse) ? 1.0 : 0.0;

    const auto now = frameClock != nullptr ? frameClock() : juce::Time::getMillisecondCounter();
    // Unsigned subtraction gives the right difference even when the millisecond counter wraps
    // round between two frames.
    const double dt = lastFrameTime != 0 ? (double) (now - lastFrameTime) / 1000.0 : nominalFrameSeconds;
    lastFrameTime = now;

    for (auto* value : { &filterAlpha, &inputAlpha, &outputAlpha, &crosshairAlpha })
        value->step (dt);

    // The flag stays set while there is no texture yet, so the data is uploaded as soon as one
    // exists.
    if (imageDirty && dataImage.isValid() && dataTexture != nullptr)
    {
        dataTexture->loadImage (dataImage);
        imageDirty = false;
    }

    if (rulerProgram != nullptr)
        drawGrid (W, H, mouse);

    if (lineProgram != nullptr)
        drawCurves (W, H, mouse, viewport);

    // JUCE draws the child components after this with the same context: they need fill mode
    // whichever passes ran.
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram (0);

    // Asks for the next frame while a fade is still moving. step puts a value exactly on its
    // target once it is near, which ends the chain of frames.
    for (auto* value : { &filterAlpha, &inputAlpha, &outputAlpha, &crosshairAlpha })
    {
        if (! value->isSettled())
        {
            openGLContext.triggerRepaint();
            break;
        }
    }

    errorAfterFrame = glGetError();
    ++framesDrawn;
}

void MagnitudePlot::drawGrid (int W, int H, juce::Point<int> mouse)
{
    rulerProgram->use();

    for (size_t i = 0; i < gridBuffers.size(); ++i)
    {
        auto& buffer = *gridBuffers[i];

        // The upload happens here because it needs the context, which the threads that set the
        // segments may not have.
        if (buffer.pending)
            uploadGeometry (buffer);

        if (! buffer.uploaded)
            continue;

        glPolygonMode (GL_FRONT_AND_BACK, GL_LINE);
        glDisable (GL_LINE_SMOOTH);
        glLineWidth (1.0f);

        const auto& u = *rulerUniforms;
        setUniform (u[RulerUniforms::resolution], (float) W, (float) H);
        // The plot's geometry is relative to the layer area, whose corner is handed over as the
        // offset.
        setUniform (u[RulerUniforms::position], (float) layerArea.getX(), (float) layerArea.getY());
        setUniform (u[RulerUniforms::maskH], maskH (mask, W));
        setUniform (u[RulerUniforms::maskV], maskV (mask, H));
        setUniform (u[RulerUniforms::mousePosAndAlpha], (float) mouse.x, (float) mouse.y, (float) crosshairAlpha.current, 0.0f);
        // Buffer 0, the grid, is fainter than the markers. This colour is passed as it is, not
        // through linearLight as the curve colours are.
        setUniform (u[RulerUniforms::lineColour], 240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f,
                    (i == 0 ? 32.0f : 59.0f) / 255.0f);

        glBindBuffer (GL_ARRAY_BUFFER, buffer.vertexBuffer);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffer.indexBuffer);
        rulerAttributes->enable (openGLContext);
        // The null pointer is an offset into the bound index buffer, so that buffer has to be
        // bound first.
        glDrawElements (GL_LINES, buffer.indexCount, GL_UNSIGNED_INT, nullptr);
        rulerAttributes->disable (openGLContext);
    }
}

// Gathers what the frame shows, lets CurveSpans cut it into spans and writes their vertices into
// the span buffer. The fades must have been stepped by then, as the spans depend on the current
// alphas.
void MagnitudePlot::uploadSpans (int W, int H, juce::Point<int> viewport)
{
    CurveSpans::Frame frame;
    const AnimatedValue* alphas[] = { &filterAlpha, &inputAlpha, &outputAlpha };

    for (size_t k = 0; k < 3; ++k)
    {
        auto& l = frame.layers[k];
        // Points into rowPositions without copying; the lock held by render keeps the rows still
        // meanwhile.
        l.positions = rowPositions[k].data();
        l.alpha = (float) alphas[k]->current;

        if (auto* layer = layerAt ((int) k))
            std::copy (layer->curveBounds, layer->curveBounds + 4, l.bounds.begin());
    }

    frame.textureWidth = textureWidth;
    frame.valuesPerRow = valuesPerRow;
    frame.width = (float) W;
    frame.height = (float) H;
    frame.viewportWidth = viewport.x;
    frame.viewportHeight = viewport.y;
    frame.filterThickness = layerAt (0) != nullptr ? layerAt (0)->lineThickness : 0.0f;
    // Layer 1 stands for both spectra, as it does in setCurveUniforms, so the two must be styled
    // with the same width.
    frame.spectrumThickness = layerAt (1) != nullptr ? layerAt (1)->lineThickness : 0.0f;
    // Converted to float before the test, so the decision matches the float that the shader is
    // given.
    frame.crosshair = (float) crosshairAlpha.current > 0.0f;

    CurveSpans::build (frame, spans);
    CurveSpans::toVertices (spans, viewport.x, viewport.y, spanVertices);

    // The storage is sized for the most spans a viewport this wide can have and kept, so a frame
    // only writes into it (no driver allocation per frame).
    const auto needed = spanVertices.data.size() * sizeof (float);
    const auto most = (size_t) (CurveSpans::numGroups (viewport.x) * CurveSpans::maxSpansPerGroup
                                * CurveSpans::verticesPerSpan * CurveSpans::floatsPerVertex) * sizeof (float);

    glBindBuffer (GL_ARRAY_BUFFER, spanBuffer);

    // The buffer grows when a wider viewport needs it and does not shrink. Passing null allocates
    // without writing data.
    if (spanBufferBytes < std::max (needed, most))
    {
        spanBufferBytes = std::max (needed, most);
        glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) spanBufferBytes, nullptr, GL_DYNAMIC_DRAW);
    }

    if (needed > 0)
        glBufferSubData (GL_ARRAY_BUFFER, 0, (GLsizeiptr) needed, spanVertices.data.data());
}

// Writes the depth mask that drawCurves then tests against. It leaves the depth test on and depth
// writing off, which the passes after it depend on.
void MagnitudePlot::drawSpanDepths()
{
    // Depth only: each span filled at its variant's depth, whatever was there.
    spanProgram->use();
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    glDisable (GL_CULL_FACE);
    glEnable (GL_DEPTH_TEST);
    glDepthFunc (GL_ALWAYS);
    glDepthMask (GL_TRUE);
    glColorMask (GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

    glBindBuffer (GL_ARRAY_BUFFER, spanBuffer);
    spanAttributes->enable (openGLContext);

    for (int v = 0; v < CurveSpans::numVariants; ++v)
    {
        if (spanVertices.count[(size_t) v] == 0)
            continue;

        // Equal near and far values put each fragment at exactly this depth, whatever z the vertex
        // has.
        glDepthRange (depthOf (v), depthOf (v));
        glDrawArrays (GL_TRIANGLES, spanVertices.first[(size_t) v], spanVertices.count[(size_t) v]);
    }

    spanAttributes->disable (openGLContext);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The curve passes may compare depths but must not alter them, or later variants would test
    // against changed values.
    glDepthMask (GL_FALSE);
}

// Shades the curves with one full quad, or with the span depths laid down first and one quad per
// variant. It needs lineProgram, and returns without drawing while the quad has no geometry on the
// GPU.
void MagnitudePlot::drawCurves (int W, int H, juce::Point<int> mouse, juce::Point<int> viewport)
{
    auto& quad = quadBuffers[0];

    if (quad == nullptr)
        return;

    if (quad->pending)
        uploadGeometry (*quad);

    if (! quad->uploaded)
        return;

    const bool onlySpans = shadesOnlySpans();

    if (onlySpans)
    {
        uploadSpans (W, H, viewport);
        drawSpanDepths();
    }

    // Texture unit 0 is the one setCurveUniforms gives to the sampler.
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, dataTexture != nullptr ? dataTexture->getTextureID() : 0);
    glDisable (GL_CULL_FACE);
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
    // Bound after the span pass, because uploadSpans and drawSpanDepths bind their own vertex
    // buffer to the same target.
    glBindBuffer (GL_ARRAY_BUFFER, quad->vertexBuffer);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, quad->indexBuffer);

    const auto drawQuad = [&] (juce::OpenGLShaderProgram& program, const LineUniforms& uniforms)
    {
        program.use();
        // Uniform values belong to a program, so each variant needs the full set after its use
        // call.
        setCurveUniforms (uniforms, W, H, mouse);
        lineAttributes->enable (openGLContext);
        glDrawElements (GL_TRIANGLES, quad->indexCount, GL_UNSIGNED_INT, nullptr);
        lineAttributes->disable (openGLContext);
    };

    if (! onlySpans)
    {
        drawQuad (*lineProgram, *lineUniforms);
    }
    else
    {
        // The full-screen quad once per variant: the depth test passes only that variant's
        // spans, and the scissor keeps the rasteriser to their box.
        glDepthFunc (GL_EQUAL);
        glEnable (GL_SCISSOR_TEST);

        for (int v = 0; v < CurveSpans::numVariants; ++v)
        {
            const auto& box = spanVertices.box[(size_t) v];

            // An empty box means that the variant has no spans in this frame.
            if (box.x0 == box.x1)
                continue;

            // The whole program draws everything right, also where a variant is missing.
            const auto& variant = lineVariants[(size_t) v];
            // glScissor counts from the bottom while the box counts from the top. In a viewport
            // 900 high, a box from 100 to 300 starts at 900 - 300 = 600 and is 200 high.
            glScissor (box.x0, viewport.y - box.y1, box.x1 - box.x0, box.y1 - box.y0);
            // Must be the same call as in drawSpanDepths: GL_EQUAL passes just where both passes
            // produce an identical depth.
            glDepthRange (depthOf (v), depthOf (v));

            if (variant.program != nullptr)
                drawQuad (*variant.program, *variant.uniforms);
            else
                drawQuad (*lineProgram, *lineUniforms);
        }

        // Puts the state back for the child components drawn after this. Depth writing matters for
        // the next frame too, as glClear leaves the depth buffer alone while it is off.
        glDisable (GL_SCISSOR_TEST);
        glDepthRange (0.0, 1.0);
        glDepthFunc (GL_LESS);
        glDepthMask (GL_TRUE);
        glDisable (GL_DEPTH_TEST);
    }

    glBindTexture (GL_TEXTURE_2D, 0);
    glDisable (GL_CULL_FACE);
}

// Expects its program to be in use. Uniforms of a layer that does not exist are left as they were,
// apart from the bounds and the reference positions, which become 0.
void MagnitudePlot::setCurveUniforms (const LineUniforms& u, int W, int H, juce::Point<int> mouse)
{
    setUniform (u[LineUniforms::resolution], (float) W, (float) H);
    setUniform (u[LineUniforms::dataTexResolution], (float) valuesPerRow, (float) rowsInUse,
                (float) textureWidth, (float) textureHeight);
    setUniform (u[LineUniforms::mousePosAndAlpha], (float) mouse.x, (float) mouse.y, (float) crosshairAlpha.current);
    setUniform (u[LineUniforms::dividePos], dividerPositions[0], dividerPositions[1], dividerPositions[2]);

    const auto divider = linearLight (dividerColour());
    setUniform (u[LineUniforms::divideColBelow], divider);
    setUniform (u[LineUniforms::divideColAbove], divider);

    if (auto* sampler = u[LineUniforms::dataTexture])
        sampler->set ((GLint) 0);

    // Turned round from the layers' own arrays: the first index is the bound, in the order
    // computeCurveBounds returns them, and the second is the layer, so each uniform gets one bound
    // for three curves.
    std::array<std::array<float, 3>, 4> bounds {};

    for (int i = 0; i < 3; ++i)
        if (auto* layer = layerAt (i))
            for (int b = 0; b < 4; ++b)
                bounds[(size_t) b][(size_t) i] = (float) layer->curveBounds[b];

    setUniform (u[LineUniforms::plotMinY], bounds[0][0], bounds[0][1], bounds[0][2]);
    setUniform (u[LineUniforms::plotMaxY], bounds[1][0], bounds[1][1], bounds[1][2]);
    setUniform (u[LineUniforms::plotMinX], bounds[2][0], bounds[2][1], bounds[2][2]);
    setUniform (u[LineUniforms::plotMaxX], bounds[3][0], bounds[3][1], bounds[3][2]);

    if (auto* filter = layerAt (0))
    {
        setUniform (u[LineUniforms::mainLineColour], linearLight (filter->lineColour));
        setUniform (u[LineUniforms::mainLineThickness], filter->lineThickness, 10.0f * filter->lineThickness);
    }

    if (auto* input = layerAt (1))
    {
        setUniform (u[LineUniforms::fftLineColour], linearLight (input->lineColour));
        setUniform (u[LineUniforms::fftLineThickness], input->lineThickness, 3.0f * input->lineThickness);
    }

    setUniform (u[LineUniforms::lineAlpha], (float) filterAlpha.current, (float) inputAlpha.current,
                (float) outputAlpha.current);

    // One mask is handed over, that of layer 1; a different mask on layer 0 or 2 has no effect
    // here.
    if (auto* input = layerAt (1))
    {
        setUniform (u[LineUniforms::maskH], maskH (input->getMask(), W));
        setUniform (u[LineUniforms::maskV], maskV (input->getMask(), H));
    }

    const auto referenceY = [this] (int i)
    {
        auto* layer = layerAt (i);
        return layer != nullptr ? layer->valueToPixel (layer->referenceLevel, (float) layer->getHeight()) : 0.0f;
    };

    // A far-away reference level must stay a finite number for the shader.
    setUniform (u[LineUniforms::dcLevel], juce::jlimit (-1.0e6f, 1.0e6f, referenceY (1)),
                juce::jlimit (-1.0e6f, 1.0e6f, referenceY (2)));

    auto background = linearLight (backgroundColour);
    // The alpha is 0 whatever backgroundColour holds; glClear has already painted the background
    // itself.
    background[3] = 0.0f;
    setUniform (u[LineUniforms::backgroundColour], background);
}
