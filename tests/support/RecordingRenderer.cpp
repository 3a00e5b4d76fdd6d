/*
 * Draws with JUCE's software renderer and keeps a list of what was drawn, so tests can check
 * shapes, colours and text rather than pixels. The drawing calls first go through record(), which
 * copies the current transform, fill and font, and then let the base class draw. Tests filter the
 * list with select() and the queries built on it, or compare two recordings. Geometry is stored as
 * passed in and mapped to pixels on request.
 */
#include "RecordingRenderer.h"

juce::Path Recording::Event::pixelPath() const
{
    juce::Path p (path);
    p.applyTransform (transform);
    return p;
}

bool Recording::Event::covers (juce::Point<float> point) const
{
    return pixelPath().contains (point);
}

juce::Colour Recording::Event::colour() const
{
    // A gradient or tiled image has no single colour and gives transparent black, so a search by
    // any other colour passes it over.
    return fill.isColour() ? fill.colour : juce::Colour();
}

bool Recording::Event::isOnTypeface (const juce::Typeface::Ptr& typeface) const
{
    const auto drawnOn = font.getTypefacePtr();

    // Two missing typefaces match, one missing does not; this also keeps null away from the name
    // comparison below.
    if (drawnOn == nullptr || typeface == nullptr)
        return drawnOn == typeface;

    // The same face may be loaded as two objects, so an equal name and style are enough.
    return drawnOn == typeface
        || (drawnOn->getName() == typeface->getName() && drawnOn->getStyle() == typeface->getStyle());
}

// An image needs a positive size, so 0 × 20 becomes 1 × 20.
RecordingRenderer::RecordingRenderer (int width, int height)
    : RecordingRenderer (juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true))
{
}

// Copies of a juce::Image share their pixels, so the member shows what the base class draws.
RecordingRenderer::RecordingRenderer (const juce::Image& imageToUse)
    : juce::LowLevelGraphicsSoftwareRenderer (imageToUse), image (imageToUse)
{
}

void RecordingRenderer::record (Kind kind, const juce::Path& path, const juce::AffineTransform& userTransform)
{
    Event event;
    event.kind = kind;
    event.path = path;
    // Joins the call's own transform with that of the graphics state, which must be captured now
    // because later calls may change it.
    event.transform = stack->transform.getTransformWith (userTransform);
    event.fill = stack->fillType;
    event.font = stack->font;
    events.push_back (std::move (event));
}

void RecordingRenderer::fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents)
{
    juce::Path p;
    p.addRectangle (r.toFloat());
    record (Kind::rectangle, p, {});
    LowLevelGraphicsSoftwareRenderer::fillRect (r, replaceExistingContents);
}

void RecordingRenderer::fillRect (const juce::Rectangle<float>& r)
{
    juce::Path p;
    p.addRectangle (r);
    record (Kind::rectangle, p, {});
    LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void RecordingRenderer::fillRectList (const juce::RectangleList<float>& list)
{
    // The whole list becomes one event: three rectangles count as one fill.
    juce::Path p;

    for (auto& r : list)
        p.addRectangle (r);

    record (Kind::rectangle, p, {});
    LowLevelGraphicsSoftwareRenderer::fillRectList (list);
}

void RecordingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    record (Kind::path, path, t);
    LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void RecordingRenderer::drawImage (const juce::Image& im, const juce::AffineTransform& t)
{
    juce::Path p;
    p.addRectangle (im.getBounds().toFloat());
    record (Kind::image, p, t);
    LowLevelGraphicsSoftwareRenderer::drawImage (im, t);
}

void RecordingRenderer::drawLine (const juce::Line<float>& line)
{
    juce::Path p;
    p.startNewSubPath (line.getStart());
    p.lineTo (line.getEnd());
    record (Kind::line, p, {});
    LowLevelGraphicsSoftwareRenderer::drawLine (line);
}

void RecordingRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    // Must come first, because the lines below complete the event it appends. The path stays
    // empty, so a glyph is located by its position instead.
    record (Kind::glyph, {}, t);
    auto& event = events.back();
    event.glyphNumber = glyphNumber;
    // The glyph's origin in pixels: under a plain shift by (10, 20), the point (0, 0) lands on
    // (10, 20).
    event.position = juce::Point<float>().transformedBy (event.transform);
    LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

std::vector<Recording::Event> Recording::select (const std::function<bool (const Event&)>& predicate) const
{
    std::vector<Event> result;

    for (auto& e : events)
        if (predicate (e))
            result.push_back (e);

    return result;
}

std::vector<Recording::Event> Recording::pathFills() const
{
    return select ([] (const Event& e) { return e.kind == Kind::path || e.kind == Kind::rectangle; });
}

std::vector<Recording::Event> Recording::glyphs() const
{
    return select ([] (const Event& e) { return e.kind == Kind::glyph; });
}

juce::String Recording::glyphText() const
{
    // Glyph numbers are read as character codes, so the result is legible only with a typeface
    // that numbers its glyphs that way.
    juce::String text;

    for (auto& e : events)
        if (e.kind == Kind::glyph)
            text += juce::String::charToString ((juce::juce_wchar) e.glyphNumber);

    return text;
}

std::vector<Recording::Event> Recording::glyphsIn (juce::Colour colour) const
{
    return select ([colour] (const Event& e) { return e.kind == Kind::glyph && e.colour() == colour; });
}

std::vector<Recording::Event> Recording::fillsIn (juce::Colour colour) const
{
    return select ([colour] (const Event& e)
                   { return (e.kind == Kind::path || e.kind == Kind::rectangle) && e.colour() == colour; });
}

bool Recording::drawsTheSameAs (const Recording& other) const
{
    const auto sameFill = [] (const juce::FillType& a, const juce::FillType& b)
    {
        // Once past this test both fills are gradients or neither is, so both gradient pointers
        // can be followed below.
        if (a.isGradient() != b.isGradient())
            return false;

        // Tiled images are compared by colour and by being tiled, not by their pixels.
        return a.isGradient() ? *a.gradient == *b.gradient && a.transform == b.transform
                              : a.colour == b.colour && a.isTiledImage() == b.isTiledImage();
    };

    if (events.size() != other.events.size())
        return false;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& a = events[i];
        const auto& b = other.events[i];

        // Events must match in order. Paths are compared in pixels, so a rectangle at (5, 5)
        // equals one at (0, 0) shifted by (5, 5).
        if (a.kind != b.kind || a.glyphNumber != b.glyphNumber || a.position != b.position
            || a.font != b.font || ! sameFill (a.fill, b.fill)
            || a.pixelPath().toString() != b.pixelPath().toString())
            return false;
    }

    return true;
}
