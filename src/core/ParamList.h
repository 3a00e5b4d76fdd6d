#pragma once

#include "core/Parameter.h"

#include <memory>

/** An owning, indexed list of parameters. */
class ParamList
{
public:
    ParamList() = default;
    virtual ~ParamList() = default;

    /** Takes ownership; the parameter's index is its position in the list. */
    Parameter* add (std::unique_ptr<Parameter> parameter);

    /** Puts a parameter at a given index, growing the list with empty slots when needed. */
    Parameter* set (int index, std::unique_ptr<Parameter> parameter);

    int size() const noexcept                   { return parameters.size(); }
    Parameter* operator[] (int index) const     { return parameters[index]; }
    Parameter* get (int index) const            { return parameters[index]; }

    /** The index of the parameter with this id (or alternative id), or -1. */
    int indexOf (const juce::String& id) const;
    Parameter* find (const juce::String& id) const;

private:
    juce::OwnedArray<Parameter> parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamList)
};
