/*
 * Specialises the base parameter into a two-state switch, a stepped choice and a logarithmic
 * frequency by overriding its range, scale and text conversions. Storage of the value stays in the
 * base class; the text readers here hand a plain value back through `out` and store nothing. The
 * frequency kind caches the logarithms of its range in setRange, and both of its scale conversions
 * depend on them matching minimum and maximum. Its display and parsing share one formatter and one
 * parser, which differ by a flag for the unit.
 */
#include "kestrune/core/ParameterKinds.h"

#include <cmath>

namespace
{
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. NaN and infinities give 0, because
    // converting them to int is undefined.
    int roundToInt (double x)
    {
        return std::isfinite (x) ? (int) std::floor (x + 0.5) : 0;
    }
}

//==============================================================================
BooleanParameter::BooleanParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& labelArgument,
                                    const juce::String& valueTextsArgument, double defaultArgument, uint32_t flagsArgument)
    : Parameter (idArgument, nameArgument, labelArgument, 0, valueTextsArgument, 0.0, 1.0, defaultArgument, flagsArgument)
{
    typeName = "BooleanParameter";
}

// Ignores the requested limits, so a switch keeps 0..1 whatever range a caller asks for.
void BooleanParameter::setRange (double, double)
{
    setRangeOnly (0.0, 1.0);
}

juce::String BooleanParameter::getText (double v) const
{
    return v < 0.5 ? minimumText : maximumText;
}

//==============================================================================
DiscreteParameter::DiscreteParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& labelArgument,
                                      int minimumArgument, int maximumArgument, int defaultArgument, const juce::String& choices)
    : Parameter (idArgument, nameArgument, labelArgument, 0, choices,
                 (double) minimumArgument, (double) maximumArgument, (double) defaultArgument, 0)
{
    typeName = "DiscreteParameter";
    // With these texts empty, a parameter without choices prints numbers at its ends too.
    minimumText.clear();
    maximumText.clear();
    middleText.clear();
}

int DiscreteParameter::getNumSteps() const
{
    // Both ends count: a range of 0..3 has 4 steps.
    return (int) std::floor (maximum - minimum + 1.0);
}

juce::String DiscreteParameter::getText (double v) const
{
    if (valueTexts.isEmpty())
    {
        if (v <= minimum && minimumText.isNotEmpty()) return minimumText;
        if (v >= maximum && maximumText.isNotEmpty()) return maximumText;
        return juce::String (roundToInt (v));
    }

    // Choices are indexed from the minimum: with minimum 1, a value of 2.6 gives index 2, the
    // third text. An index outside the list yields an empty text.
    const int index = roundToInt (v - minimum);
    return juce::isPositiveAndBelow (index, valueTexts.size()) ? valueTexts[index] : juce::String();
}

bool DiscreteParameter::textToValue (const juce::String& text, double& out) const
{
    // On failure the caller still finds the present value in `out`.
    out = getValue();
    bool result = false;

    double number = 0.0;
    if (readLeadingNumber (text, number))
    {
        out = number;
        result = true;
    }
    else if (minimumText.isNotEmpty() && text.equalsIgnoreCase (minimumText))
    {
        out = minimum;
        result = true;
    }
    else if (maximumText.isNotEmpty() && text.equalsIgnoreCase (maximumText))
    {
        out = maximum;
        result = true;
    }

    // Runs even after a number was read, so a matching choice text wins: with minimum 0 and
    // choices "1x", "2x", "4x", the text "4x" first reads as 4, then becomes 2. Among duplicate
    // texts the last one wins.
    for (int i = 0; i < valueTexts.size(); ++i)
    {
        if (text.equalsIgnoreCase (valueTexts[i]))
        {
            out = minimum + i;
            result = true;
        }
    }

    return result;
}

//==============================================================================
FrequencyParameter::FrequencyParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& labelArgument,
                                        int decimalsArgument, const juce::String& valueTextsArgument,
                                        double minimumArgument, double maximumArgument, double defaultArgument, uint32_t flagsArgument)
    : Parameter (idArgument, nameArgument, labelArgument, decimalsArgument, valueTextsArgument,
                 minimumArgument, maximumArgument, defaultArgument, flagsArgument)
{
    typeName = "FrequencyParameter";
    // The base constructor cannot reach this override, so the logarithms are set here; the
    // normalised value below needs them and must follow.
    FrequencyParameter::setRange (minimumArgument, maximumArgument);
    normalisedValue.store (normalise (getValue()));
}

