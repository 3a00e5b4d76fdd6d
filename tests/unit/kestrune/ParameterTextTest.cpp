/*
 * Checks how parameters turn values into text and read text back, and how snap-point definitions
 * expand into lists of values. Tests construct parameters directly and mostly run them through
 * tables of cases, streaming the input so that a failing row names itself. Outputs of the reading
 * calls start at -1, because a refused text still writes the parameter's current value and an
 * untouched output has to stand out. One test switches the numeric locale of the whole process and
 * has to put "C" back before later tests run.
 */
#include "kestrune/core/Parameter.h"
#include "kestrune/core/ParameterKinds.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    std::string text (const juce::String& s) { return s.toStdString(); }

    // The result passes through the parameter's own number format, so an expected string depends
    // on its decimals as well as on the points: 2.5 needs a parameter with one decimal. Each call
    // replaces the points of the call before, which lets one parameter serve a whole table.
    std::string snapPointsOf (Parameter& p, const char* definition)
    {
        p.setSnapPoints (definition);
        return text (p.getSnapPointsText());
    }
}

//==============================================================================
TEST (ParameterText, DisplayTextsWithAndWithoutTheUnit)
{
    // After the unit come the number of decimals, the special texts, the minimum, the maximum, the
    // starting value and the flags. The special texts are given as minimum|middle|maximum.
    Parameter tenths ("p", "", "", 1, "", 0.0, 1.0, 0.0, 0);
    Parameter whole ("p", "", "", 0, "", 0.0, 10.0, 0.0, 0);
    Parameter named ("p", "", "%", 1, "Off|Half|Full", 0.0, 100.0, 40.0, 0);
    Parameter noUnit ("p", "", "", 1, "Off|Half|Full", 0.0, 100.0, 40.0, 0);
    // Differs from tenths in the flag alone, so the two rows for 0.25 (0.3 against 0.2) isolate
    // the effect of the rounding step.
    Parameter noRounding ("p", "", "", 1, "", 0.0, 1.0, 0.0, Parameter::noRounding);

    // Rows refer to the parameters above instead of copying them, so those have to be declared
    // before the table and outlive it.
    struct Case { Parameter& parameter; double value; const char* plain; const char* withUnit; };
    const Case cases[] = {
        { tenths,     0.25,   "0.3",  "0.3" },     // rounded to one decimal before printing
        { tenths,     0.5,    "0.5",  "0.5" },     // the middle, but no middle text
        { tenths,     -0.04,  "0.0",  "0.0" },     // rounded before printing: no "-0.0"
        { whole,      2.5,    "3",    "3" },
        { whole,      2.49,   "2",    "2" },
        { named,      0.0,    "Off",  "Off" },     // minimum text: no unit
        { named,      -5.0,   "Off",  "Off" },
        { named,      100.0,  "Full", "Full" },
        { named,      250.0,  "Full", "Full" },
        { named,      50.0,   "Half", "Half %" },  // the middle text keeps the unit
        { named,      50.04,  "50.0", "50.0 %" },  // exactly the middle only
        { named,      25.0,   "25.0", "25.0 %" },
        { noUnit,     25.0,   "25.0", "25.0" },
        { noRounding, 0.25,   "0.2",  "0.2" },     // printf rounds 0.25 to even without the pre-rounding
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (text (c.parameter.getText (c.value)), c.plain) << c.value;
        EXPECT_EQ (text (c.parameter.getTextWithLabel (c.value)), c.withUnit) << c.value;
    }

    // The loop handed its values over as arguments and set nothing, so the parameter still holds
    // the 40 it was constructed with.
    EXPECT_EQ (text (named.getCurrentText()), "40.0");
    EXPECT_EQ (text (named.getCurrentTextWithLabel()), "40.0 %");
    EXPECT_EQ (text (named.getTextForNormalisedValue (0.25f)), "25.0");
    // On this linear range 0.5 denormalises to exactly 50, which is what the middle text needs; a
    // result slightly off would print "50.0 %", as the row for 50.04 does.
    EXPECT_EQ (text (named.getTextWithLabelForNormalisedValue (0.5f)), "Half %");
    EXPECT_EQ (text (named.getTextWithLabelForNormalisedValue (1.0f)), "Full");
}

