#pragma once

#include "kestrune/plot/PlotLayer.h"

#include <juce_opengl/juce_opengl.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** A recursive mutex with priority inheritance: the render thread holds it for whole frames, and
    the message thread must not wait behind a lower-priority holder. */
class PlotLock
{
public:
    PlotLock();
    ~PlotLock();

    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

private:
    pthread_mutex_t mutex;

    JUCE_DECLARE_NON_COPYABLE (PlotLock)
};

/** A component that draws plot layers with OpenGL on the render thread. It owns the GL objects (a
    data texture for the layers' pixel values, grid and quad geometry buffers, the line and ruler
    programs built from embedded sources), hands its layer area to the layers and hears of their
    new values. The message thread and the render thread meet under one plot lock; every value
    the render thread reads is written under that lock or is atomic. Subclasses draw (render) and
    build the grid (rebuildLayerBuffers).

    The GL context asks for a 3.2 core profile. A driver without GLSL 3.30 fails to compile the
    programs: their passes are skipped, the frame shows the background and JUCE still draws the
    child components. A new context (the window moved or was re-created) rebuilds every GL object;
    the layers' rows are packed again on the message thread, which owns the layers. */
class OpenGLPlot  : public juce::OpenGLAppComponent,
                    public PlotLayer::Listener,
                    private juce::AsyncUpdater
{
public:
    static constexpr int dataTextureWidth = 1024;
    static constexpr int dataTextureHeight = 4;
    static constexpr int maxSegments = 65535;

    /** A line segment in pixels relative to the grid origin. */
    struct Segment
    {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };

    /** One vertex and one index buffer, with a lock-free hand-over of new geometry from the
        producing thread to the render thread through three staging slots: the producer fills its
        write slot and swaps it with the shared one; the render thread swaps its read slot with
        the shared one and uploads what it got. */
    class GeometryBuffer
    {
    public:
        enum class Kind { lineSegments, quad };

        struct Slot
        {
            std::vector<float> vertices;        // x, y pairs
            std::vector<juce::uint32> indices;
            bool ready = false;
        };

        /** No GL objects yet (createBuffers makes them); the context, when given, is asked for a
            frame after each publish. */
        GeometryBuffer (Kind, juce::OpenGLContext* contextToRepaint);
        /** Deletes the GL buffers if they were made (the context must be current). */
        ~GeometryBuffer();

        /** Render thread: the two glGenBuffers calls. */
        void createBuffers();

        /** Producer side: the quad's corners and two triangles (only a quad buffer gets them). */
        void publishQuad();
        /** Producer side: two vertices per segment, x moved to the pixel centre (at most
            maxSegments; a quad buffer gets an empty geometry this way). */
        void publishSegments (const std::vector<Segment>&);

        /** Render thread: the newest published slot, or null when none is waiting or it holds no
            vertices (pending then stays set). */
        Slot* takePublished();
        /** Render thread, after uploading the slot takePublished gave: frees its arrays, clears
            pending and marks the GL buffers as holding data of the current size. */
        void finishUpload (Slot&);

        const Kind kind;
        GLuint vertexBuffer = 0, indexBuffer = 0;
        /** Indices of the last published geometry: the draw count. */
        int indexCount = 0;
        bool pending = false;
        /** The GL buffers hold data of the current size. */
        bool uploaded = false;

    private:
        void handOver (int newIndexCount);

        std::array<Slot, 3> slots;
        Slot* writeSlot;
        std::atomic<Slot*> sharedSlot;
        Slot* readSlot;
        juce::OpenGLContext* context;

        JUCE_DECLARE_NON_COPYABLE (GeometryBuffer)
    };

    /** Vertex inputs of a program. */
    class Attributes
    {
    public:
        virtual ~Attributes() = default;
        virtual void enable (juce::OpenGLContext&) = 0;
        virtual void disable (juce::OpenGLContext&) = 0;
    };

    /** The "aPosition" input (two floats per vertex), when the program has one. */
    class StandardAttributes  : public Attributes
    {
    public:
        explicit StandardAttributes (juce::OpenGLShaderProgram&);
        void enable (juce::OpenGLContext&) override;
        void disable (juce::OpenGLContext&) override;

        GLint position = -1;
    };

    /** One optional uniform handle per name: none when the program does not declare it. */
    class UniformTable
    {
    public:
        UniformTable (juce::OpenGLShaderProgram&, const char* const* names, int numNames);
        /** The handle of name index i, or null. */
        const juce::OpenGLShaderProgram::Uniform* operator[] (int i) const noexcept;

    private:
        std::vector<std::unique_ptr<juce::OpenGLShaderProgram::Uniform>> handles;
    };

    /** The plot's two programs: the curves over the data texture, and the grid lines. */
    enum class Program { line, ruler };

    /** Core profile, no continuous repainting, no multisampling. */
    OpenGLPlot();
    /** Detaches the context first, so shutdown runs while the plot is whole. */
    ~OpenGLPlot() override;

    void paint (juce::Graphics&) override;
    /** Gives every layer the layer area and regenerates its pixel values. */
    void resized() override;

    void initialise() override;
    void shutdown() override;
    /** Deletes the data textures let go of elsewhere; subclasses draw after it. */
    void render() override;

    /** Loads both programs; a new program replaces the old one only when it compiled and linked. */
    virtual void buildShaders();

    void layerValuesChanged (PlotLayer*) override;
    void highlightedAreaChanged (PlotLayer*) override;
    void maskChanged (PlotLayer*) override;

    /** Fills the grid buffers; nothing here. */
    virtual void rebuildLayerBuffers();

    /** Attaches a layer (not owned; it must outlive the plot): the plot draws it, listens to it and
        hides its component. Its index is its row in the data texture. */
    void addLayer (PlotLayer*);
    const juce::Array<PlotLayer*>& getLayers() const noexcept { return layers; }

    /** The grid's fade mask, in the order of PlotLayer::setMask; insets that together exceed the
        width are shrunk, fade widths are at least 0. Nothing else is notified or rebuilt.
        Message thread (it reads the component's width). */
    void setMask (int leftFade, int rightFade, int topFade, int bottomFade,
                  int left, int right, int top, int bottom);
    PlotLayer::Mask getMask() const;

    /** Bounds given to every layer (on the next resized) and the grid's origin. */
    void setLayerArea (juce::Rectangle<int>);
    juce::Rectangle<int> getLayerArea() const;
    void setFrequencyRange (float minimumHz, float maximumHz);
    void setValueRange (float minimum, float maximum);
    /** x of 20 Hz, x of 20 kHz and y of the level -60, in pixels. */
    void setDividerPositions (float x20Hz, float x20kHz, float yMinus60);
    void setBackgroundColour (juce::Colour);
    juce::Colour getBackgroundColour() const;
    /** The user holds the mouse pressed on the spectrum. */
    void setPlotPressed (bool);
    bool isPlotPressed() const noexcept { return plotPressed.load(); }

    void publishQuad (GeometryBuffer&);
    void setLineSegments (GeometryBuffer&, const std::vector<Segment>&);
    /** Render thread, inside a frame: uploads published geometry into the GL buffers. */
    void uploadGeometry (GeometryBuffer&);

    /** One stage of a combined source: the lines after a line holding the marker, up to a line
        holding the other stage's marker. Lines are split at line feeds, except between two
        single quotes. */
    static juce::String splitShaderSource (const juce::String& text, const juce::String& marker);

    static constexpr const char* vertexMarker = "#vertex___";
    static constexpr const char* fragmentMarker = "#fragment___";

    /** Whether each program is built (render thread state, read under the plot lock). */
    bool hasLineProgram() const;
    bool hasRulerProgram() const;

protected:
    /** The source text of a program, both stages behind their markers, as the owner of the plot
        has it; empty (here) leaves the program absent. */
    virtual juce::String getProgramSource (Program) const;

    /** Lets go of the data texture: at once with the context current on this thread, else its
        GL texture is deleted by the render thread (at its next frame or when the context closes). */
    void releaseDataTexture();

    /** A program of the two stages on the plot's context; null when either stage does not
        compile or the program does not link (the messages are not shown anywhere). */
    std::unique_ptr<juce::OpenGLShaderProgram> compileProgram (const juce::String& vertexStage,
                                                               const juce::String& fragmentStage);

    mutable PlotLock plotLock;
    using ScopedPlotLock = std::lock_guard<PlotLock>;

    juce::Array<PlotLayer*> layers;

    // Written by the message thread under the plot lock.
    juce::Rectangle<int> layerArea;
    float minFrequency = 20.0f, maxFrequency = 40000.0f;
    float minValue = -100.0f, maxValue = 10.0f;
    PlotLayer::Mask mask;
    std::array<float, 3> dividerPositions { 0.0f, 0.0f, 0.0f };
    juce::Colour backgroundColour { 0x00000000 };
    /** The plot's size as of the last resized. */
    int plotWidth = 0, plotHeight = 0;
    std::atomic<bool> plotPressed { false };

    juce::Image dataImage;
    int textureWidth = dataTextureWidth, textureHeight = dataTextureHeight;
    int valuesPerRow = 0, rowsInUse = 0;
    bool imageDirty = false;
    juce::uint32 lastFrameTime = 0;

    std::unique_ptr<juce::OpenGLTexture> dataTexture;
    /** Data textures let go of off the render thread, deleted by it. */
    std::vector<std::unique_ptr<juce::OpenGLTexture>> texturesToRelease;
    std::unique_ptr<juce::OpenGLShaderProgram> lineProgram, rulerProgram;
    std::unique_ptr<StandardAttributes> lineAttributes, rulerAttributes;
    std::vector<std::unique_ptr<GeometryBuffer>> gridBuffers;
    std::array<std::unique_ptr<GeometryBuffer>, 2> quadBuffers;

private:
    /** Re-packs every layer on the message thread after a new context: the layers belong to the
        message thread, and a context is created on the render thread. */
    void handleAsyncUpdate() override;
    bool buildProgram (Program, std::unique_ptr<juce::OpenGLShaderProgram>&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLPlot)
};
