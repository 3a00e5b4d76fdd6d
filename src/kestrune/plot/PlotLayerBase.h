#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A curve layer over a logarithmic frequency axis: the value and frequency ranges, how a value
    maps to a vertical pixel position, and whether (and how strongly) the layer is shown.
    PlotLayer adds the curve itself. The fields are plain so the plot that draws the layer can
    read them; change the ranges through setRange so the logarithms follow. */
class PlotLayerBase  : public juce::Component
{
public:
    /** Buffered to an image, range -12..12 over 9 Hz..44 kHz. */
    PlotLayerBase();
    ~PlotLayerBase() override;

    /** Stores the ranges and the logarithms of both frequencies, then regenerates the pixel
        values. Frequencies must be positive and the two values must differ. */
    virtual void setRange (float newMinValue, float newMaxValue, float newMinFrequency, float newMaxFrequency);

    /** Turns the curve into one value per pixel column; nothing in the base. */
    virtual void generatePixelValues();

    /** Regenerates the pixel values, then repaints the whole component when asked. */
    virtual void refresh (bool repaintNow);

    /** Centred: value 0 (plus the offset) sits in the middle of the layer; else on its top edge. */
    virtual void setCentred (bool shouldBeCentred);
    /** Added to every value before it is scaled. */
    virtual void setValueOffset (float offset);
    /** A value kept for the owner; the layer never uses it. */
    virtual void setUserValue (float value);
    virtual float getUserValue() const;
    /** Inverted: the mapped position is negated (larger values lie higher up). */
    virtual void setInverted (bool shouldBeInverted);
    virtual void setDimmed (bool shouldBeDimmed);
    /** 0 while not shown, else 0.4 when dimmed and 1 when not. */
    virtual float getDisplayAlpha() const;

    void resized() override;

    /** The vertical pixel position of a value on a layer of the given height, with this layer's
        range, offset, centring and inversion. */
    float valueToPixel (float value, float height) const noexcept;

    float minValue = -12.0f, maxValue = 12.0f;
    float minFrequency = 9.0f, maxFrequency = 44000.0f;
    float logMinFrequency = 0.0f, logMaxFrequency = 0.0f;
    float valueOffset = 0.0f;
    bool centred = true;
    bool inverted = true;
    float userValue = 0.0f;
    bool dimmed = false;
    /** Whether the layer is to be drawn; the owner sets it directly. */
    bool shown = false;
    /** A level a plot may mark on an analyser layer. */
    float referenceLevel = -1000.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayerBase)
};
