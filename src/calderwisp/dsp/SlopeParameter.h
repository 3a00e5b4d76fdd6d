#pragma once

#include "kestrune/core/Parameter.h"

/** The filter slope in percent; optionally shown and typed in dB per octave. The stored value
    is always the percent value: the dB mode changes only texts, label and rounding. */
class SlopeParameter : public Parameter
{
public:
    SlopeParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                    int decimals, const juce::String& valueTexts,
                    double minimum, double maximum, double defaultValue, uint32_t flags);

    juce::String getLabel() const override;
    double roundToDecimals (double x) const override;
    juce::String getTextWithLabelForNormalisedValue (float normalised) const override;
    juce::String getText (double x) const override;
    bool textWithLabelToNormalisedValue (const juce::String& text, float& out) const override;

    /** dB per octave shown for a percent value, and the percent value of a dB figure. */
    double percentToDecibels (double percent) const;
    double decibelsToPercent (double decibels) const;

    std::atomic<bool> dbMode { false };
    double dbAtMinimum = 24.0;
    double dbAtMaximum = 600.0;
    bool dbLogarithmic = true;
};
