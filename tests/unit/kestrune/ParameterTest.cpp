/*
 * Checks Parameter and DiscreteParameter on their own: how constructor texts are split, how values
 * map to the normalised range, and which changes are reported. Reporting goes through a dirty word
 * with one bit per consumer, set by the setters and taken back by clearDirty. Each test builds its
 * own parameters, so the dirty bits start from zero.
 */
#include "kestrune/core/Parameter.h"
#include "kestrune/core/ParameterKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (Parameter, IdArgumentSplitsIntoIdAndAlternativeId)
{
    // The id argument is split at the bar. The name here still holds the whole argument, bar
    // included.
    Parameter withAlternative ("freq|cutoff", "", "Hz", 0, "", 0.0, 1.0, 0.0, 0);
    EXPECT_EQ (withAlternative.getID(), "freq");
    EXPECT_EQ (withAlternative.getAlternativeID(), "cutoff");
    EXPECT_TRUE (withAlternative.hasAlternativeID());
    EXPECT_EQ (withAlternative.getName(), "freq|cutoff");

    Parameter plain ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0);
    EXPECT_EQ (plain.getID(), "mix");
    EXPECT_FALSE (plain.hasAlternativeID());
    EXPECT_EQ (plain.getName(), "Mix");
    EXPECT_EQ (plain.getTypeName(), "Parameter");
}

TEST (Parameter, ValueTextsFillMinimumMiddleAndMaximumTexts)
{
    struct Case { const char* texts; const char* minimum; const char* middle; const char* maximum; int parts; };
    // The number of parts decides where they go: one is the minimum, two are minimum and maximum,
    // three fill everything. Four fit no pattern, so the named texts stay empty although the parts
    // are still counted. A bar inside quotes does not split, and the quotes are removed.
    const Case cases[] = {
        { "Off",            "Off", "",    "",   1 },
        { "Off|On",         "Off", "",    "On", 2 },
        { "Low|Mid|High",   "Low", "Mid", "High", 3 },
        { "a|b|c|d",        "",    "",    "",   4 },
        { "\"x|y\"|z",      "x|y", "",    "z",  2 },
    };

    for (const auto& c : cases)
    {
        Parameter p ("p", "", "", 0, c.texts, 0.0, 1.0, 0.0, 0);
        EXPECT_EQ (p.getMinimumText(), c.minimum) << c.texts;
        EXPECT_EQ (p.getMiddleText(), c.middle) << c.texts;
        EXPECT_EQ (p.getMaximumText(), c.maximum) << c.texts;
        EXPECT_EQ (p.getValueTexts().size(), c.parts) << c.texts;
    }
}

TEST (Parameter, SetValueMarksAllConsumersOnlyOnChange)
{
    Parameter p ("mix", "Mix", "%", 1, "", 0.0, 100.0, 100.0, 0);
    EXPECT_EQ (p.getDirtyWord(), 0u);

    // The parameter already stands at 100, so an unforced write of the same value marks nobody.
    p.setValue (false, 100.0);
    EXPECT_EQ (p.getDirtyWord(), 0u);

    p.setValue (false, 50.0);
    EXPECT_TRUE (p.isDirty (Parameter::dirtyDsp));
    EXPECT_TRUE (p.isDirty (Parameter::dirtyEditor));
    EXPECT_TRUE (p.isDirty (Parameter::dirtyHost));
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.5f);

    // clearDirty tells whether the bit was set and clears that one only. The second call finds it
    // gone, while the editor's bit is still waiting for its own consumer.
    EXPECT_TRUE (p.clearDirty (Parameter::dirtyDsp));
    EXPECT_FALSE (p.clearDirty (Parameter::dirtyDsp));
    EXPECT_TRUE (p.isDirty (Parameter::dirtyEditor));
}

// A stepped parameter keeps the exact value it is given, but reports a change only when the
// integer moves.
TEST (Parameter, SetNormalisedValueOfSteppedParameterWithinSameIntegerTellsNobody)
{
    DiscreteParameter p ("choice", "", "", 0, 4, 2, "");
    // The range is 0 to 4, so 0.5 gives 2, the starting value.
    p.setNormalisedValue (false, Parameter::allConsumers, 0.5f);   // 2: unchanged
    EXPECT_EQ (p.getDirtyWord(), 0u);

    p.setNormalisedValue (false, Parameter::allConsumers, 0.55f);  // 2.2: same integer
    EXPECT_NEAR (p.getValue(), 2.2, 1e-6);
    EXPECT_EQ (p.getDirtyWord(), 0u);

    // Forcing reports even an equal value. The word must equal the editor's bit exactly, so the
    // consumers outside the mask stay unmarked.
    p.setNormalisedValue (true, Parameter::dirtyEditor, 0.55f);    // forced: mask applies
    EXPECT_EQ (p.getDirtyWord(), (uint32_t) Parameter::dirtyEditor);

    // Moves from 2.2 to 4, a new integer, so it is reported without forcing.
    p.setNormalisedValue (false, Parameter::dirtyDsp, 1.0f);
    EXPECT_TRUE (p.isDirty (Parameter::dirtyDsp));
    EXPECT_EQ (p.getIntValue(), 4);
}

