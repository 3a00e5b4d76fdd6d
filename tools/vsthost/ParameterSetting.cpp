/*
 * Turns a parameter name and a value, both given as text, into a setting on a running plug-in, and
 * explains in words whatever goes wrong. The name must match exactly one parameter; the plug-in
 * itself then parses the value, and its answer is judged by reading the parameter back. Both
 * functions move the live parameter while they probe it, so each saves the value it found:
 * describeValues puts it back at the end, applySetting only when the text is unreadable.
 */
#include "ParameterSetting.h"
#include "VstHost.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vsthost
{

namespace
{
    /** "a", "a or b", "a, b or c" (or with "and"). */
    std::string listOf (const std::vector<std::string>& items, const char* lastJoint = " or ")
    {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // The last joint goes before the final item only: three items give "a, b or c", two
            // give "a or b", one stands alone and none give an empty text.
            if (i > 0)
                text += i + 1 == items.size() ? lastJoint : ", ";
            text += items[i];
        }
        return text;
    }

    // The display text with its unit, such as "-6.0 dB". A label that is empty or all spaces adds
    // nothing, and trailing padding is cut so that equal values compare equal in describeValues.
    std::string shownValue (Instance& instance, int index)
    {
        auto text = instance.getParameterDisplay (index);
        const auto label = instance.getParameterLabel (index);
        if (label.find_first_not_of (' ') != std::string::npos)
            text += " " + label;
        while (! text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

    /** The number a text starts with, and the step its last digit stands for. */
    bool leadingNumber (const std::string& text, double& number, double* resolution = nullptr)
    {
        const char* start = text.c_str();
        char* end = nullptr;
        number = std::strtod (start, &end);
        // Text with no number at its start, such as "Off", is refused, and so are "inf" and "nan",
        // which strtod accepts.
        if (end == start || ! std::isfinite (number))
            return false;

        if (resolution != nullptr)
        {
            // Only the characters strtod consumed count: "-12.50 dB" leaves "-12.50", two
            // decimals, so a step of 0.01; "440 Hz" gives a step of 1.
            const std::string digits (start, (size_t) (end - start));
            const auto point = digits.find ('.');
            const int decimals = point == std::string::npos ? 0 : (int) (digits.size() - point - 1);
            *resolution = std::pow (10.0, -decimals);
        }
        return true;
    }
}

std::string describeValues (Instance& instance, int index)
{
    const float original = instance.getParameter (index);

    // A parameter of a few positions shows each of them somewhere along its normalised range.
    constexpr int probes = 200, mostChoices = 12;
    // Distinct texts in the order they appear from 0 to 1. The thirteenth ends the loop, which is
    // enough to treat the parameter as continuous and describe it by its two ends.
    std::vector<std::string> shown;
    for (int i = 0; i <= probes && (int) shown.size() <= mostChoices; ++i)
    {
        instance.setParameter (index, (float) i / (float) probes);
        const auto text = shownValue (instance, index);
        bool known = false;
        for (const auto& s : shown)
            known = known || s == text;
        if (! known)
            shown.push_back (text);
    }

    std::string description;
    if ((int) shown.size() <= mostChoices)
    {
        description = listOf (shown);
    }
    else
    {
        instance.setParameter (index, 0.0f);
        description = shownValue (instance, index) + " to ";
        instance.setParameter (index, 1.0f);
        description += shownValue (instance, index);
    }

    instance.setParameter (index, original);
    return description;
}

SettingOutcome applySetting (Instance& instance, const std::string& name, const std::string& value)
{
    SettingOutcome outcome;
    const auto matches = instance.findParameters (name);

    if (matches.empty())
    {
        std::vector<std::string> names;
        for (int i = 0; i < instance.numParameters(); ++i)
            names.push_back (instance.getParameterName (i));
        outcome.kind = SettingOutcome::Kind::unknownName;
        outcome.message = "no parameter is named \"" + name + "\"; the parameters are " + listOf (names, " and ");
        return outcome;
    }

    if (matches.size() > 1)
    {
        std::vector<std::string> names;
        for (int i : matches)
            names.push_back (instance.getParameterName (i));
        outcome.kind = SettingOutcome::Kind::ambiguousName;
        outcome.message = "\"" + name + "\" could be " + listOf (names) + ": give more of the name";
        return outcome;
    }

    // The index is filled in from here on, so an unreadable or limited value still tells the
    // caller which parameter was meant.
    const int index = outcome.index = matches.front();
    const auto parameterName = instance.getParameterName (index);
    const float original = instance.getParameter (index);

    // A plug-in keeps its value for a text it cannot read (VST 2 has no way to say so): read
    // from both ends of the range, a text it understands lands on the same value both times.
    instance.setParameter (index, 0.0f);
    const bool takenFromLow = instance.setParameterFromText (index, value);
    const float fromLow = instance.getParameter (index);
    instance.setParameter (index, 1.0f);
    const bool takenFromHigh = instance.setParameterFromText (index, value);
    const float fromHigh = instance.getParameter (index);

    // An ignored text leaves 0 after the first try and 1 after the second, so the two differ. A
    // refusal from either call counts as unreadable too.
    if (! takenFromLow || ! takenFromHigh || fromLow != fromHigh)
    {
        // Restored before the message is built, because describeValues puts back whatever value it
        // finds on entry.
        instance.setParameter (index, original);
        outcome.kind = SettingOutcome::Kind::unreadableValue;
        outcome.message = "cannot read \"" + value + "\" as " + parameterName + ", which takes " + describeValues (instance, index);
        return outcome;
    }

    // A number beyond the range ends at one end of it: say where.
    double asked = 0.0, shown = 0.0, resolution = 0.0;
    // Half a display step is allowed for rounding. With a top shown as "20.0", the step is 0.1:
    // asking for "19.96" is off by 0.04 and passes, while "30" is off by 10 and is reported as
    // limited. Values without a leading number skip this check.
    if ((fromHigh == 0.0f || fromHigh == 1.0f) && leadingNumber (value, asked)
        && leadingNumber (instance.getParameterDisplay (index), shown, &resolution)
        && std::abs (asked - shown) > 0.5 * resolution)
    {
        outcome.kind = SettingOutcome::Kind::limited;
        outcome.message = "outside the range of " + parameterName + ", set to " + shownValue (instance, index);
    }

    // The parameter keeps the value from the second reading, also when it was limited to an end of
    // the range.
    return outcome;
}

} // namespace vsthost
