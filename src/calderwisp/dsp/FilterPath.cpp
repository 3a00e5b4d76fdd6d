#include "calderwisp/dsp/FilterPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace
{
    // The chunk guard: false when any lane of any sample has a magnitude at or above the limit,
    // or is not a number (an ordered comparison with NaN is false). Two lanes per comparison.
    inline bool allBelow (const double* values, int count, double limit) noexcept
    {
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const __m128d bound = _mm_set1_pd (limit);
        __m128d below = _mm_castsi128_pd (_mm_set1_epi64x (-1));
        int i = 0;
        for (; i + 2 <= count; i += 2)
            below = _mm_and_pd (below, _mm_cmplt_pd (_mm_and_pd (_mm_loadu_pd (values + i), magnitude), bound));
        bool usable = _mm_movemask_pd (below) == 3;
        for (; i < count; ++i)
            usable &= std::abs (values[i]) < limit;
        return usable;
    }

    inline bool chunkIsUsable (const double* x, int n, double limit) noexcept   { return allBelow (x, n, limit); }
    inline bool chunkIsUsable (const S_Sample* x, int n, double limit) noexcept
    {
        return allBelow (reinterpret_cast<const double*> (x), 2 * n, limit);
    }

    template <typename T>
    inline void copySamples (T* destination, const T* source, int count) noexcept
    {
        std::memcpy (static_cast<void*> (destination), source, sizeof (T) * (size_t) count);
    }
}

//==============================================================================
template <typename T>
FilterPath<T>::FilterPath() = default;

template <typename T>
FilterPath<T>::~FilterPath()
{
    alignedFree (magnitudeBuffer);
    alignedFree (workBuffer);
    alignedFree (kernelBuffer);

    if (designSetup != nullptr)
        destroyFFTSetup (designSetup);

    alignedFree (dryDelay);
}

template <typename T>
void FilterPath<T>::prepare (double sampleRate)
{
    analyser.configure (4, 3, false, false, sampleRate, 50.0);

    if (sampleRate == rate)
        return;

    const unsigned size = FFTConvolver::blockSizeForSampleRate (sampleRate);

    if (designSetup != nullptr)
        destroyFFTSetup (designSetup);
    designSetup = createFFTSetup<double> ((int) size);

    if (size != blockSize || magnitudeBuffer == nullptr)
    {
        for (auto* buffer : { &magnitudeBuffer, &workBuffer, &kernelBuffer })
        {
            alignedFree (*buffer);
            *buffer = alignedCalloc<double> (size);
        }
    }

    blockSize = size;
    rate = sampleRate;

    convolver.setBlockSize (size);

    resizeDryDelay (size / 2 + size);

    rampStart = 2 * size;
    rampLength = 2 * size + (unsigned) std::floor (0.05 * sampleRate + 0.5);
    rampCounter = bypassed ? 0 : rampLength;

    gate.prepare (sampleRate);
}

template <typename T>
void FilterPath<T>::resizeDryDelay (unsigned newLength)
{
    if (newLength == dryDelayLength)
        return;

    auto* ring = newLength > 0 ? alignedCalloc<T> (newLength) : nullptr;

    if (ring == nullptr)
    {
        alignedFree (dryDelay);
        dryDelay = nullptr;
        dryDelayLength = 0;
        dryDelayIndex = 0;
        return;
    }

    // The entry at the write index is the oldest: keep the newest samples in their order, so
    // the next read gives what a ring that had always been this long would give.
    const unsigned kept = std::min (dryDelayLength, newLength);
    for (unsigned i = 0; i < kept; ++i)
        ring[newLength - kept + i] = dryDelay[(dryDelayIndex + dryDelayLength - kept + i) % dryDelayLength];

    alignedFree (dryDelay);
    dryDelay = ring;
    dryDelayLength = newLength;
    dryDelayIndex = 0;
}

template <typename T>
void FilterPath<T>::resetProcessing() noexcept
{
    convolver.reset();

    for (unsigned i = 0; i < dryDelayLength; ++i)
        dryDelay[i] = T();
    dryDelayIndex = 0;

    rampCounter = bypassed ? 0 : rampLength;
    gate.reset();
}

