/*
 * Holds a parameter's plain value next to its position on a 0 to 1 scale, converts between the two
 * through an optional curve and orientation, and turns values into texts and back. Setters work
 * out the pair, store it with storeValues and then raise dirty bits, which clearDirty takes back
 * by mask. The stored plain value may lie outside the active range: getValue and
 * getNormalisedValue limit on reading, so narrowing the range leaves the stored pair alone. Snap
 * points are parsed with the same text conversion that typed values use.
 */
#include "kestrune/core/Parameter.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <locale.h>
#include <sstream>

namespace
{
    double powerOfTen (int exponent)
    {
        return std::pow (10.0, (double) exponent);
    }

    // floor (x + 0.5) as an int, safe for any finite or non-finite input.
    int roundHalfUp (double x)
    {
        // Halves go upwards, also below zero: 2.5 gives 3 and -2.5 gives -2. The limits are tested
        // before the cast because converting a double outside the int range is undefined.
        if (! std::isfinite (x))
            return 0;

        const double r = std::floor (x + 0.5);
        if (r >= (double) std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (r <= (double) std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return (int) r;
    }

    // The 1-2-5 mantissa step used by controls and default snap points; 0 for a range that has
    // no sensible step (empty, reversed or so wide that the count cannot be halved to size).
    double niceStep (double span, int decimals, double largestCount)
    {
        if (! (span > 0.0) || ! std::isfinite (span))
            return 0.0;

        // Starts from the number of smallest displayable steps in the span and halves it until it
        // fits. Span 100 with 0 decimals and a largest count of 90 goes 100, 50, so m is 2 and the
        // step is 2; with a largest count of 15 it ends at 12.5, m is 8 and the step is 10.
        double count = powerOfTen (decimals) * span;
        // An infinite count would stay infinite under halving, so the loop below would not end.
        if (! (count > 0.0) || ! std::isfinite (count))
            return 0.0;

        while (count > largestCount)
            count *= 0.5;

        double m = std::abs (span) / count;
        // The scaling loops need a positive finite m: zero would be multiplied by ten for ever.
        if (! (m > 0.0) || ! std::isfinite (m))
            return 0.0;

        // Brings m into 1 up to but not including 10 and keeps the power of ten in p. On a tie the
        // smaller candidate stays, since only a strictly nearer one replaces it: 3.5 gives 2, not
        // 5.
        int p = 0;
        while (m >= 10.0) { m /= 10.0; ++p; }
        while (m < 1.0)   { m *= 10.0; --p; }

        double best = 1.0;
        for (double candidate : { 2.0, 5.0, 10.0 })
            if (std::abs (m - candidate) < std::abs (m - best))
                best = candidate;

        return best * powerOfTen (p);
    }

    // Most points any snap-point definition may produce.
    constexpr size_t maximumSnapPoints = 10000;
}

Parameter::Parameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& labelArgument,
                      int decimalsArgument, const juce::String& valueTextsArgument,
                      double minimumArgument, double maximumArgument, double defaultArgument, uint32_t flagsArgument)
{
    // The range has to be set first, because getValue and normalise, used at the end of this
    // constructor, read it.
    setRangeOnly (minimumArgument, maximumArgument);
    middle = (minimumArgument + maximumArgument) * 0.5;

    // Text after the first bar is the alternative id: "gain|level" gives id "gain" and
    // alternativeId "level".
    const int separator = idArgument.indexOfChar ('|');
    if (separator >= 0)
    {
        id = idArgument.substring (0, separator);
        alternativeId = idArgument.substring (separator + 1);
    }
    else
    {
        id = idArgument;
    }

    name = nameArgument.isNotEmpty() ? nameArgument : idArgument;
    label = labelArgument;

    value.store (defaultArgument);
    defaultValue = defaultArgument;
    resetValue = defaultArgument;
    decimals = decimalsArgument;
    flags = flagsArgument;
    // The starting value is limited to the range, while defaultValue and resetValue keep the
    // argument as given.
    value.store (juce::jlimit (minimum, maximum, defaultArgument));

    if (valueTextsArgument.isNotEmpty())
    {
        // The number of texts decides their roles: one names the minimum, two name minimum and
        // maximum, three name minimum, middle and maximum. With more than three, the end and
        // middle texts stay empty and the list is only kept in valueTexts.
        valueTexts = splitQuoted (valueTextsArgument, '|');

        if (valueTexts.size() == 1)
        {
            minimumText = valueTexts[0];
        }
        else if (valueTexts.size() == 2)
        {
            minimumText = valueTexts[0];
            maximumText = valueTexts[1];
        }
        else if (valueTexts.size() == 3)
        {
            minimumText = valueTexts[0];
            middleText = valueTexts[1];
            maximumText = valueTexts[2];
        }
    }

    // A new parameter starts with no pending change. The position is computed last, from the
    // limited value.
    dirty.store (0);
    normalisedValue.store (normalise (getValue()));
}

// A quote switches quoting on or off and is itself dropped, so a separator between quotes stays in
// the text: "a|b"|c splits at the bar into a|b and c. Empty parts are kept, and an empty text
// gives one empty part.
juce::StringArray Parameter::splitQuoted (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    juce::String current;
    bool inQuotes = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '"')
            inQuotes = ! inQuotes;
        else if (c == separator && ! inQuotes)
        {
            parts.add (current);
            current.clear();
        }
        else
            current += juce::String::charToString (c);
    }

    parts.add (current);
    return parts;
}

