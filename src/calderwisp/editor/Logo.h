#pragma once

#include "kestrune/plot/ScalableComponent.h"

/** The product's mark in the display's lower-left corner: an emblem over "CALDERWISP" and
    "KESTRUNE". Buffered to an image; takes no mouse clicks. */
class Logo  : public ScalableComponent
{
public:
    Logo();
    ~Logo() override;

    void paint (juce::Graphics&) override;

    /** The two texts, made once per process. */
    static const juce::String& productText();
    static const juce::String& makerText();

    /** The emblem's outline (a wisp rising from a cauldron's rim), in its own units. */
    static juce::Path createEmblem();

    /** The box the emblem is fitted into for a logo of the given height and scale. */
    static juce::Rectangle<float> emblemBox (int height, float scale);

    /** The centre x and the maker text's baseline. */
    static int centreX (float scale) noexcept;
    static int makerBaseline (int height, float scale) noexcept;

private:
    juce::Path emblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
