/*
 * Moves plot geometry and data textures between the message thread and the GL render thread, with
 * one recursive lock around the shared state. Producers fill a staging slot and swap it into a
 * shared pointer, which requests a frame; the upload swaps it out, copies it into GL buffers and
 * frees it. A new context builds textures, buffers and programs in initialise, and shutdown
 * deletes them while that context is still current. Frames run only on request, so code that
 * leaves work for the render thread must trigger one. Layers call back through the listener
 * methods, which do nothing here.
 */
#include "kestrune/plot/OpenGLPlot.h"


using namespace juce::gl;

//==============================================================================
PlotLock::PlotLock()
{
    // Recursion is needed because locked methods call each other: initialise holds the lock while
    // releaseDataTexture, publishQuad and buildShaders take it again, and resized holds it while a
    // layer calls back.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

PlotLock::~PlotLock()                   { pthread_mutex_destroy (&mutex); }
void PlotLock::lock() noexcept          { pthread_mutex_lock (&mutex); }
void PlotLock::unlock() noexcept        { pthread_mutex_unlock (&mutex); }
bool PlotLock::try_lock() noexcept      { return pthread_mutex_trylock (&mutex) == 0; }

//==============================================================================
OpenGLPlot::GeometryBuffer::GeometryBuffer (Kind k, juce::OpenGLContext* contextToRepaint)
    : kind (k), writeSlot (&slots[0]), sharedSlot (&slots[1]), readSlot (&slots[2]), context (contextToRepaint)
{
}

// Both names are zero until createBuffers runs, so a buffer without GL objects makes no GL call
// here.
OpenGLPlot::GeometryBuffer::~GeometryBuffer()
{
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);

    if (indexBuffer != 0)
        glDeleteBuffers (1, &indexBuffer);
}

void OpenGLPlot::GeometryBuffer::createBuffers()
{
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &indexBuffer);
}

void OpenGLPlot::GeometryBuffer::publishQuad()
{
    writeSlot->vertices.clear();
    writeSlot->indices.clear();

    if (kind == Kind::quad)
    {
        // Corners run bottom left, top left, top right, bottom right; the triangles 0-2-1 and
        // 0-3-2 share the diagonal and both wind counter-clockwise.
        writeSlot->vertices = { -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f };
        writeSlot->indices = { 0, 2, 1, 0, 3, 2 };
    }

    handOver ((int) writeSlot->indices.size());
}

void OpenGLPlot::GeometryBuffer::publishSegments (const std::vector<Segment>& segments)
{
    writeSlot->vertices.clear();
    writeSlot->indices.clear();

    if (kind == Kind::lineSegments)
    {
        // At the limit of 65535 segments there are 131070 vertices, beyond the reach of 16-bit
        // indices, hence the 32-bit ones.
        const auto count = juce::jmin (segments.size(), (size_t) maxSegments);
        writeSlot->vertices.reserve (count * 4);
        writeSlot->indices.reserve (count * 2);

        for (size_t k = 0; k < count; ++k)
        {
            const auto& s = segments[k];
            // Segment 3 with x1 = 10 gives a vertex at x 10.5 and the indices 6 and 7; y is passed
            // on unmoved.
            writeSlot->vertices.insert (writeSlot->vertices.end(), { s.x1 + 0.5f, s.y1, s.x2 + 0.5f, s.y2 });
            writeSlot->indices.push_back ((juce::uint32) (2 * k));
            writeSlot->indices.push_back ((juce::uint32) (2 * k + 1));
        }
    }

    handOver ((int) writeSlot->indices.size());
}

void OpenGLPlot::GeometryBuffer::handOver (int newIndexCount)
{
    // A kind's index count fixes its vertex count and index values too, so only a changed count
    // makes the upload allocate new storage.
    if (newIndexCount != indexCount)
        uploaded = false;

    indexCount = newIndexCount;

    // Marked before the swap, since the slot may be taken as soon as it is shared. The producer
    // gets back either a used slot or geometry nobody took, which the next publish overwrites, so
    // the newest wins.
    writeSlot->ready = true;
    writeSlot = sharedSlot.exchange (writeSlot);
    pending = true;

    if (context != nullptr)
        context->triggerRepaint();
}

