/*
 * Checks a percent parameter that can also be shown and typed in decibels. Turning on dbMode
 * changes the label, the texts and the parsing, while the stored value stays a percentage.
 */
#include "calderwisp/dsp/SlopeParameter.h"

#include <gtest/gtest.h>

namespace
{
    SlopeParameter makeSlope()
    {
        return SlopeParameter ("slope", "Slope", "%", 1, "", 0.0, 100.0, 65.0, 0);
    }
}

TEST (SlopeParameter, DecibelTexts)
{
    auto slope = makeSlope();
    slope.dbMode = true;
    EXPECT_EQ (slope.getLabel(), "dB");

    struct Case { double percent; const char* text; };
    // Decibels grow geometrically from 24 to 600, as 24 × 25^(percent / 100): 50 % gives 24 × 5 =
    // 120. From 100 dB up the decimal is dropped, so 194.48 reads 194.
    const Case cases[] = {
        { 0.0,   "24.0 dB" },
        { 30.0,  "63.0 dB" },
        { 50.0,  "120 dB" },
        { 65.0,  "194 dB" },
        { 100.0, "600 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slope.getTextWithLabelForNormalisedValue (slope.normalise (c.percent)), c.text) << c.percent;

    EXPECT_NEAR (slope.percentToDecibels (50.0), 120.0, 1e-9);

    // The plain text stays the percent value, with three decimals, whatever the current value.
    EXPECT_EQ (slope.getText (42.25), "42.250");
    // In decibel mode the value is not rounded to one decimal, unlike in percent mode.
    EXPECT_DOUBLE_EQ (slope.roundToDecimals (42.2567), 42.2567);
}

TEST (SlopeParameter, TypedDecibelsBecomePercent)
{
    auto slope = makeSlope();
    slope.dbMode = true;

    struct Case { const char* typed; double percent; };
    const Case cases[] = {
        { "10",   0.0 },      // clamped to 24 dB
        { "1000", 100.0 },    // clamped to 600 dB
        { "120",  50.0 },
        { "24",   0.0 },
    };
    for (const auto& c : cases)
    {
        // Starts outside 0..1, so a call that leaves it unwritten fails the comparison.
        float out = -1.0f;
        EXPECT_TRUE (slope.textWithLabelToNormalisedValue (c.typed, out)) << c.typed;
        EXPECT_NEAR (slope.denormalise (out), c.percent, 1e-4) << c.typed;
    }

    float out = 0.0f;
    // Text without a number is refused through the return value.
    EXPECT_FALSE (slope.textWithLabelToNormalisedValue ("steep", out));
}

TEST (SlopeParameter, PercentModeIsAPlainParameter)
{
    auto slope = makeSlope();
    // A new parameter starts in percent mode, without dbMode being touched.
    EXPECT_EQ (slope.getLabel(), "%");
    EXPECT_EQ (slope.getText (42.25), "42.3");
    EXPECT_EQ (slope.getTextWithLabelForNormalisedValue (0.65f), "65.0 %");
    EXPECT_DOUBLE_EQ (slope.roundToDecimals (42.26), 42.3);

    float out = 0.0f;
    EXPECT_TRUE (slope.textWithLabelToNormalisedValue ("30", out));
    EXPECT_FLOAT_EQ (out, 0.3f);
}