// Scans the number by hand and converts only the scanned characters, so trailing text such as a
// unit is ignored. On failure out is left untouched.
bool Parameter::readLeadingNumber (const juce::String& text, double& out)
{
    // Accepts what "%lf" accepts for plain decimal numbers: optional blanks, a sign, digits with
    // an optional point and an optional exponent. Words such as "nan" or "inf" and hexadecimal
    // forms are refused.
    auto p = text.toStdString();
    size_t i = 0;
    while (i < p.size() && std::isspace ((unsigned char) p[i]))
        ++i;

    const size_t start = i;
    if (i < p.size() && (p[i] == '+' || p[i] == '-'))
        ++i;

    size_t digits = 0;
    while (i < p.size() && std::isdigit ((unsigned char) p[i])) { ++i; ++digits; }

    if (i < p.size() && p[i] == '.')
    {
        ++i;
        while (i < p.size() && std::isdigit ((unsigned char) p[i])) { ++i; ++digits; }
    }

    // At least one digit is required before or after the point: "5." and ".5" pass, while "." and
    // "-" fail.
    if (digits == 0)
        return false;

    // "%lf" would read "0x..." as a hexadecimal float: refuse it. Any other digits followed by
    // an "x" ("2x") are a plain number with text after it.
    const size_t signLength = (p[start] == '+' || p[start] == '-') ? 1 : 0;
    if (i == start + signLength + 1 && p[i - 1] == '0' && i < p.size() && (p[i] == 'x' || p[i] == 'X'))
        return false;

    if (i < p.size() && (p[i] == 'e' || p[i] == 'E'))
    {
        // The exponent counts only when a digit follows it, so j looks ahead and i moves on
        // success alone: "1e3" reads as 1000, "1e" as 1 with text after it.
        size_t j = i + 1;
        if (j < p.size() && (p[j] == '+' || p[j] == '-'))
            ++j;
        if (j < p.size() && std::isdigit ((unsigned char) p[j]))
        {
            while (j < p.size() && std::isdigit ((unsigned char) p[j]))
                ++j;
            i = j;
        }
    }

    // Settings files and typed texts use "." whatever the host's locale says.
    static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) 0);
    const auto number = p.substr (start, i - start);
    // If the C locale could not be created, strtod reads with the process's locale. The finite
    // test then refuses numbers too large for a double, such as "1e999".
    const double v = cLocale != (locale_t) 0 ? strtod_l (number.c_str(), nullptr, cLocale)
                                             : std::strtod (number.c_str(), nullptr);
    if (! std::isfinite (v))
        return false;

    out = v;
    return true;
}

