#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** Values of the non-parameter state items, by name, in key order. */
using ExtraKeys = std::map<juce::String, juce::String>;

/** One snapshot of all parameter values of a product: a preset slot, an A/B state or a state
    element read back. An index beyond the snapshot's count reads as 0 and is never written. */
class ParamState
{
public:
    explicit ParamState (int count = 0);
    ParamState (const ParamState&) = default;

    /** Copies everything but the count and the partial flag, which this state keeps; values
        beyond this state's count are dropped, missing ones read as 0. */
    ParamState& operator= (const ParamState& other);

    double getValue (int index) const noexcept;
    double getDefault (int index) const noexcept;
    bool isPresent (int index) const noexcept;

    /** Stores a value; answers whether it differed (a value that is not a number always does). */
    bool setValue (int index, double newValue) noexcept;
    void setDefault (int index, double newDefault) noexcept;
    void setPresent (int index, bool isThere) noexcept;

    int getCount() const noexcept       { return count; }
    bool isPartial() const noexcept     { return partial; }
    void setPartial (bool isPartialState) noexcept { partial = isPartialState; }

    ExtraKeys extraKeys;
    juce::String name;
    std::vector<double> values;
    std::vector<bool> present;
    std::vector<double> defaults;
    bool changed = false;
    bool stored = false;

private:
    int count = 0;
    bool partial = false;

    JUCE_LEAK_DETECTOR (ParamState)
};

/** Exact comparison of two doubles; a value that is not a number is never equal. */
inline bool sameValue (double a, double b) noexcept { return a == b; }
