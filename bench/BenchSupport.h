#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

/** Pieces the benchmarks share. */
namespace bench
{
    using Clock = std::chrono::steady_clock;

    /** Seconds per call: the best of many short batches, so that other load on the machine and
        frequency changes count as little as possible. */
    inline double secondsPerCall (const std::function<void()>& call, double batchSeconds = 0.005, int batches = 30)
    {
        int calls = 1;
        for (;;)
        {
            const auto start = Clock::now();
            for (int i = 0; i < calls; ++i)
                call();
            if (std::chrono::duration<double> (Clock::now() - start).count() >= batchSeconds)
                break;
            calls *= 2;
        }

        double best = 1.0e30;
        for (int batch = 0; batch < batches; ++batch)
        {
            const auto start = Clock::now();
            for (int i = 0; i < calls; ++i)
                call();
            best = std::min (best, std::chrono::duration<double> (Clock::now() - start).count() / calls);
        }
        return best;
    }

    /** A spectrum reply as the processor sends it: the bin frequencies, then four noisy values
        per bin (real and imaginary part of both channels). */
    inline juce::var makeSpectrum (double sampleRate, int fftSize, std::mt19937& random)
    {
        std::normal_distribution<double> noise (0.0, 1.0);
        const int m = fftSize / 2 + 1;
        juce::Array<juce::var> values;
        values.ensureStorageAllocated (5 * m);

        for (int k = 0; k < m; ++k)
            values.add (k * sampleRate / fftSize);
        for (int k = 0; k < m; ++k)
            for (int c = 0; c < 4; ++c)
                values.add (noise (random) / (1.0 + k * 0.01));
        return values;
    }
}