juce::String Parameter::formatDecimals (int precision, double v)
{
    // "%.*f" as the C locale prints it: hosts may switch the process to a locale with a decimal
    // comma, and stored texts must read back the same everywhere.
    std::ostringstream stream;
    // Streams otherwise take the global C++ locale. A negative precision falls back to six digits,
    // as printf does.
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (precision < 0 ? 6 : precision) << v;
    return juce::String (stream.str());
}

//==============================================================================
void Parameter::setRangeOnly (double newMinimum, double newMaximum)
{
    // The active range opens to the full range again, so changing the range discards an earlier
    // narrowing by setActiveRange.
    minimum = newMinimum;
    maximum = newMaximum;
    activeMinimum = newMinimum;
    activeMaximum = newMaximum;
}

void Parameter::setRange (double newMinimum, double newMaximum)
{
    setRangeOnly (newMinimum, newMaximum);
}

void Parameter::setRangeAndDecimals (int newDecimals, bool keepValue, double newMinimum, double newMaximum, double newResetValue)
{
    if (newMinimum == minimum && newMaximum == maximum && newResetValue == resetValue && newDecimals == decimals)
        return;

    // Either the plain value or the position survives the change. On a linear scale, value 5 in 0
    // to 10 moved to 0 to 20 stays 5 at position 0.25 when keepValue is set; otherwise it stays at
    // position 0.5 and becomes 10.
    if (keepValue)
    {
        setRange (newMinimum, newMaximum);
        decimals = newDecimals;
        normalisedValue.store (normalise (getValue()), std::memory_order_release);
        markDirty (allConsumers);
    }
    else
    {
        // Must be read before setRange, because the limits applied by getNormalisedValue come from
        // the current range.
        const float position = getNormalisedValue();
        setRange (newMinimum, newMaximum);
        decimals = newDecimals;
        setNormalisedValue (true, allConsumers, position);
    }

    resetValue = newResetValue;
    defaultValue = newResetValue;
    markDirty (rangeChanged);
}

// Narrows the range in use without touching the stored pair. The new limits are cut to the full
// range, and low must not end up above high, since juce::jlimit expects ordered limits. Unlike
// setRangeAndDecimals, this leaves defaultValue alone.
void Parameter::setActiveRange (int newDecimals, double low, double high, double newResetValue)
{
    const double oldValue = getValue();
    const float oldNormalised = getNormalisedValue();

    activeMinimum = juce::jmax (minimum, low);
    activeMaximum = juce::jmin (maximum, high);
    resetValue = newResetValue;
    decimals = newDecimals;
    markDirty (activeRangeChanged);

    // Values are reported as changed only if what the getters return has moved. With 80 stored in
    // 0 to 100, an active range of 0 to 50 makes getValue return 50 and marks all consumers; with
    // 30 stored only activeRangeChanged is raised.
    if (oldValue != getValue() || oldNormalised != getNormalisedValue())
        markDirty (allConsumers);
}

//==============================================================================
double Parameter::getValue() const
{
    return juce::jlimit (activeMinimum, activeMaximum, value.load (std::memory_order_acquire));
}

float Parameter::getNormalisedValue() const
{
    // With inverted orientation the active minimum has the higher position, so the two limits are
    // swapped into order before use.
    float low = normalise (activeMinimum);
    float high = normalise (activeMaximum);
    if (low > high)
        std::swap (low, high);

    return juce::jlimit (low, high, normalisedValue.load (std::memory_order_acquire));
}

// The two stores are separate atomic operations, not one. Callers raise the dirty bits afterwards
// with release order, so a thread that takes such a bit through clearDirty also sees the values
// stored before it.
void Parameter::storeValues (double plain, float normalised)
{
    value.store (plain, std::memory_order_release);
    normalisedValue.store (normalised, std::memory_order_release);
}

void Parameter::setValue (bool force, double plain)
{
    // A non-finite value from a host or a caller leaves the parameter as it is.
    if (! std::isfinite (plain))
        return;

    // normalise limits to the full range, but the plain value is stored as given: 12 in a linear 0
    // to 10 range is stored as 12 with position 1, and getValue returns 10.
    const float n = normalise (plain);

    if (! force && plain == value.load (std::memory_order_acquire) && n == normalisedValue.load (std::memory_order_acquire))
        return;

    storeValues (plain, n);
    markDirty (allConsumers);
}

