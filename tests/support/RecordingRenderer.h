#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A software renderer that also logs what is drawn into it: every fill (paths, rectangles)
    with the fill in force, and every glyph with its font and position. Coordinates are in
    the image's pixels (the context's transform applied). On Linux a glyph number is the
    character's code point, so the text drawn can be read back.

    Usage:
        RecordingRenderer renderer (200, 100);
        juce::Graphics g (renderer);
        look.drawRotarySlider (g, ...);
        auto fills = renderer.pathFills();

    Helpers that draw can hand back `renderer.recording`, which copies. */
/** What a RecordingRenderer saw, in drawing order; copyable, so helpers can return it. */
struct Recording
{
    enum class Kind { path, rectangle, glyph, image, line };

    struct Event
    {
        Kind kind;
        juce::Path path;                // paths, rectangles (as a path) and lines (empty)
        juce::AffineTransform transform;// from the event's own coordinates to pixels
        juce::FillType fill;            // the fill in force, as the caller set it
        juce::Font font;                // glyphs
        int glyphNumber = 0;            // glyphs
        juce::Point<float> position;    // glyphs: the glyph's origin in pixels

        /** The pixel-space shape of a path or rectangle fill. */
        juce::Path pixelPath() const;

        /** True when the filled shape covers the pixel-space point. */
        bool covers (juce::Point<float> point) const;

        /** The fill's colour (transparent black for gradients and images). */
        juce::Colour colour() const;

        /** True when a glyph was drawn on that typeface. JUCE caches the arrangements of
            drawn texts keyed by the font's name and style, so a text drawn again after the
            shared fonts were made anew may come back on the earlier, equal typeface. */
        bool isOnTypeface (const juce::Typeface::Ptr& typeface) const;
    };

    std::vector<Event> events;

    std::vector<Event> pathFills() const;          // paths and rectangles
    std::vector<Event> glyphs() const;
    std::vector<Event> select (const std::function<bool (const Event&)>& predicate) const;

    /** The code points of the glyphs drawn. */
    juce::String glyphText() const;

    /** Glyphs, or path and rectangle fills, drawn in exactly this colour. */
    std::vector<Event> glyphsIn (juce::Colour colour) const;
    std::vector<Event> fillsIn (juce::Colour colour) const;

    /** True when another recording drew the same things in the same order: the same kinds,
        shapes in pixels, fills (colours, or gradients by their stops and ends), glyphs, fonts
        and positions. */
    bool drawsTheSameAs (const Recording& other) const;
};

class RecordingRenderer  : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using Kind = Recording::Kind;
    using Event = Recording::Event;

    RecordingRenderer (int width, int height);
    explicit RecordingRenderer (const juce::Image& image);

    const juce::Image& getImage() const noexcept   { return image; }

    Recording recording;

    std::vector<Event>& events = recording.events;

    std::vector<Event> pathFills() const           { return recording.pathFills(); }
    std::vector<Event> glyphs() const              { return recording.glyphs(); }
    std::vector<Event> select (const std::function<bool (const Event&)>& predicate) const { return recording.select (predicate); }
    juce::String glyphText() const                 { return recording.glyphText(); }

    void clear()   { recording.events.clear(); }

    // LowLevelGraphicsContext
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

    /** Draws into a fresh renderer of the given size; hands back what was drawn and keeps the
        image for pixel checks. */
    template <typename Drawing>
    static Recording draw (int width, int height, Drawing&& drawing, juce::Image* imageOut = nullptr)
    {
        RecordingRenderer renderer (width, height);
        {
            juce::Graphics g (renderer);
            drawing (g);
        }

        if (imageOut != nullptr)
            *imageOut = renderer.getImage();

        return renderer.recording;
    }

private:
    void record (Kind kind, const juce::Path& path, const juce::AffineTransform& userTransform);

    juce::Image image;
};
