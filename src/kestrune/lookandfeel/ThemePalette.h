#pragma once

#include <juce_graphics/juce_graphics.h>

/** The 42 colours of the product's theme, fixed when the plug-in is loaded. The product look
    builds its colour table from them; the spectrum display and the product editor read
    entries 0 (white), 6, 17 (the light blue accent), 19, 26 and 29. */
class ThemePalette
{
public:
    static constexpr int numColours = 42;

    /** Entry 0 to 41; any other index gives transparent black. */
    static juce::Colour get (int index) noexcept;

private:
    ThemePalette() = delete;
};