void Parameter::setNormalisedValue (bool force, uint32_t mask, float n)
{
    if (! std::isfinite (n))
        return;

    const double plain = denormalise (n);

    if (! force)
    {
        if (n == normalisedValue.load (std::memory_order_acquire) && plain == value.load (std::memory_order_acquire))
            return;

        // For a parameter with steps, a move that rounds to the same whole number is stored
        // without raising any bit. At value 2 in a linear 0 to 4 range, position 0.55 gives 2.2,
        // which still rounds to 2. A forced call skips this test.
        if (getNumSteps() != 0 && getIntValue() == roundHalfUp (plain))
            mask = 0;
    }

    storeValues (plain, n);
    markDirty (mask);
}

double Parameter::getRoundedValue() const   { return roundToDecimals (getValue()); }
int Parameter::getIntValue() const          { return roundHalfUp (getValue()); }
bool Parameter::getBoolValue() const        { return getValue() >= 0.5; }
// Both end tests use the full range, not the active one: with an active range of 10 to 50 inside 0
// to 100, neither can be true.
bool Parameter::isAtMinimum() const         { return getValue() <= minimum; }
bool Parameter::isAtMaximum() const         { return getValue() >= maximum; }
int Parameter::getMinimumInt() const        { return roundHalfUp (minimum); }
int Parameter::getMaximumInt() const        { return roundHalfUp (maximum); }
int Parameter::getDefaultInt() const        { return roundHalfUp (defaultValue); }

double Parameter::roundToDecimals (double v) const
{
    return roundToDigits (decimals, v);
}

double Parameter::roundToDigits (int digits, double v) const
{
    if ((flags & noRounding) != 0)
        return v;

    // Scales, rounds halves upwards and scales back: with one digit, 2.25 becomes 22.5, then 23,
    // then 2.3. A negative digit count rounds to tens or hundreds.
    const double scale = powerOfTen (digits);
    return std::floor (v * scale + 0.5) / scale;
}

// Changes neither the current value nor resetValue, and does not limit the new default to the
// range. The bit is raised only for a real change.
void Parameter::setDefaultValue (double plain)
{
    if (! std::isfinite (plain) || plain == defaultValue)
        return;

    defaultValue = plain;
    markDirty (defaultChanged);
}

void Parameter::setDefaultNormalisedValue (float normalised)
{
    if (std::isfinite (normalised))
        setDefaultValue (denormalise (normalised));
}

float Parameter::getNiceNormalisedStep (bool useActiveRange) const
{
    const double span = useActiveRange ? activeMaximum - activeMinimum : maximum - minimum;
    const double step = niceStep (span, decimals, 90.0);
    if (step == 0.0)
        return 0.0f;

    // The result is always a fraction of the full range, as positions are. With 0 decimals and an
    // active range of 0 to 50 inside 0 to 100, the step is 1: 1 / 50 is 0.02, and times 50 / 100
    // this gives 0.01.
    double result = step / span;
    if (useActiveRange && maximum != minimum)
        result *= (activeMaximum - activeMinimum) / (maximum - minimum);

    return (float) result;
}

//==============================================================================
double Parameter::skew (double x) const
{
    if (curvePoints.empty())
        return x;

    const auto& first = curvePoints.front();
    const auto& last = curvePoints.back();

    // This division cannot be by zero: x is at least 0 and below first.first, so first.first is
    // positive. The branch for the last point is protected in the same way by x <= 1.
    if (x >= 0.0 && x < first.first)
        return first.second * x / first.first;

    if (x <= 1.0 && x > last.first)
        return last.second + (1.0 - last.second) * (x - last.first) / (1.0 - last.first);

    for (size_t i = 0; i + 1 < curvePoints.size(); ++i)
    {
        const auto& a = curvePoints[i];
        const auto& b = curvePoints[i + 1];
        if (a.first <= x && x <= b.first)
            return b.first == a.first ? a.second : a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first);
    }

    return x;
}