TEST (ParameterText, TypedAndStoredTextsReadBack)
{
    // No readable row expects 40, so an output of 40 can only be the current value handed back by
    // a refusal.
    Parameter p ("p", "", "%", 1, "Off|Half|Full", 0.0, 100.0, 40.0, 0);

    struct Case { const char* input; bool readable; double expected; };
    const Case cases[] = {
        { "12,5",       true,  12.5 },    // decimal comma
        { "12.5 %",     true,  12.5 },    // a leading number, the unit ignored
        { "  7",        true,  7.0 },
        { ".5",         true,  0.5 },
        { "-3",         true,  -3.0 },
        { "150",        true,  150.0 },   // not limited
        { "1e2",        true,  100.0 },
        { "2x",         true,  2.0 },     // a number followed by text, not a hexadecimal float
        { "off",        true,  0.0 },
        { "FULL",       true,  100.0 },
        { "hAlF",       true,  50.0 },
        { "Off ",       false, 40.0 },    // the whole text must match
        { "abc",        false, 40.0 },
        { "",           false, 40.0 },
        { "-",          false, 40.0 },
        { ".",          false, 40.0 },
        { "nan",        false, 40.0 },    // not finite decimal numbers: refused
        { "NaN(1)",     false, 40.0 },
        { "inf",        false, 40.0 },
        { "-Infinity",  false, 40.0 },
        { "0x10",       false, 40.0 },
        { "0x1p3",      false, 40.0 },
        { "-0X2",       false, 40.0 },
        { "1e999",      false, 40.0 },
    };

    for (const auto& c : cases)
    {
        // No row expects -1, so the value check also proves that the output is written when the
        // text is refused.
        double out = -1.0;
        EXPECT_EQ (p.textToValue (c.input, out), c.readable) << c.input;
        EXPECT_DOUBLE_EQ (out, c.expected) << c.input;

        // On a plain parameter both readers agree on these rows. They part on a frequency
        // parameter, where the reader with the label also tries kilohertz.
        double withLabel = -1.0;
        EXPECT_EQ (p.textWithLabelToValue (c.input, withLabel), c.readable) << c.input;
        EXPECT_DOUBLE_EQ (withLabel, c.expected) << c.input;

        float normalised = -1.0f;
        EXPECT_EQ (p.textToNormalisedValue (c.input, normalised), c.readable) << c.input;
        // The expectation goes through normalise() itself, so rows outside the range, such as 150
        // and -3, check that both ways agree and not what the limit is.
        EXPECT_FLOAT_EQ (normalised, p.normalise (c.expected)) << c.input;
    }

    float normalised = -1.0f;
    EXPECT_TRUE (p.textWithLabelToNormalisedValue ("150", normalised));
    // Read as a value, 150 stays 150. On the normalised scale it stops at 1 instead of becoming
    // 1.5.
    EXPECT_FLOAT_EQ (normalised, 1.0f);
}

TEST (ParameterText, SetValueFromTextRefusesWhatItCannotRead)
{
    Parameter p ("p", "", "%", 1, "", 0.0, 100.0, 40.0, 0);

    // These run before any successful set, since the dirty word has to be still 0 from
    // construction. "0x1p6" is the telling one: as a hexadecimal float it would be 64, well inside
    // the range, and would be set without any sign of trouble.
    for (const char* bad : { "nan", "inf", "0x1p6", "", "fast" })
    {
        EXPECT_FALSE (p.setValueFromText (bad)) << bad;
        EXPECT_DOUBLE_EQ (p.getValue(), 40.0) << bad;
        EXPECT_EQ (p.getDirtyWord(), 0u) << bad;
    }

    EXPECT_TRUE (p.setValueFromText ("40"));   // the same value: forced, every consumer told
    EXPECT_TRUE (p.isDirty (Parameter::dirtyDsp | Parameter::dirtyEditor | Parameter::dirtyHost));

    // Reading does not limit a value but setting does: 250 is accepted and the parameter ends at
    // its maximum of 100.
    EXPECT_TRUE (p.setValueFromText ("250"));
    EXPECT_DOUBLE_EQ (p.getValue(), 100.0);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 1.0f);
}

