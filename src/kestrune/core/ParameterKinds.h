#pragma once

#include "kestrune/core/Parameter.h"

/** A switch: range 0..1, an off text and an on text, never a number. */
class BooleanParameter : public Parameter
{
public:
    BooleanParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                      const juce::String& valueTexts, double defaultValue, uint32_t flags);

    int getNumSteps() const override { return 2; }
    void setRange (double newMinimum, double newMaximum) override;
    juce::String getText (double v) const override;
};

/** A choice or whole-number setting; its choice texts are the value texts, one per step. */
class DiscreteParameter : public Parameter
{
public:
    DiscreteParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                       int minimum, int maximum, int defaultValue, const juce::String& choices);

    int getNumSteps() const override;
    double getRoundedValue() const override { return getValue(); }
    juce::String getText (double v) const override;
    bool textToValue (const juce::String& text, double& out) const override;
};

/** A frequency on a logarithmic scale, shown in hertz up to 2500 Hz and in kilohertz above. */
class FrequencyParameter : public Parameter
{
public:
    FrequencyParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                        int decimals, const juce::String& valueTexts,
                        double minimum, double maximum, double defaultValue, uint32_t flags);

    void setRange (double newMinimum, double newMaximum) override;
    double getRoundedValue() const override;
    double denormalise (float x) const override;
    float normalise (double v) const override;
    juce::String getText (double v) const override;
    juce::String getTextWithLabel (double v) const override;
    bool textToValue (const juce::String& text, double& out) const override;
    bool textWithLabelToValue (const juce::String& text, double& out) const override;
    bool isLinear() const override { return false; }

    virtual juce::String getFrequencyText (bool asKilohertz, double hz) const;

private:
    bool parseFrequencyText (const juce::String& text, double& out, bool guessKilohertz) const;

    double logMinimum = 0.0, logMaximum = 0.0;
};
