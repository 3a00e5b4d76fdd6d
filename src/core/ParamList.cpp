/*
 * Keeps owned parameters at fixed indexes, with empty slots allowed, and finds them by linear
 * search.
 */
#include "core/ParamList.h"

Parameter* ParamList::add (std::unique_ptr<Parameter> parameter)
{
    return parameters.add (parameter.release());
}

Parameter* ParamList::set (int index, std::unique_ptr<Parameter> parameter)
{
    jassert (index >= 0);
    while (parameters.size() <= index)
        parameters.add (nullptr);

    // The true argument deletes the parameter that was in the slot, so pointers to it become
    // invalid.
    return parameters.set (index, parameter.release(), true);
}

int ParamList::indexOf (const juce::String& id) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getUnchecked (i); p != nullptr && p->getID() == id)
            return i;

    // A second pass, so a main id always beats an alternative id, even one earlier in the list.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* p = parameters.getUnchecked (i); p != nullptr && p->hasAlternativeID() && p->getAlternativeID() == id)
            return i;

    return -1;
}

Parameter* ParamList::find (const juce::String& id) const
{
    const int index = indexOf (id);
    return index >= 0 ? parameters.getUnchecked (index) : nullptr;
}