TEST (ParameterText, SetValueFromTextKeepsWideWholeNumbersExact)
{
    // A float normalised value cannot hold eight digits: the read value must not pass through it.
    DiscreteParameter id ("id", "", "", 0, 100000000, 0, "");

    for (const char* stored : { "99999999", "87654321", "12345677", "1" })
    {
        // Stops at the first refusal, because the parameter would then still show the number
        // before and the text check would mislead.
        ASSERT_TRUE (id.setValueFromText (stored));
        EXPECT_EQ (text (id.getCurrentText()), stored);
    }
}

namespace
{
    // A locale with a decimal comma: an installed one, or one compiled into a temporary folder.
    bool useDecimalCommaLocale()
    {
        // On success the locale stays switched for the whole process, so the caller has to set it
        // back.
        if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr)
            return true;

        // createTempFile only picks an unused name; the folder itself is made by createDirectory
        // below.
        const auto folder = juce::File::createTempFile ("locales");
        if (! folder.createDirectory() || ! juce::File ("/usr/bin/localedef").existsAsFile())
            return false;

        // The path is quoted for the shell and the program's output is dropped, so the exit status
        // is the only sign of success: anything but 0 counts as not made.
        const auto command = "/usr/bin/localedef -i de_DE -f UTF-8 '" + folder.getChildFile ("de_DE.UTF-8").getFullPathName() + "' >/dev/null 2>&1";
        const bool made = std::system (command.toRawUTF8()) == 0;
        // The C library looks for locales in LOCPATH, so it has to be set before setlocale runs.
        // It is needed for that one call and removed straight after.
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        const bool ok = made && std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        unsetenv ("LOCPATH");
        // The folder can go once setlocale has returned, since the locale is loaded by then. It is
        // removed whether or not the locale could be made.
        folder.deleteRecursively();
        return ok;
    }
}