// The same lines read from the other axis: with the points (0.25, 0.1) and (0.75, 0.5), a share of
// 0.3 gives position 0.5. The second coordinates must ascend too, or the search could pick the
// wrong segment.
double Parameter::inverseSkew (double y) const
{
    if (curvePoints.empty())
        return y;

    const auto& first = curvePoints.front();
    const auto& last = curvePoints.back();

    if (y >= 0.0 && y < first.second)
        return first.first * y / first.second;

    if (y <= 1.0 && y > last.second)
        return last.first + (1.0 - last.first) * (y - last.second) / (1.0 - last.second);

    for (size_t i = 0; i + 1 < curvePoints.size(); ++i)
    {
        const auto& a = curvePoints[i];
        const auto& b = curvePoints[i + 1];
        if (a.second <= y && y <= b.second)
            return b.second == a.second ? a.first : a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second);
    }

    return y;
}

// Applies the curve first and the orientation second; normalise undoes them in the opposite order,
// and the two must stay mirrored. Without a curve, 0.75 in -10 to 10 gives 5, or -5 when inverted.
double Parameter::denormalise (float x) const
{
    double t = skew ((double) x);

    if ((flags & invertedOrientation) != 0)
        t = 1.0 - t;

    // Written as a negated test so that a position that is not a number also ends at the minimum.
    // Returning the ends directly keeps them exact.
    if (! (t > 0.0)) return minimum;
    if (t >= 1.0)    return maximum;
    return minimum + t * (maximum - minimum);
}

float Parameter::normalise (double v) const
{
    // A range of zero width would divide by zero below, so every value in it has position 0.
    if (maximum == minimum || std::isnan (v))
        return 0.0f;

    double t = (juce::jlimit (minimum, maximum, v) - minimum) / (maximum - minimum);

    if ((flags & invertedOrientation) != 0)
        t = 1.0 - t;

    const float rounded = (float) t;
    return curvePoints.empty() ? rounded : (float) inverseSkew ((double) rounded);
}

//==============================================================================
juce::String Parameter::getText (double v) const
{
    // The end texts also cover values beyond the range, while the middle text needs an exact
    // match. Other values are shown as numbers: 1.234 with two decimals gives "1.23", and 2.5 with
    // none gives "3".
    if (v <= minimum && minimumText.isNotEmpty())
        return minimumText;

    if (v >= maximum && maximumText.isNotEmpty())
        return maximumText;

    if (v == middle && middleText.isNotEmpty())
        return middleText;

    if (decimals != 0)
        return formatDecimals (decimals, roundToDecimals (v));

    return juce::String (roundHalfUp (v));
}

juce::String Parameter::getTextWithLabel (double v) const
{
    if (label.isEmpty())
        return getText (v);

    // An end text such as "Off" stands without the label; the middle text and plain numbers get
    // it.
    if ((v <= minimum && minimumText.isNotEmpty()) || (v >= maximum && maximumText.isNotEmpty()))
        return getText (v);

    return getText (v) + " " + getLabel();
}

juce::String Parameter::getCurrentText() const                               { return getText (getValue()); }
juce::String Parameter::getCurrentTextWithLabel() const                      { return getTextWithLabel (getValue()); }
juce::String Parameter::getTextForNormalisedValue (float n) const            { return getText (denormalise (n)); }
juce::String Parameter::getTextWithLabelForNormalisedValue (float n) const   { return getTextWithLabel (denormalise (n)); }

// Numbers are tried before words, so a value text that starts with a digit is read as its number.
// A decimal comma is accepted: "1,5" gives 1.5. The result is not limited to the range; callers
// that need this do it themselves.
bool Parameter::textToValue (const juce::String& text, double& out) const
{
    // Gives out a usable result on failure too: the current value. The conversions to a normalised
    // value below rely on this.
    out = getValue();

    double number = 0.0;
    if (readLeadingNumber (text.replaceCharacter (',', '.'), number))
    {
        out = number;
        return true;
    }

    if (minimumText.isNotEmpty() && text.equalsIgnoreCase (minimumText)) { out = minimum; return true; }
    if (maximumText.isNotEmpty() && text.equalsIgnoreCase (maximumText)) { out = maximum; return true; }
    if (middleText.isNotEmpty() && text.equalsIgnoreCase (middleText))   { out = middle;  return true; }

    return false;
}

