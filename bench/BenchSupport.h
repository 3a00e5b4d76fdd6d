#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

/** Pieces the benchmarks share. */
namespace bench
{
    using Clock = std::chrono::steady_clock;

    /** Seconds per call: the best of many short batches, so that other load on the machine and
        frequency changes count as little as possible. */
    /** Seconds per call over one batch of calls. */
    inline double timeBatch (const std::function<void()>& call, int calls)
    {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        return std::chrono::duration<double> (Clock::now() - start).count() / calls;
    }

    /** How many calls make a batch of at least batchSeconds. */
    inline int callsPerBatch (const std::function<void()>& call, double batchSeconds)
    {
        int calls = 1;
        while (timeBatch (call, calls) * calls < batchSeconds)
            calls *= 2;
        return calls;
    }

    inline double secondsPerCall (const std::function<void()>& call, double batchSeconds = 0.005, int batches = 30)
    {
        const int calls = callsPerBatch (call, batchSeconds);
        double best = 1.0e30;
        for (int batch = 0; batch < batches; ++batch)
            best = std::min (best, timeBatch (call, calls));
        return best;
    }

    inline double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    struct Comparison
    {
        double ours, reference; // median seconds per call
        double ratio;           // median of the paired batches' ratios
    };

    /** Runs two calls in short batches, one right after the other, many times over, first one and
        then the other leading. Each pair of batches saw the same machine: the median of their
        ratios cancels the core's changing speed and the other load that best-of times do not. */
    inline Comparison comparePaired (const std::function<void()>& ours, const std::function<void()>& reference,
                                     double batchSeconds = 0.001, int pairs = 61)
    {
        const int oursCalls = callsPerBatch (ours, batchSeconds), referenceCalls = callsPerBatch (reference, batchSeconds);
        std::vector<double> oursTimes, referenceTimes, ratios;
        for (int pair = 0; pair < pairs; ++pair)
        {
            double o = 0.0, r = 0.0;
            if (pair % 2 == 0)
            {
                o = timeBatch (ours, oursCalls);
                r = timeBatch (reference, referenceCalls);
            }
            else
            {
                r = timeBatch (reference, referenceCalls);
                o = timeBatch (ours, oursCalls);
            }
            oursTimes.push_back (o);
            referenceTimes.push_back (r);
            ratios.push_back (o / r);
        }
        return { median (oursTimes), median (referenceTimes), median (ratios) };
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