OpenGLPlot::GeometryBuffer::Slot* OpenGLPlot::GeometryBuffer::takePublished()
{
    // Cleared before the slot goes back, so a second take with no publish in between finds an
    // unready slot and answers null instead of uploading stale geometry.
    readSlot->ready = false;
    readSlot = sharedSlot.exchange (readSlot);

    if (! readSlot->ready || readSlot->vertices.empty())
        return nullptr;

    return readSlot;
}

void OpenGLPlot::GeometryBuffer::finishUpload (Slot& slot)
{
    // Idle buffers keep no copy on the CPU side.
    std::vector<float>().swap (slot.vertices);
    // Swapping with a temporary returns the memory; clear would keep the capacity.
    std::vector<juce::uint32>().swap (slot.indices);
    pending = false;
    uploaded = true;
}

//==============================================================================
OpenGLPlot::StandardAttributes::StandardAttributes (juce::OpenGLShaderProgram& program)
    : position (glGetAttribLocation (program.getProgramID(), "aPosition"))
{
}

void OpenGLPlot::StandardAttributes::enable (juce::OpenGLContext&)
{
    // GL answers -1 for an input the linked program does not use; cast to unsigned it would name a
    // huge index.
    if (position < 0)
        return;

    // The null pointer is offset 0 into the buffer bound to GL_ARRAY_BUFFER, so the vertex buffer
    // must be bound before this call.
    glVertexAttribPointer ((GLuint) position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray ((GLuint) position);
}

void OpenGLPlot::StandardAttributes::disable (juce::OpenGLContext&)
{
    if (position >= 0)
        glDisableVertexAttribArray ((GLuint) position);
}

//==============================================================================
OpenGLPlot::UniformTable::UniformTable (juce::OpenGLShaderProgram& program, const char* const* names, int numNames)
{
    for (int i = 0; i < numNames; ++i)
    {
        // An undeclared name still takes a place, a null one, so that table index i keeps matching
        // names[i].
        if (glGetUniformLocation (program.getProgramID(), names[i]) >= 0)
            handles.push_back (std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, names[i]));
        else
            handles.push_back (nullptr);
    }
}

const juce::OpenGLShaderProgram::Uniform* OpenGLPlot::UniformTable::operator[] (int i) const noexcept
{
    return juce::isPositiveAndBelow (i, (int) handles.size()) ? handles[(size_t) i].get() : nullptr;
}

//==============================================================================
OpenGLPlot::OpenGLPlot()
{
    // Before the native context exists (the plot is not on screen yet): without it a legacy
    // context is created and the programs do not compile.
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.setContinuousRepainting (false);
}

OpenGLPlot::~OpenGLPlot()
{
    // Context first: until it is detached, initialise may still run and trigger another async
    // update, which the next line then cancels.
    shutdownOpenGL();
    cancelPendingUpdate();
}

void OpenGLPlot::paint (juce::Graphics&) {}

void OpenGLPlot::resized()
{
    const ScopedPlotLock lock (plotLock);
    plotWidth = getWidth();
    plotHeight = getHeight();

    for (auto* layer : layers)
    {
        // Setting equal bounds changes nothing in a component, so the values are regenerated
        // explicitly; a layer with data then reports back to the plot under the lock held here.
        layer->setBounds (layerArea);
        layer->generatePixelValues();
    }
}

void OpenGLPlot::initialise()
{
    const ScopedPlotLock lock (plotLock);

    // The rows packed so far go into the new texture with the first frame; the layers are read
    // again on the message thread, which owns them.
    if (dataImage.isValid())
        imageDirty = true;

    triggerAsyncUpdate();

    releaseDataTexture();
    dataTexture = std::make_unique<juce::OpenGLTexture>();

    for (int i = 0; i < 2; ++i)
    {
        auto buffer = std::make_unique<GeometryBuffer> (GeometryBuffer::Kind::lineSegments, &openGLContext);
        buffer->createBuffers();
        gridBuffers.push_back (std::move (buffer));
    }

    // After the grid buffers exist, because an override fills them.
    rebuildLayerBuffers();

    for (auto& quad : quadBuffers)
    {
        quad.reset();
        quad = std::make_unique<GeometryBuffer> (GeometryBuffer::Kind::quad, &openGLContext);
        quad->createBuffers();
        publishQuad (*quad);
    }

    buildShaders();

    // JUCE leaves a new context current on its render thread when the frame that made it goes
    // no further (no repaint asked yet, or the editor closing): the context then cannot be made
    // current elsewhere to be destroyed, and stays with the thread. Every frame makes it
    // current again for itself.
    juce::OpenGLContext::deactivateCurrentContext();
}