bool Parameter::textWithLabelToValue (const juce::String& text, double& out) const
{
    return textToValue (text, out);
}

bool Parameter::textToNormalisedValue (const juce::String& text, float& out) const
{
    double plain = 0.0;
    const bool ok = textToValue (text, plain);
    out = normalise (plain);
    return ok;
}

bool Parameter::textWithLabelToNormalisedValue (const juce::String& text, float& out) const
{
    double plain = 0.0;
    const bool ok = textWithLabelToValue (text, plain);
    out = normalise (plain);
    return ok;
}

// An unreadable text changes nothing and raises no bit. A readable one raises all consumer bits
// even if the value is the same, and is limited to the full range, not the active one.
bool Parameter::setValueFromText (const juce::String& text)
{
    double plain = 0.0;
    if (! textToValue (text, plain))
        return false;

    // The plain value is kept as read (limited to the range) rather than taken back from the
    // single-precision normalised value: a wide whole-number setting such as an eight-digit id
    // would otherwise come back a few units off and drift with every save.
    const double limited = juce::jlimit (minimum, maximum, plain);
    storeValues (limited, normalise (limited));
    markDirty (allConsumers);
    return true;
}

//==============================================================================
bool Parameter::isDirty (uint32_t mask) const
{
    return (dirty.load (std::memory_order_acquire) & mask) != 0;
}

// Returns whether any bit of the mask was set, and leaves bits outside the mask for whoever waits
// on them.
bool Parameter::clearDirty (uint32_t mask)
{
    // One atomic step: a change that lands between a test and a clear is never lost.
    return (dirty.fetch_and (~mask, std::memory_order_acq_rel) & mask) != 0;
}

void Parameter::markDirty (uint32_t mask)
{
    if (mask != 0)
        dirty.fetch_or (mask, std::memory_order_release);
}

