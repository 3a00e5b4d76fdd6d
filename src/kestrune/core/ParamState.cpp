/*
 * Keeps the numbers of one snapshot in three parallel arrays: value, presence and default. Getters
 * and setters check the index against the one count fixed at construction, so a state can be read
 * or assigned across different sizes without leaving its arrays.
 */
#include "kestrune/core/ParamState.h"

// A negative count becomes 0. The three arrays get the same length, which is why a check against
// count alone guards them all.
ParamState::ParamState (int countArgument)
    : values ((size_t) juce::jmax (0, countArgument), 0.0),
      present ((size_t) juce::jmax (0, countArgument), false),
      defaults ((size_t) juce::jmax (0, countArgument), 0.0),
      count (juce::jmax (0, countArgument))
{
}

ParamState& ParamState::operator= (const ParamState& other)
{
    if (this == &other)
        return *this;

    extraKeys = other.extraKeys;
    name = other.name;
    changed = other.changed;
    stored = other.stored;

    // Copying goes through the other state's getters instead of assigning the vectors, so lengths
    // here stay equal to count. With count 3 and a source of 2, item 2 becomes value 0, absent,
    // default 0.
    for (int i = 0; i < count; ++i)
    {
        values[(size_t) i] = other.getValue (i);
        present[(size_t) i] = other.isPresent (i);
        defaults[(size_t) i] = other.getDefault (i);
    }

    return *this;
}

double ParamState::getValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, count) ? values[(size_t) index] : 0.0;
}

double ParamState::getDefault (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, count) ? defaults[(size_t) index] : 0.0;
}

bool ParamState::isPresent (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, count) && present[(size_t) index];
}

bool ParamState::setValue (int index, double newValue) noexcept
{
    if (! juce::isPositiveAndBelow (index, count))
        return false;

    auto& v = values[(size_t) index];
    if (sameValue (v, newValue))
        return false;

    v = newValue;
    return true;
}

void ParamState::setDefault (int index, double newDefault) noexcept
{
    if (juce::isPositiveAndBelow (index, count))
        defaults[(size_t) index] = newDefault;
}

void ParamState::setPresent (int index, bool isThere) noexcept
{
    if (juce::isPositiveAndBelow (index, count))
        present[(size_t) index] = isThere;
}
