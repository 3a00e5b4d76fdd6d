#pragma once

#include "kestrune/lookandfeel/BetterSlider.h"

/** A BetterSlider with up to two level rings around its knob. The owner sets the ring values
    and calls updateMeterPaths, which rebuilds the ring shapes and repaints only the sectors a
    ring end swept since the previous update.

    It draws nothing until its owner clears `drawingOff`. */
class RotaryVUSlider  : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Rebuilds the ring paths from the ring values and repaints what changed. */
    virtual void updateMeterPaths();

    /** The square the rings lie on, their inner proportion and the angle (radians, clockwise
        from 12 o'clock) of a level. */
    virtual juce::Rectangle<float> getRingSquare() const;
    virtual float getRingInnerProportion() const;
    virtual float getLevelAngle (float level) const;

    bool drawingOff = true;
    bool paintAboveChildren = true;
    bool knobOnTop = false;
    float ringThickness = 1.0f;
    float ringInset = 0.0f;
    juce::Colour ringColour { 0xffff0000 };
    float ringStart = 1.0f;
    float ringEnd = 1.0f;
    bool secondRingEnabled = false;
    juce::Colour secondRingColour { 0x00000000 };
    float secondRingStart = 0.0f;
    float secondRingEnd = 0.0f;
    float drawnRingStart = 0.0f;
    float drawnRingEnd = 0.0f;
    juce::Path ringPath;
    juce::Path secondRingPath;

protected:
    /** Ring 1 and the repaints of its moved ends, on the given square and inner proportion. */
    void updateFirstRing (juce::Rectangle<float> square, float innerProportion);

    /** The knob, the rings and the pointer; the indicator dot only when asked for. */
    void paintComposite (juce::Graphics&, bool withIndicatorDot, int pointerHeight);

    static juce::Path ringSegment (juce::Rectangle<float> square, float from, float to, float innerProportion);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider)
};

/** The product's knob: rings that follow the 280-degree sweep of the knob painter, over a
    square as wide as the slider, with the ruler over the whole slider. */
class RotaryVUSlider2  : public RotaryVUSlider
{
public:
    RotaryVUSlider2();
    ~RotaryVUSlider2() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void updateMeterPaths() override;

    juce::Rectangle<float> getRingSquare() const override;
    float getRingInnerProportion() const override;
    float getLevelAngle (float level) const override;

    /** Ring 2's square and inner proportion. */
    juce::Rectangle<float> getSecondRingSquare() const;
    float getSecondRingInnerProportion() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider2)
};