void OpenGLPlot::shutdown()
{
    const ScopedPlotLock lock (plotLock);

    // The texture is either deleted at once or moved to texturesToRelease, so clearing that list
    // afterwards covers both ways.
    releaseDataTexture();
    texturesToRelease.clear();
    lineProgram.reset();
    rulerProgram.reset();
    lineAttributes.reset();
    rulerAttributes.reset();

    for (auto& quad : quadBuffers)
        quad.reset();

    while (! gridBuffers.empty())
        gridBuffers.pop_back();
}

void OpenGLPlot::render()
{
    const ScopedPlotLock lock (plotLock);
    texturesToRelease.clear();
}

void OpenGLPlot::releaseDataTexture()
{
    const ScopedPlotLock lock (plotLock);

    if (dataTexture == nullptr)
        return;

    // A GL texture can only be deleted with its own context current. Elsewhere the render thread
    // deletes it at its next frame, or in shutdown when the context closes first.
    if (juce::OpenGLContext::getCurrentContext() == &openGLContext || dataTexture->getTextureID() == 0)
    {
        dataTexture.reset();
        return;
    }

    texturesToRelease.push_back (std::move (dataTexture));
    // Without continuous repainting the texture would otherwise wait for some unrelated frame.
    openGLContext.triggerRepaint();
}

juce::String OpenGLPlot::getProgramSource (Program) const
{
    return {};
}

std::unique_ptr<juce::OpenGLShaderProgram> OpenGLPlot::compileProgram (const juce::String& vertexStage,
                                                                       const juce::String& fragmentStage)
{
    auto candidate = std::make_unique<juce::OpenGLShaderProgram> (openGLContext);

    if (! candidate->addShader (vertexStage, GL_VERTEX_SHADER)
        || ! candidate->addShader (fragmentStage, GL_FRAGMENT_SHADER)
        || ! candidate->link())
        return nullptr;

    return candidate;
}

bool OpenGLPlot::buildProgram (Program which, std::unique_ptr<juce::OpenGLShaderProgram>& program)
{
    const auto source = getProgramSource (which);

    // A failed program just stays absent (or the previous one stays in use).
    auto candidate = compileProgram (splitShaderSource (source, vertexMarker), splitShaderSource (source, fragmentMarker));

    if (candidate == nullptr)
        return false;

    program = std::move (candidate);
    return true;
}

void OpenGLPlot::buildShaders()
{
    const ScopedPlotLock lock (plotLock);

    // Attribute locations belong to one linked program, so they are looked up again for a new one;
    // after a failure the old program and its attributes stay together.
    if (buildProgram (Program::line, lineProgram))
        lineAttributes = std::make_unique<StandardAttributes> (*lineProgram);

    if (buildProgram (Program::ruler, rulerProgram))
        rulerAttributes = std::make_unique<StandardAttributes> (*rulerProgram);
}

bool OpenGLPlot::hasLineProgram() const
{
    const ScopedPlotLock lock (plotLock);
    return lineProgram != nullptr;
}

bool OpenGLPlot::hasRulerProgram() const
{
    const ScopedPlotLock lock (plotLock);
    return rulerProgram != nullptr;
}

void OpenGLPlot::layerValuesChanged (PlotLayer*) {}
void OpenGLPlot::highlightedAreaChanged (PlotLayer*) {}
void OpenGLPlot::maskChanged (PlotLayer*) {}
void OpenGLPlot::rebuildLayerBuffers() {}

void OpenGLPlot::handleAsyncUpdate()
{
    // The layers keep their pixel values and are only announced again; several triggers before
    // delivery end in one call.
    const ScopedPlotLock lock (plotLock);

    for (auto* layer : layers)
        layerValuesChanged (layer);
}

void OpenGLPlot::addLayer (PlotLayer* layer)
{
    const ScopedPlotLock lock (plotLock);
    // With this flag the layer calls its listeners directly instead of posting a message, and
    // limits its number of columns.
    layer->drawnByPlot = true;
    layer->addListener (this);
    layer->setVisible (false);
    layers.add (layer);
}

