#include "calderwisp/dsp/FilterEngine.h"

#include <algorithm>
#include <cmath>

void FilterEngine::prepare (double rate)
{
    stereoPath.prepare (rate);
    monoPath.prepare (rate);
}

void FilterEngine::reset()
{
    withEachPath ([] (auto& path)
    {
        path.resetProcessing();
        path.resetAnalyser();
    });
}

int FilterEngine::getLatency() const noexcept
{
    return stereoActive ? stereoPath.getLatency() : monoPath.getLatency();
}

double FilterEngine::getRate() const noexcept
{
    return stereoActive ? stereoPath.getRate() : monoPath.getRate();
}

double FilterEngine::usableRate (double requested, double fallback) noexcept
{
    constexpr double lowest = 1000.0;
    constexpr double highest = 768000.0;

    // A rate of 0, NaN or infinity would give NaN coefficients and kernels, a huge one an
    // absurd block size.
    if (! std::isfinite (requested) || requested <= 0.0)
        requested = (std::isfinite (fallback) && fallback > 0.0) ? fallback : 44100.0;

    return std::clamp (requested, lowest, highest);
}
