#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One entry of a look's colour table: a JUCE colour id and the ARGB value it gets. */
struct ColourPair
{
    int colourId;
    juce::uint32 argb;
};

using ColourTable = std::vector<ColourPair>;

/** The integer part (truncation toward zero) of a design length times the UI scale.
    Design lengths often carry a half already (8.5, 5.5), so the truncation rounds them
    for the scales in use: 8.5 gives 8, 10 and 12 at the scales 1.0, 1.25 and 1.5. */
inline int scaledLength (float designLength, float scale) noexcept
{
    return (int) (designLength * scale);
}

/** Font heights follow the UI scale without rounding. */
inline float scaledHeight (float designHeight, float scale) noexcept
{
    return designHeight * scale;
}

namespace juce
{

/** The base of every look of the family: JUCE's V4 look with a scale factor.

    The owner of a look writes its UI scale into `scale` directly; the look is not notified
    and reads the value at each drawing call. The constructor is protected: a look is only
    ever built as one of the family's concrete looks. */
class ScalableLookAndFeel  : public LookAndFeel_V4
{
public:
    /** Design sizes and font heights are multiplied by this; 1.0 until the owner sets it. */
    float scale = 1.0f;

    /** int (designLength × scale). */
    int scaled (float designLength) const noexcept      { return scaledLength (designLength, scale); }

    /** designHeight × scale, not rounded. */
    float scaledFont (float designHeight) const noexcept { return scaledHeight (designHeight, scale); }

    /** Sets every pair of the table on this look, in table order. */
    void applyColourTable (const ColourTable& table);

    /** Makes a look the process default look (null: JUCE's own).

        JUCE caches the typeface of every plain font it has resolved and does not forget them
        when the default look changes; the cache is cleared here so that plain fonts resolve
        through the new default look's getTypefaceForFont. */
    static void makeDefaultLook (LookAndFeel* look);

protected:
    ScalableLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE (ScalableLookAndFeel)
};

} // namespace juce