template <typename T>
void FilterPath<T>::resetAnalyser()
{
    analyser.reset();
}

template <typename T>
int FilterPath<T>::getLatency() const noexcept
{
    return (int) (blockSize / 2 + convolver.getBlockSize());
}

template <typename T>
void FilterPath<T>::design (double cutoff, double slopeFraction, bool nyquistZero) noexcept
{
    if (designSetup == nullptr || magnitudeBuffer == nullptr || workBuffer == nullptr || kernelBuffer == nullptr)
        return;

    description = FilterDesign::designKernel (rate, (int) blockSize, cutoff, slopeFraction, nyquistZero,
                                              description.warping, *designSetup,
                                              magnitudeBuffer, workBuffer, kernelBuffer);
    descriptionChanged = true;

    convolver.setKernel (kernelBuffer, blockSize);
}

template <typename T>
bool FilterPath<T>::setDryWeight (double weight) noexcept
{
    if (weight == dryWeight)
        return false;

    dryWeight = weight;
    descriptionChanged = true;
    return true;
}

//==============================================================================
template <typename T>
void FilterPath<T>::processChunk (T* x, int n, bool forceBypass, bool analyse) noexcept
{
    n = std::min (n, maximumChunk);

    // One huge or non-finite sample silences the whole chunk before anything else sees it.
    if (! chunkIsUsable (x, n, inputLimit))
        for (int i = 0; i < n; ++i)
            x[i] = T();

    if (analyse)
        analyser.pushBlock (x, n);

    bypassed = bypassParameter || forceBypass;

    // Gate, mix and ramp are the only readers of the delayed dry signal; without them the ring
    // only takes the chunk in.
    const bool dryRead = bypassed || gateEnabled || dryWeight != 0.0 || rampCounter != rampLength;

    // The dry copy swaps places with the ring's oldest entries: whole runs up to the ring's end
    // at a time, so each sample is delayed by exactly the ring's length.
    T* dry = dryChunk;
    if (dryDelayLength != 0)
    {
        int done = 0;
        while (done < n)
        {
            const int run = std::min (n - done, (int) (dryDelayLength - dryDelayIndex));
            T* const ring = dryDelay + dryDelayIndex;
            if (dryRead)
                copySamples (dry + done, ring, run);
            copySamples (ring, x + done, run);
            done += run;
            dryDelayIndex += (unsigned) run;
            if (dryDelayIndex == dryDelayLength)
                dryDelayIndex = 0;
        }
    }
    else if (dryRead)
    {
        copySamples (dry, x, n);
    }

    if (bypassed && rampCounter == 0)
    {
        // Fully bypassed: keep the convolver's block phase running without transforming.
        convolver.feedSamplesWithoutTransform (x, n);
        copySamples (x, dry, n);
        return;
    }

    convolver.processSamples (x, n);

    if (gateEnabled)
        gate.process (x, dry, n);

    if (dryWeight != 0.0)
    {
        const double wet = 1.0 - dryWeight;
        for (int i = 0; i < n; ++i)
            x[i] = wet * x[i] + dryWeight * dry[i];
    }

    if (rampCounter != rampLength || bypassed)
        applyBypassRamp (x, dry, n);
}

template <typename T>
void FilterPath<T>::applyBypassRamp (T* x, const T* dry, int n) noexcept
{
    // Below the start the processed signal weighs 0: the convolvers refill for 2B samples
    // before the 50 ms fade-in, and run on for 2B samples after the fade-out.
    const double span = (double) (rampLength - rampStart);

    for (int i = 0; i < n; ++i)
    {
        const double w = rampCounter > rampStart ? (double) (rampCounter - rampStart) / span : 0.0;
        x[i] = w * x[i] + (1.0 - w) * dry[i];

        if (bypassed)
        {
            if (rampCounter > 0)
                --rampCounter;
        }
        else if (rampCounter < rampLength)
        {
            ++rampCounter;
        }
    }
}

template class FilterPath<double>;
template class FilterPath<S_Sample>;
