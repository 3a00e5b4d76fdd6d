#pragma once

#include "core/ParamList.h"

/** The product's parameters together with its preset slots: factory slots first, then user
    slots. */
class ParamManager
{
public:
    ParamManager (int numParameters, int numFactoryPresets, int numUserPresets);
    virtual ~ParamManager() = default;

    ParamList params;
    const int numParameters;
    const int numFactoryPresets;
    const int numUserPresets;
    int currentPreset = 0;

    int getNumPresets() const noexcept { return numFactoryPresets + numUserPresets; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamManager)
};
