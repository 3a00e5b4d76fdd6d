#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tick scale around a knob: a ring of short ticks with a mark at each end and one at the
    parameter's default. Angles are degrees clockwise from 12 o'clock. Every BetterSlider owns
    one; it is drawn only where an owner makes it a child component. */
class RotaryRuler  : public juce::Component
{
public:
    RotaryRuler();
    ~RotaryRuler() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The ring's square for a component of the given size: the largest square at the top
        edge, centred horizontally, no wider than maxDiameter (when above 0), less the scaled
        inset on every side. */
    static juce::Rectangle<float> computeArea (int width, int height, float maxDiameter,
                                               float scale, float inset);

    /** Half the angular width of a tick, in radians: small rings get relatively wider ticks. */
    static float tickHalfWidth (float areaWidth, float scale);

    /** The ticks as ring segments on `area`. */
    juce::Path createTickPath() const;

    /** The end marks and, when there is one, the default mark. */
    juce::Path createMarkPath() const;

    /** The angle of the default mark; false when there is none (no default above 0, or a range
        that has collapsed to one value, which would put the mark nowhere). */
    bool getDefaultMarkAngle (float& degrees) const;

    float startAngle = -132.0f;
    float sweep = 264.0f;
    float inset = 0.0f;
    float defaultValue = -1.0f;
    float rangeLow = 0.0f;
    float rangeHigh = 1.0f;
    bool showTrack = false;
    int numTicks = 48;
    float scale = 1.0f;
    juce::Colour tickColour { 0xddffffff };
    juce::Colour shadowColour { 0x55000000 };
    int fadeMode = 0;
    float maxDiameter = 0.0f;
    juce::Rectangle<float> area;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryRuler)
};

/** A colour whose alpha is multiplied by f, rounded and limited to 255. */
juce::Colour withAlphaTimes (juce::Colour colour, float f);
