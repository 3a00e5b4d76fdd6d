#pragma once

// A parameter set from the command line as NAME=VALUE: the name as a user types it (case and
// blanks ignored, a prefix will do), the value as the plug-in reads its own texts.

#include <string>

namespace vsthost
{

class Instance;

struct SettingOutcome
{
    enum class Kind
    {
        set,                // the plug-in took the value as given
        limited,            // it took a number outside the range as the nearest end of it
        unknownName,        // no parameter has that name
        ambiguousName,      // several parameters start with it
        unreadableValue     // the plug-in cannot read the value
    };

    Kind kind = Kind::set;
    int index = -1;
    /** What a user is told: empty when the value was set as given. */
    std::string message;

    bool isError() const noexcept   { return kind != Kind::set && kind != Kind::limited; }
};

/** Sets the parameter the name stands for from the value text. A value the plug-in cannot
    read leaves the parameter as it was. */
SettingOutcome applySetting (Instance& instance, const std::string& name, const std::string& value);

/** What a parameter takes, as its display shows it: "Off or On", "Raw, 1/12 Octave or
    1/3 Octave" for a few positions, "16000 Hz to 30000 Hz" for a range. Leaves the value
    where it was. */
std::string describeValues (Instance& instance, int index);

} // namespace vsthost
