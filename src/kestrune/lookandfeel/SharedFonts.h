#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The Open Sans typefaces of the user interface, made once per process from the embedded
    font files and shared by every plug-in instance.

    The object is created on first use under the fonts lock and released by the last plug-in
    instance to go (`releaseInstance`); a later request builds it again. Fonts handed out keep
    their own reference to their typeface, so they stay valid across a release. */
class SharedFonts
{
public:
    enum Slot
    {
        light = 0,
        lightItalic,
        regular,
        italic,
        semiBold,
        semiBoldItalic,
        bold,
        boldItalic,
        boldSecond,         // a second typeface made from the Bold file
        boldItalicSecond,   // a second typeface made from the Bold Italic file
        numSlots
    };

    /** The process-wide instance, created on the first call.

        Answers null when called on the creating thread while the typefaces are being made;
        the accessors below tolerate that. */
    static SharedFonts* getInstance();

    /** Deletes the instance, if there is one, and makes JUCE forget the typefaces it cached.
        Called by the base processor when the last plug-in instance is destroyed, under the
        live-processors lock. */
    static void releaseInstance();

    /** True while an instance exists (it is not created by asking). */
    static bool hasInstance() noexcept;

    static juce::Font getRegular (float height);
    static juce::Font getSemiBold (float height);
    static juce::Font getBold (float height);

    /** A font on the typeface of a slot; JUCE limits the height to 0.1..10000. Without an
        instance the font falls back to JUCE's default sans-serif face. */
    static juce::Font getFont (Slot slot, float height);

    /** The typeface of a slot, or null when no instance can be had. */
    static juce::Typeface::Ptr getTypeface (Slot slot);

    /** How a typeface is made from embedded font data; replaceable so that the creation can
        be observed. */
    using TypefaceFactory = juce::Typeface::Ptr (*) (const void* data, size_t numBytes);
    static TypefaceFactory typefaceFactory;

private:
    SharedFonts() = default;
    ~SharedFonts();

    struct ReleaseAtUnload;
    friend struct std::default_delete<SharedFonts>;

    static void createTypefaces (SharedFonts& fonts);
    static bool deleteInstance();

    juce::Typeface::Ptr typefaces[numSlots];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedFonts)
};
