#include "kestrune/lookandfeel/SharedFonts.h"

#include "kestrune/core/LastInstanceCleanup.h"

#include "BinaryData.h"

#include <atomic>

namespace
{
    // Written with release semantics once every slot is filled, so the fast path of
    // getInstance can read it without the lock.
    std::atomic<SharedFonts*> instance { nullptr };

    juce::CriticalSection fontsLock;

    // True only while the instance is being built (guarded by fontsLock).
    bool creating = false;

    struct EmbeddedFont
    {
        const char* data;
        int numBytes;
    };

    EmbeddedFont getEmbeddedFont (SharedFonts::Slot slot)
    {
        switch (slot)
        {
            case SharedFonts::light:            return { BinaryData::OpenSansLight_ttf,          BinaryData::OpenSansLight_ttfSize };
            case SharedFonts::lightItalic:      return { BinaryData::OpenSansLightItalic_ttf,    BinaryData::OpenSansLightItalic_ttfSize };
            case SharedFonts::regular:          return { BinaryData::OpenSansRegular_ttf,        BinaryData::OpenSansRegular_ttfSize };
            case SharedFonts::italic:           return { BinaryData::OpenSansItalic_ttf,         BinaryData::OpenSansItalic_ttfSize };
            case SharedFonts::semiBold:         return { BinaryData::OpenSansSemibold_ttf,       BinaryData::OpenSansSemibold_ttfSize };
            case SharedFonts::semiBoldItalic:   return { BinaryData::OpenSansSemiboldItalic_ttf, BinaryData::OpenSansSemiboldItalic_ttfSize };
            case SharedFonts::bold:
            case SharedFonts::boldSecond:       return { BinaryData::OpenSansBold_ttf,           BinaryData::OpenSansBold_ttfSize };
            case SharedFonts::boldItalic:
            case SharedFonts::boldItalicSecond: return { BinaryData::OpenSansBoldItalic_ttf,     BinaryData::OpenSansBoldItalic_ttfSize };
            case SharedFonts::numSlots:         break;
        }

        jassertfalse;
        return { nullptr, 0 };
    }

    juce::Typeface::Ptr makeTypefaceFromMemory (const void* data, size_t numBytes)
    {
        return juce::Typeface::createSystemTypefaceFor (data, numBytes);
    }
}

// A process that unloads the plug-in with the instance still alive (a test program that drew
// text without a processor, for one) gets the memory back here. This object is made after the
// first typefaces, so it goes before the leak counters they started. JUCE's own caches are
// gone by then and are left alone.
struct SharedFonts::ReleaseAtUnload
{
    ~ReleaseAtUnload() { deleteInstance(); }
};

SharedFonts::TypefaceFactory SharedFonts::typefaceFactory = makeTypefaceFromMemory;

SharedFonts* SharedFonts::getInstance()
{
    if (auto* fonts = instance.load (std::memory_order_acquire))
        return fonts;

    const juce::ScopedLock sl (fontsLock);

    if (instance.load (std::memory_order_acquire) == nullptr && ! creating)
    {
        creating = true;

        struct ClearCreatingFlag
        {
            ~ClearCreatingFlag() { creating = false; }
        } clearCreatingFlag;

        std::unique_ptr<SharedFonts> fonts (new SharedFonts());
        createTypefaces (*fonts);

        // One glyph loaded before the unload guard exists starts JUCE's leak counters of the
        // glyph objects first, so they outlive the guard and see the typefaces go.
        if (auto& regularFace = fonts->typefaces[regular])
            regularFace->getStringWidth ("A");

        instance.store (fonts.release(), std::memory_order_release);
        LastInstanceCleanup::add (releaseInstance);

        static ReleaseAtUnload releaseAtUnload;
        juce::ignoreUnused (releaseAtUnload);
    }

    return instance.load (std::memory_order_acquire);
}

void SharedFonts::createTypefaces (SharedFonts& fonts)
{
    for (auto slot : { boldSecond, boldItalicSecond, bold, boldItalic, semiBold,
                       semiBoldItalic, regular, italic, light, lightItalic })
    {
        const auto file = getEmbeddedFont (slot);
        fonts.typefaces[slot] = typefaceFactory (file.data, (size_t) file.numBytes);
    }
}

SharedFonts::~SharedFonts()
{
    for (int slot = numSlots; --slot >= 0;)
        typefaces[slot] = nullptr;
}

bool SharedFonts::deleteInstance()
{
    const juce::ScopedLock sl (fontsLock);

    std::unique_ptr<SharedFonts> fonts (instance.exchange (nullptr, std::memory_order_acq_rel));
    return fonts != nullptr;
}

void SharedFonts::releaseInstance()
{
    // JUCE's typeface and glyph caches hold references to every typeface they have served;
    // forgetting them frees the typefaces and lets plain fonts resolve afresh. This runs
    // outside the fonts lock because a font lookup holds the cache's lock while it asks the
    // default look, which may ask for the instance.
    if (deleteInstance())
        juce::Typeface::clearTypefaceCache();
}

bool SharedFonts::hasInstance() noexcept
{
    return instance.load (std::memory_order_acquire) != nullptr;
}

juce::Typeface::Ptr SharedFonts::getTypeface (Slot slot)
{
    jassert (slot >= 0 && slot < numSlots);

    if (auto* fonts = getInstance())
        if (slot >= 0 && slot < numSlots)
            return fonts->typefaces[slot];

    return {};
}

juce::Font SharedFonts::getFont (Slot slot, float height)
{
    const auto typeface = getTypeface (slot);
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}

juce::Font SharedFonts::getRegular (float height)   { return getFont (regular, height); }
juce::Font SharedFonts::getSemiBold (float height)  { return getFont (semiBold, height); }
juce::Font SharedFonts::getBold (float height)      { return getFont (bold, height); }