// NaN and infinity are dropped in plain, normalised and default setters. Forcing does not get them
// through, and nothing is marked dirty.
TEST (Parameter, NonFiniteValuesLeaveTheParameterUnchanged)
{
    Parameter p ("mix", "Mix", "%", 1, "", 0.0, 100.0, 40.0, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    p.setValue (true, nan);
    p.setValue (true, inf);
    p.setValue (false, -inf);
    p.setNormalisedValue (true, Parameter::allConsumers, std::numeric_limits<float>::quiet_NaN());
    p.setNormalisedValue (true, Parameter::allConsumers, std::numeric_limits<float>::infinity());
    p.setDefaultValue (nan);

    EXPECT_DOUBLE_EQ (p.getValue(), 40.0);
    EXPECT_DOUBLE_EQ (p.getDefaultValue(), 40.0);
    EXPECT_EQ (p.getDirtyWord(), 0u);
    EXPECT_EQ (p.getIntValue(), 40);
}

TEST (Parameter, ActiveRangeLimitsReadsButNotTheFullRangeChecks)
{
    Parameter p ("p", "", "", 1, "", 0.0, 10.0, 5.0, 0);
    p.setActiveRange (1, 2.0, 8.0, 5.0);
    EXPECT_TRUE (p.isDirty (Parameter::activeRangeChanged));

    // 9.5 is inside the full range but above the active limit, so it reads as 8. The normalised
    // value is still measured on the full range: 8 / 10 = 0.8, not the 1.0 that the active range
    // would give. For the same reason this is not yet the maximum.
    p.setValue (false, 9.5);
    EXPECT_DOUBLE_EQ (p.getValue(), 8.0);
    EXPECT_FALSE (p.isAtMaximum());
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.8f);

    p.setActiveRange (1, 2.0, 10.0, 5.0);
    p.setValue (false, 10.0);
    EXPECT_TRUE (p.isAtMaximum());
    EXPECT_TRUE (p.isMaximum (10.0));
    // The largest double below 10 is not the maximum, so the comparison has no tolerance.
    EXPECT_FALSE (p.isMaximum (std::nextafter (10.0, 0.0)));
}

TEST (Parameter, NormalisedMappingHonoursInvertedOrientation)
{
    // Inverted, the mapping is (20 - value) / 10, so the low end gives 1. Backwards, 0.25 becomes
    // 20 - 2.5 = 17.5, and -1 is limited to 0 first, which gives 20.
    Parameter inverted ("p", "", "", 2, "", 10.0, 20.0, 10.0, Parameter::invertedOrientation);
    EXPECT_FLOAT_EQ (inverted.normalise (10.0), 1.0f);
    EXPECT_FLOAT_EQ (inverted.normalise (20.0), 0.0f);
    EXPECT_DOUBLE_EQ (inverted.denormalise (0.25f), 17.5);
    EXPECT_DOUBLE_EQ (inverted.denormalise (-1.0f), 20.0);
    EXPECT_FLOAT_EQ (inverted.getNormalisedValue(), 1.0f);
}

TEST (Parameter, NiceNormalisedStep)
{
    // The step is a fraction of the range: 0.02 of 100 is 2 units, while 0.1 of 10 is one whole
    // unit.
    Parameter percent ("p", "", "", 1, "", 0.0, 100.0, 0.0, 0);
    EXPECT_FLOAT_EQ (percent.getNiceNormalisedStep (false), 0.02f);

    Parameter whole ("p", "", "", 0, "", 0.0, 10.0, 0.0, 0);
    EXPECT_FLOAT_EQ (whole.getNiceNormalisedStep (false), 0.1f);
}

TEST (Parameter, RangeAndDecimalsKeepOrMoveTheValue)
{
    Parameter kept ("p", "", "", 1, "", 0.0, 10.0, 5.0, 0);
    // With true the plain value survives and the normalised one follows: 5 of 20 is 0.25. The new
    // default of 3 is taken over without changing the value.
    kept.setRangeAndDecimals (2, true, 0.0, 20.0, 3.0);
    EXPECT_DOUBLE_EQ (kept.getValue(), 5.0);
    EXPECT_FLOAT_EQ (kept.getNormalisedValue(), 0.25f);
    EXPECT_DOUBLE_EQ (kept.getDefaultValue(), 3.0);
    EXPECT_TRUE (kept.isDirty (Parameter::rangeChanged));

    Parameter moved ("p", "", "", 1, "", 0.0, 10.0, 5.0, 0);
    // With false the relative position survives instead: 5 of 10 is one half, and half of 20 is
    // 10.
    moved.setRangeAndDecimals (1, false, 0.0, 20.0, 3.0);
    EXPECT_DOUBLE_EQ (moved.getValue(), 10.0);
}
