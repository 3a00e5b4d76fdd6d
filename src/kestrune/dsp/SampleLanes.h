#pragma once

#include "kestrune/dsp/S_Sample.h"

#include <cmath>

/** Lane access shared by the mono path (double samples) and the stereo path (S_Sample, both
    channels in one value), so one template serves both. */
namespace SampleLanes
{
    inline double largest (double x) noexcept          { return x; }
    inline double largest (S_Sample x) noexcept        { return x.left() > x.right() ? x.left() : x.right(); }

    /** False for a magnitude at or above the limit and for NaN. */
    inline bool isBelow (double x, double limit) noexcept   { return std::abs (x) < limit; }
    inline bool isBelow (S_Sample x, double limit) noexcept { return std::abs (x.left()) < limit && std::abs (x.right()) < limit; }

    inline bool isFinite (double x) noexcept           { return std::isfinite (x); }
    inline bool isFinite (S_Sample x) noexcept         { return std::isfinite (x.left()) && std::isfinite (x.right()); }
}