void OpenGLPlot::setMask (int leftFade, int rightFade, int topFade, int bottomFade,
                          int left, int right, int top, int bottom)
{
    const ScopedPlotLock lock (plotLock);

    // The stored mask is the fitted one, so a request that had to be shrunk does not match here
    // and is fitted again.
    if (mask == PlotLayer::Mask { leftFade, rightFade, topFade, bottomFade, left, right, top, bottom })
        return;

    mask = PlotLayer::fitMask (leftFade, rightFade, topFade, bottomFade, left, right, top, bottom, getWidth());
}

PlotLayer::Mask OpenGLPlot::getMask() const
{
    const ScopedPlotLock lock (plotLock);
    return mask;
}

void OpenGLPlot::setLayerArea (juce::Rectangle<int> area)
{
    const ScopedPlotLock lock (plotLock);
    layerArea = area;
}

juce::Rectangle<int> OpenGLPlot::getLayerArea() const
{
    const ScopedPlotLock lock (plotLock);
    return layerArea;
}

void OpenGLPlot::setFrequencyRange (float minimumHz, float maximumHz)
{
    // Stored only: no frame is requested, and the new range is there for whatever frame comes
    // next.
    const ScopedPlotLock lock (plotLock);
    minFrequency = minimumHz;
    maxFrequency = maximumHz;
}

void OpenGLPlot::setValueRange (float minimum, float maximum)
{
    const ScopedPlotLock lock (plotLock);
    minValue = minimum;
    maxValue = maximum;
}

void OpenGLPlot::setDividerPositions (float x20Hz, float x20kHz, float yMinus60)
{
    const ScopedPlotLock lock (plotLock);
    dividerPositions = { x20Hz, x20kHz, yMinus60 };
}

void OpenGLPlot::setBackgroundColour (juce::Colour colour)
{
    const ScopedPlotLock lock (plotLock);
    backgroundColour = colour;
}

juce::Colour OpenGLPlot::getBackgroundColour() const
{
    const ScopedPlotLock lock (plotLock);
    return backgroundColour;
}

void OpenGLPlot::setPlotPressed (bool pressed)
{
    plotPressed = pressed;
}

void OpenGLPlot::publishQuad (GeometryBuffer& buffer)
{
    // The slots swap without a lock, but indexCount, uploaded and pending are plain members that
    // uploadGeometry also touches.
    const ScopedPlotLock lock (plotLock);
    buffer.publishQuad();
}

void OpenGLPlot::setLineSegments (GeometryBuffer& buffer, const std::vector<Segment>& segments)
{
    const ScopedPlotLock lock (plotLock);
    buffer.publishSegments (segments);
}

void OpenGLPlot::uploadGeometry (GeometryBuffer& buffer)
{
    const ScopedPlotLock lock (plotLock);
    auto* slot = buffer.takePublished();

    if (slot == nullptr)
        return;

    const auto vertexBytes = (GLsizeiptr) (slot->vertices.size() * sizeof (float));
    glBindBuffer (GL_ARRAY_BUFFER, buffer.vertexBuffer);

    // Equal size means equal indices as well, so only the vertices are rewritten. That branch does
    // not bind the index buffer, so drawing code must bind it itself.
    if (buffer.uploaded)
    {
        glBufferSubData (GL_ARRAY_BUFFER, 0, vertexBytes, slot->vertices.data());
    }
    else
    {
        glBufferData (GL_ARRAY_BUFFER, vertexBytes, slot->vertices.data(), GL_DYNAMIC_DRAW);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, buffer.indexBuffer);
        glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (slot->indices.size() * 4), slot->indices.data(), GL_DYNAMIC_DRAW);
    }

    // Last, since it frees the arrays the GL calls have just copied from.
    buffer.finishUpload (*slot);
}

juce::String OpenGLPlot::splitShaderSource (const juce::String& text, const juce::String& marker)
{
    const juce::String otherMarker = marker == vertexMarker ? fragmentMarker : vertexMarker;

    juce::StringArray lines;
    lines.addTokens (text, "\n", "'");

    juce::String stage;
    bool copying = false;

    for (const auto& line : lines)
    {
        // Marker lines are not copied, nor is text before the first marker. From the lines
        // "#vertex___", "A", "#fragment___", "B" the vertex stage is "A" and the fragment stage
        // "B", whichever comes first.
        if (line.contains (marker))
            copying = true;
        else if (line.contains (otherMarker))
            copying = false;
        else if (copying)
            stage << line << "\n";
    }

    return stage;
}
