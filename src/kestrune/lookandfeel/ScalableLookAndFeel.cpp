/*
 * Writes colour tables into a look and switches the process default look, clearing the typeface
 * cache after the switch.
 */
#include "kestrune/lookandfeel/ScalableLookAndFeel.h"

namespace juce
{

void ScalableLookAndFeel::applyColourTable (const ColourTable& table)
{
    for (const auto& pair : table)
        setColour (pair.colourId, Colour (pair.argb));
}

void ScalableLookAndFeel::makeDefaultLook (LookAndFeel* look)
{
    LookAndFeel::setDefaultLookAndFeel (look);
    Typeface::clearTypefaceCache();
}

} // namespace juce
