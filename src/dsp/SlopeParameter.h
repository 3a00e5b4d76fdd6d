#pragma once

#include "core/Parameter.h"

/** The filter slope in percent; optionally shown and typed in dB per octave. The stored value
    is always the percent value. */
class SlopeParameter : public Parameter
{
public:
    using Parameter::Parameter;

    bool dbMode = false;
    double dbAtMinimum = 24.0;
    double dbAtMaximum = 600.0;
    bool dbLogarithmic = true;
};