void FrequencyParameter::setRange (double newMinimum, double newMaximum)
{
    setRangeOnly (newMinimum, newMaximum);
    logMinimum = std::log (newMinimum);
    logMaximum = std::log (newMaximum);
}

double FrequencyParameter::getRoundedValue() const
{
    const double v = getValue();
    if (v <= 2500.0)
        return roundToDigits (0, v);

    return roundToDigits (1, v / 1000.0) * 1000.0;
}

double FrequencyParameter::denormalise (float x) const
{
    const double t = skew ((double) x);

    // The negated test also sends NaN to the minimum. Returning the limits directly keeps the ends
    // exact, free of exp/log rounding. In between, without a curve, 20..20000 Hz at 0.5 gives
    // about 632 Hz, the geometric mean.
    if (! (t > 0.0)) return minimum;
    if (t >= 1.0)    return maximum;
    return std::exp (logMinimum + t * (logMaximum - logMinimum));
}

float FrequencyParameter::normalise (double v) const
{
    // Guards the division against an empty logarithmic span and the logarithm against a minimum
    // that is not positive.
    if (logMaximum == logMinimum || std::isnan (v) || ! (minimum > 0.0))
        return 0.0f;

    const double t = (std::log (juce::jlimit (minimum, maximum, v)) - logMinimum) / (logMaximum - logMinimum);
    const float rounded = (float) t;
    return curvePoints.empty() ? rounded : (float) inverseSkew ((double) rounded);
}

juce::String FrequencyParameter::getText (double v) const
{
    return getFrequencyText (false, v);
}

juce::String FrequencyParameter::getTextWithLabel (double v) const
{
    if (label.isEmpty())
        return getFrequencyText (true, v);

    // End texts stand alone, without a unit.
    if ((v <= minimum && minimumText.isNotEmpty()) || (v >= maximum && maximumText.isNotEmpty()))
        return getFrequencyText (true, v);

    return getFrequencyText (true, v) + (v <= 2500.0 ? " Hz" : " kHz");
}

juce::String FrequencyParameter::getFrequencyText (bool asKilohertz, double hz) const
{
    if (hz <= minimum && minimumText.isNotEmpty()) return minimumText;
    if (hz >= maximum && maximumText.isNotEmpty()) return maximumText;

    if (hz <= 2500.0)
        return juce::String (roundToInt (hz));

    if (asKilohertz)
        return formatDecimals (1, roundToDigits (1, hz / 1000.0));

    // Rounds in kilohertz first, so the hertz text agrees with the kilohertz one.
    return juce::String (roundToInt (roundToDigits (1, hz / 1000.0) * 1000.0));
}

bool FrequencyParameter::textToValue (const juce::String& text, double& out) const
{
    return parseFrequencyText (text, out, false);
}

bool FrequencyParameter::textWithLabelToValue (const juce::String& text, double& out) const
{
    return parseFrequencyText (text, out, true);
}

// Accepts a decimal comma, and a "k" anywhere in the text multiplies by 1000, so "2,5k" gives
// 2500. The result is not limited to the range.
bool FrequencyParameter::parseFrequencyText (const juce::String& text, double& out, bool guessKilohertz) const
{
    out = getValue();

    double number = 0.0;
    if (readLeadingNumber (text.replaceCharacter (',', '.'), number))
    {
        out = number;

        if (text.containsIgnoreCase ("k"))
            out *= 1000.0;
        else if (guessKilohertz && out < minimum && minimum <= out * 1000.0 && out * 1000.0 <= maximum)
            out *= 1000.0;

        return true;
    }

    if (minimumText.isNotEmpty() && text.equalsIgnoreCase (minimumText)) { out = minimum; return true; }
    if (maximumText.isNotEmpty() && text.equalsIgnoreCase (maximumText)) { out = maximum; return true; }

    return false;
}