TEST (ParameterText, TextsIgnoreTheHostsNumericLocale)
{
    if (! useDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma available";

    // Both parameters are constructed under the comma locale too, so a dependence on it during
    // construction would show as well.
    Parameter p ("p", "", "", 2, "", 0.0, 1.0, 0.0, 0);
    FrequencyParameter f ("f", "", "Hz", 2, "", 16000.0, 30000.0, 21000.0, 0);
    const auto shown = p.getText (0.25);
    const auto kilohertz = f.getTextWithLabel (21500.0);
    double read = 0.0;
    // A reader that followed the locale would stop at the point and return 0 here instead of 0.75.
    const bool readable = p.textToValue ("0.75", read);
    // The results are held in variables so that the locale is back at "C" before any expectation
    // runs or prints, and before the next test starts.
    std::setlocale (LC_NUMERIC, "C");

    EXPECT_EQ (text (shown), "0.25");
    EXPECT_EQ (text (kilohertz), "21.5 kHz");
    EXPECT_TRUE (readable);
    EXPECT_DOUBLE_EQ (read, 0.75);
}

//==============================================================================
TEST (ParameterKindText, BooleanShowsItsTwoTextsOnly)
{
    BooleanParameter b ("b", "", "", "Off|On", 0.0, 0);

    EXPECT_EQ (text (b.getText (0.0)), "Off");
    EXPECT_EQ (text (b.getText (0.49)), "Off");
    // The switch lies at 0.5 and includes it: 0.49 is still off.
    EXPECT_EQ (text (b.getText (0.5)), "On");
    EXPECT_EQ (text (b.getText (1.0)), "On");

    double out = -1.0;
    EXPECT_TRUE (b.textToValue ("ON", out));
    EXPECT_DOUBLE_EQ (out, 1.0);
    EXPECT_TRUE (b.textToValue ("off", out));
    EXPECT_DOUBLE_EQ (out, 0.0);
    // A number is read as well, although it matches neither of the two texts.
    EXPECT_TRUE (b.textToValue ("1", out));
    EXPECT_DOUBLE_EQ (out, 1.0);

    // The request is ignored: a boolean keeps its range of 0 to 1, on which the threshold of 0.5
    // depends.
    b.setRange (5.0, 10.0);
    EXPECT_DOUBLE_EQ (b.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (b.getMaximum(), 1.0);

    BooleanParameter noOnText ("b", "", "", "Off|", 1.0, 0);
    EXPECT_EQ (text (noOnText.getText (1.0)), "");   // never a number
}

TEST (ParameterKindText, DiscreteChoicesAndWholeNumbers)
{
    // Here the minimum, maximum and starting value follow the unit directly, and the choices come
    // last, one for each whole number from the minimum up.
    DiscreteParameter yesNo ("d", "", "", 0, 1, 0, "no|yes");
    EXPECT_EQ (text (yesNo.getText (1.0)), "yes");
    EXPECT_EQ (text (yesNo.getText (0.4)), "no");
    // A value past the last choice shows an empty text; it is neither limited to "yes" nor printed
    // as a number.
    EXPECT_EQ (text (yesNo.getText (2.0)), "");
    EXPECT_EQ (text (yesNo.getMinimumText()), "");   // the choices act only as choices
    // Counts the values and not the gaps between them: 0 and 1 make two.
    EXPECT_EQ (yesNo.getNumSteps(), 2);

    DiscreteParameter number ("d", "", "", 1, 200, 100, "");
    EXPECT_EQ (text (number.getText (100.0)), "100");
    EXPECT_DOUBLE_EQ (number.getRoundedValue(), 100.0);

    // These choices begin with digits themselves. "1/12 oct" would give 1 either way, as its index
    // and its leading number agree, but "1/3 oct" has index 2 and leading number 1, so it shows
    // which reading wins.
    DiscreteParameter smoothing ("d", "", "", 0, 2, 0, "Raw|1/12 oct|1/3 oct");

    struct Case { DiscreteParameter& parameter; const char* input; bool readable; double expected; };
    const Case cases[] = {
        { yesNo,     "YES",      true,  1.0 },
        { yesNo,     "no",       true,  0.0 },
        { yesNo,     "1",        true,  1.0 },
        { yesNo,     "maybe",    false, 0.0 },
        { number,    "150",      true,  150.0 },
        { number,    "1,5",      true,  1.0 },    // no decimal comma for whole numbers
        { number,    "nan",      false, 100.0 },
        { number,    "0x40",     false, 100.0 },
        { smoothing, "1/3 OCT",  true,  2.0 },    // a matching choice overrides the leading number
        { smoothing, "1/12 oct", true,  1.0 },
        { smoothing, "raw",      true,  0.0 },
        { smoothing, "2",        true,  2.0 },
    };

    for (const auto& c : cases)
    {
        // Refused rows expect the starting value of their parameter, 0 for yesNo and 100 for
        // number.
        double out = -1.0;
        EXPECT_EQ (c.parameter.textToValue (c.input, out), c.readable) << c.input;
        EXPECT_DOUBLE_EQ (out, c.expected) << c.input;
    }
}

TEST (ParameterKindText, FrequencyTextsInHertzAndKilohertz)
{
    FrequencyParameter cutoff ("f", "", "Hz", 2, "", 16000.0, 30000.0, 21000.0, 0);
    FrequencyParameter audio ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);
    FrequencyParameter wide ("f", "", "Hz", 0, "", 20.0, 30000.0, 1000.0, 0);
    // An empty unit drops the suffix but not the scaling, so 5000 Hz shows as "5.0".
    FrequencyParameter unlabelled ("f", "", "", 0, "", 20.0, 20000.0, 1000.0, 0);
    // A special text without a bar is the minimum text: 20 Hz shows "Off", while 21 Hz is already
    // a number.
    FrequencyParameter withOff ("f", "", "Hz", 0, "Off", 20.0, 20000.0, 1000.0, 0);

    struct Case { FrequencyParameter& parameter; double hz; const char* plain; const char* withUnit; };
    // Above 2500 Hz the texts are rounded to whole hundreds, with the tie going up: 21049 gives
    // 21000 and 21050 gives 21100. The text with the unit then shows kilohertz with one decimal,
    // whatever number of decimals the parameter was given.
    const Case cases[] = {
        { cutoff,     21000.0, "21000", "21.0 kHz" },
        { cutoff,     21049.0, "21000", "21.0 kHz" },
        { cutoff,     21050.0, "21100", "21.1 kHz" },
        { audio,      440.0,   "440",   "440 Hz" },
        { audio,      2500.0,  "2500",  "2500 Hz" },   // inclusive on the hertz side
        { audio,      2500.4,  "2500",  "2.5 kHz" },
        { audio,      2560.0,  "2600",  "2.6 kHz" },
        { unlabelled, 440.0,   "440",   "440" },
        { unlabelled, 5000.0,  "5000",  "5.0" },
        { withOff,    20.0,    "Off",   "Off" },
        { withOff,    21.0,    "21",    "21 Hz" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (text (c.parameter.getText (c.hz)), c.plain) << c.hz;
        EXPECT_EQ (text (c.parameter.getTextWithLabel (c.hz)), c.withUnit) << c.hz;
    }

    struct Rounding { double hz; double rounded; };
    for (const auto& r : { Rounding { 2500.4, 2500.0 }, Rounding { 2500.0, 2500.0 }, Rounding { 440.4, 440.0 }, Rounding { 21049.0, 21000.0 } })
    {
        // The range up to 30000 is needed here: on audio, which ends at 20000, the value 21049
        // would be outside.
        wide.setValue (true, r.hz);
        EXPECT_DOUBLE_EQ (wide.getRoundedValue(), r.rounded) << r.hz;
    }

    // The logarithmic scale: the geometric middle sits at the normalised middle.
    EXPECT_NEAR (cutoff.normalise (std::sqrt (16000.0 * 30000.0)), 0.5f, 1.0e-6f);
    // The geometric middle is about 21909 Hz, where a linear scale would give 23000.
    EXPECT_NEAR (cutoff.denormalise (0.5f), std::sqrt (16000.0 * 30000.0), 0.01);
    EXPECT_FALSE (cutoff.isLinear());
}

TEST (ParameterKindText, FrequencyTextsReadBack)
{
    FrequencyParameter cutoff ("f", "", "Hz", 2, "", 16000.0, 30000.0, 21000.0, 0);
    FrequencyParameter withOff ("f", "", "Hz", 0, "Off", 20.0, 20000.0, 1000.0, 0);

    // The guess column chooses the reader in the loop: true takes the one for typed texts with a
    // label, false the plain one.
    struct Case { FrequencyParameter& parameter; const char* input; bool guess; bool readable; double expected; };
    // The guess multiplies by 1000 when the number as typed is outside the range and the product
    // is inside: 21.5 becomes 21500, while 5 stays 5. An explicit k multiplies in any case, even
    // if the result is outside the range, as with 2000 here.
    const Case cases[] = {
        { cutoff,  "21.5k",     false, true,  21500.0 },
        { cutoff,  "21,5 kHz",  false, true,  21500.0 },
        { cutoff,  "21500",     false, true,  21500.0 },
        { cutoff,  "21.5",      false, true,  21.5 },
        { cutoff,  "21.5",      true,  true,  21500.0 },   // the kilohertz guess of typed texts
        { cutoff,  "5",         true,  true,  5.0 },       // 5000 Hz is outside: no guess
        { cutoff,  "21500",     true,  true,  21500.0 },
        { cutoff,  "2 K",       false, true,  2000.0 },
        { cutoff,  "inf k",     true,  false, 21000.0 },
        { cutoff,  "0x5p12",    false, false, 21000.0 },
        { cutoff,  "fast",      true,  false, 21000.0 },
        { withOff, "OFF",       false, true,  20.0 },
    };

    for (const auto& c : cases)
    {
        double out = -1.0;
        const bool readable = c.guess ? c.parameter.textWithLabelToValue (c.input, out) : c.parameter.textToValue (c.input, out);
        EXPECT_EQ (readable, c.readable) << c.input;
        EXPECT_DOUBLE_EQ (out, c.expected) << c.input;
    }
}

//==============================================================================
TEST (SnapPoints, ListForm)
{
    Parameter p ("p", "", "", 0, "", 0.0, 10.0, 0.0, 0);

    // The ends of the range are put around the listed points; the next row shows that ends already
    // listed are not doubled.
    EXPECT_EQ (snapPointsOf (p, "2,4,6"), "0,2,4,6,10");
    EXPECT_EQ (snapPointsOf (p, "0,5,10"), "0,5,10");
    EXPECT_EQ (snapPointsOf (p, "x,5"), "5,10");           // unreadable first part: no minimum in front
    EXPECT_EQ (snapPointsOf (p, "3,nan,7"), "0,3,7,10");
    // Quotes around a part are ignored, and the empty part after the last comma adds no point.
    EXPECT_EQ (snapPointsOf (p, "\"3\",7,"), "0,3,7,10");
    // An empty definition counts as an unreadable first part, so the minimum is left out and the
    // maximum stands alone.
    EXPECT_EQ (snapPointsOf (p, ""), "10");

    FrequencyParameter f ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);
    // Parts are read with the frequency parameter's own suffix rule, so 1k is 1000 and 5.5k is
    // 5500.
    EXPECT_EQ (snapPointsOf (f, "100,1k,5.5k"), "20,100,1000,5500,20000");
}

// A leading colon selects the form :start:end:step. A number followed by S is a count of
// intervals, so 5S gives six points, and L steps in the parameter's own units. Unlike the list
// form, this one does not add the end: a step of 4 over 0 to 10 stops at 8.
TEST (SnapPoints, RangeForm)
{
    Parameter unit ("p", "", "", 0, "", 0.0, 1.0, 0.0, 0);
    Parameter tenths ("p", "", "", 1, "", 0.0, 10.0, 0.0, 0);
    Parameter whole ("p", "", "", 0, "", 0.0, 10.0, 0.0, 0);

    struct Case { Parameter& parameter; const char* definition; const char* points; };
    const Case cases[] = {
        { unit,   ":",          "0,1" },                 // empty ends and step: active range, steps of 1
        { unit,   ":::",        "0,1" },
        { whole,  ":2:8",       "2,3,4,5,6,7,8" },
        { tenths, ":::2.5",      "0.0,2.5,5.0,7.5,10.0" },
        { tenths, ":::5S",       "0.0,2.0,4.0,6.0,8.0,10.0" },   // count mode: equal normalised distances
        { tenths, ":::S",        "0.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0" },   // count 10; the last sum passes the end
        { tenths, ":::0",        "0.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0" },   // a step that reads as 0 stays 1
        { tenths, ":::4L",       "0.0,4.0,8.0" },
        { whole,  ":8:2",       "" },                    // reversed ends: nothing
        { whole,  ":x:y:5",     "0,5,10" },              // unreadable ends: the active range
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapPointsOf (c.parameter, c.definition), c.points) << c.definition;

    // Comes after the table because the rows for this parameter rely on 0 to 10. From here on
    // empty ends mean 2 and 6.
    whole.setActiveRange (0, 2.0, 6.0, 4.0);
    EXPECT_EQ (snapPointsOf (whole, ":::2"), "2,4,6");
}

TEST (SnapPoints, RangeFormOfNonLinearParametersStepsOnTheNormalisedScale)
{
    FrequencyParameter f ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);

    // The step is measured at the low end (100 to 200 Hz) and repeats as a ratio.
    f.setSnapPoints (":100:1000:100");
    ASSERT_EQ (f.snapPoints.size(), 4u);
    // From 100 to 200 is a factor of 2, so the points go on doubling. The next would be 1600, past
    // the end at 1000, and the end itself is not added.
    const double expected[] = { 100.0, 200.0, 400.0, 800.0 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (f.snapPoints[i], expected[i], expected[i] * 1.0e-5) << i;

    // The "L" suffix steps linearly in hertz even here.
    EXPECT_EQ (snapPointsOf (f, ":100:1000:300L"), "100,400,700,1000");

    // Count mode: equal ratios from end to end.
    f.setSnapPoints (":100:10000:2S");
    ASSERT_EQ (f.snapPoints.size(), 3u);
    // Two intervals share a factor of 100, ten each, which puts the middle at 1000; linear steps
    // would put it at 5050.
    EXPECT_NEAR (f.snapPoints[1], 1000.0, 0.05);
}

// A step that is negative, too small to move on, or so small that the list would become huge is
// given up, and the ends are kept. Equal ends leave a single point.
TEST (SnapPoints, StepsThatCannotFinishGiveTheEndsOnly)
{
    Parameter p ("p", "", "", 1, "", 0.0, 10.0, 0.0, 0);
    // A step of 1 over this range would mean a hundred million doubles, some 800 megabytes.
    DiscreteParameter id ("id", "", "", 0, 100000000, 0, "");
    FrequencyParameter f ("f", "", "Hz", 0, "", 20.0, 20000.0, 1000.0, 0);

    struct Case { Parameter& parameter; const char* definition; const char* points; };
    const Case cases[] = {
        { p,  ":::-1",           "0.0,10.0" },   // negative step
        { p,  ":::-2L",          "0.0,10.0" },
        { p,  ":::1e-9",         "0.0,10.0" },   // would need ten billion points
        { p,  ":::-5S",          "0.0,10.0" },   // negative count
        { p,  ":::1e30S",        "0.0,10.0" },
        { p,  ":5:5:3S",        "5.0" },        // equal ends in count mode
        { id, ":",              "0,100000000" },   // steps of 1 over a hundred million
        { f,  ":100:1000:1e-12", "100,1000" },  // no advance on the normalised scale
        { f,  ":100:1000:-50",  "100,1000" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (snapPointsOf (c.parameter, c.definition), c.points) << c.definition;
        // Bounds the stored list itself, which is what costs time and memory.
        EXPECT_LE (c.parameter.snapPoints.size(), 10000u) << c.definition;
    }
}

TEST (SnapPoints, DefaultSnapPoints)
{
    Parameter percent ("p", "", "", 0, "", 0.0, 100.0, 0.0, 0);
    percent.createDefaultSnapPoints();
    EXPECT_EQ (text (percent.getSnapPointsText()), "0,10,20,30,40,50,60,70,80,90,100");

    Parameter mix ("mix", "", "%", 1, "", 0.0, 100.0, 100.0, 0);
    mix.createDefaultSnapPoints();
    EXPECT_EQ (text (mix.getSnapPointsText()), "0.0,10.0,20.0,30.0,40.0,50.0,60.0,70.0,80.0,90.0,100.0");

    FrequencyParameter cutoff ("freq", "", "Hz", 2, "", 16000.0, 30000.0, 21000.0, 0);
    cutoff.createDefaultSnapPoints();
    // The values match 14 equal ratios of about 1.046 from end to end, each rounded to whole
    // hundreds: 16000 times 1.0459 is 16735, listed as 16700. The comparison is exact, so the
    // points have to be rounded when stored and not just when shown.
    const std::vector<double> expected { 16000, 16700, 17500, 18300, 19100, 20000, 20900, 21900,
                                         22900, 24000, 25100, 26200, 27400, 28700, 30000 };
    EXPECT_EQ (cutoff.snapPoints, expected);

    // Ranges without a sensible step make no points and do not hang.
    Parameter empty ("p", "", "", 0, "", 5.0, 5.0, 5.0, 0);
    // Ten to the power of -400 is below the smallest double, so a step derived from these decimals
    // would be 0 and never reach the end.
    Parameter manyDecimals ("p", "", "", 400, "", 0.0, 1.0, 0.0, 0);
    for (auto* p : { &empty, &manyDecimals })
    {
        p->createDefaultSnapPoints();
        EXPECT_LE (p->snapPoints.size(), 10000u);
    }
}