//==============================================================================
void Parameter::setSnapPoints (const juce::String& definition)
{
    snapPoints.clear();

    if (! definition.startsWithChar (':'))
    {
        // The comma separates points here, so a decimal comma must be inside quotes. In a range of
        // 0 to 10, "2,5" means two points, and the ends are added around them: 0, 2, 5, 10.
        const auto parts = splitQuoted (definition, ',');
        bool first = true;

        for (const auto& part : parts)
        {
            double v = 0.0;
            if (! textToValue (part, v))
            {
                first = false;
                continue;
            }

            if (first && v != getMinimum())
                snapPoints.push_back (getMinimum());

            first = false;
            if (snapPoints.size() < maximumSnapPoints)
                snapPoints.push_back (v);
        }

        const double lastPoint = snapPoints.empty() ? 0.0 : snapPoints.back();
        if (lastPoint != getMaximum())
            snapPoints.push_back (getMaximum());

        return;
    }

    const auto parts = splitQuoted (definition.substring (1), ':');

    double low = activeMinimum, high = activeMaximum;
    double v = 0.0;
    // An empty or unreadable bound keeps the end of the active range.
    if (parts.size() > 0 && parts[0].isNotEmpty() && textToValue (parts[0], v)) low = v;
    if (parts.size() > 1 && parts[1].isNotEmpty() && textToValue (parts[1], v)) high = v;

    enum class Mode { valueSteps, count, linear } mode = Mode::valueSteps;
    double step = 1.0;
    double count = 10.0;

    if (parts.size() > 2 && parts[2].trim().isNotEmpty())
    {
        const auto stepText = parts[2].trim();
        double number = 0.0;
        const bool readable = readLeadingNumber (stepText, number);

        // The last letter chooses the meaning of the number. "4S" asks for four equal intervals on
        // the normalised scale, so 0 to 10 without a curve gives 0, 2.5, 5, 7.5, 10; "S" alone
        // means ten. "L" makes the number a step in plain values whatever the curve.
        if (stepText.endsWithChar ('S'))
        {
            mode = Mode::count;
            const double leading = readable ? std::trunc (number) : 0.0;
            count = leading == 0.0 ? 10.0 : leading;
        }
        else
        {
            if (stepText.endsWithChar ('L'))
                mode = Mode::linear;

            step = readable ? number : 0.0;
            if (step == 0.0)
                step = 1.0;
        }
    }

    // Walks from start to end. A step that is not positive, that cannot advance the position or
    // that would make more than maximumSnapPoints points is refused: the range then gives only its
    // two ends, so no definition can loop for ever or fill the memory.
    auto walk = [this] (auto start, auto end, auto increment, auto toPlain)
    {
        using Position = decltype (start);

        if (end < start)
            return;

        // The sum is cast back to the position's own type because a small step can vanish in
        // single precision, where the position would then stand still.
        const bool advances = increment > 0 && (Position) (start + increment) > start;
        const double expected = advances ? ((double) end - (double) start) / (double) increment : 0.0;

        // The negated comparison also refuses an expected count that is not a number.
        if (! advances || ! (expected < (double) maximumSnapPoints))
        {
            snapPoints.push_back (toPlain (start));
            if (end != start)
                snapPoints.push_back (toPlain (end));
            return;
        }

        for (Position position = start; position <= end && snapPoints.size() < maximumSnapPoints; )
        {
            snapPoints.push_back (toPlain (position));
            const auto next = (Position) (position + increment);
            if (! (next > position))
                break;
            position = next;
        }
    };

    auto fromNormalised = [this] (float position) { return denormalise (position); };
    auto asIs = [] (double position) { return position; };

    if (mode == Mode::count)
    {
        const float a = normalise (low), b = normalise (high);
        walk (a, b, (float) ((b - a) / (float) count), fromNormalised);
    }
    else if (mode == Mode::linear || isLinear())
    {
        // Steps run from low, and high becomes a point only if a step lands on it: 0 to 10 in
        // steps of 3 gives 0, 3, 6, 9.
        walk (low, high, step, asIs);
    }
    else
    {
        // The step is measured at the low end and kept on the normalised scale.
        const float a = normalise (low), b = normalise (high);
        // With curve points (0.25, 0.1) and (0.75, 0.5), a range of 0 to 100 and a step of 10, the
        // first step is 0.25 wide. Repeating it gives 0, 10, 30, 50, 100.
        walk (a, b, (float) (normalise (low + step) - a), fromNormalised);
    }
}

// Points pass through getText, so they come out rounded to the displayed decimals or replaced by
// their value texts.
juce::String Parameter::getSnapPointsText() const
{
    juce::StringArray texts;
    for (auto point : snapPoints)
        texts.add (getText (point));

    return texts.joinIntoString (",");
}

void Parameter::createDefaultSnapPoints()
{
    const double span = maximum - minimum;
    // At most 15 steps are wanted. A range of 0 to 100 with 0 decimals gives a step of 10, so n is
    // 0.1 and, without a curve, the points are 0, 10 and so on to 100. When no step can be found,
    // the existing points stay.
    const double step = niceStep (span, decimals, 15.0);
    if (step == 0.0)
        return;

    const double n = step / span;
    if (! (n > 0.0))
        return;

    juce::StringArray texts;
    for (double position = 0.0; position <= 1.0 && texts.size() < (int) maximumSnapPoints; position += n)
        texts.add (getTextForNormalisedValue ((float) position));

    // Going through texts puts each point on a value the display can show; setSnapPoints then adds
    // an end of the range that rounding has moved away.
    setSnapPoints (texts.joinIntoString (","));
}

namespace
{
    // Made when the library loads, so the audio thread never builds it.
    Parameter placeholder ("invalid", {}, {}, 0, {}, 0.0, 1.0, 0.0, 0);
}

// Every caller gets the same object, so a value written to it is seen by all of them. Static
// initialisers in other source files must not use it, since their order relative to this one is
// not fixed.
Parameter& Parameter::getPlaceholder() noexcept
{
    return placeholder;
}
