/*
 * Filters audio in chunks with FIR convolvers while a delayed dry copy runs alongside, so that the
 * mix and the bypass fade blend signals lined up in time. prepare() sizes everything from the
 * sample rate and leaves the convolvers with a zero kernel, so design() has to follow a rate
 * change before filtered sound comes out. processChunk() then screens, analyses, delays,
 * convolves, gates, mixes and fades, in that order. The dry ring and the ramp counter carry over
 * from chunk to chunk.
 */
#include "dsp/FilterPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    constexpr int chunk = FilterPath<double>::maximumChunk;

    // The mono path runs only its first convolver; the stereo path one per lane, each lane taken
    // out into a plain array so the convolver runs a whole chunk at a time.
    inline void convolveChunk (FFTConvolver* convolvers, double* x, int n, double (&)[2][chunk]) noexcept
    {
        convolvers[0].processSamples (x, n);
    }

    // Needs n no larger than chunk, as the lane arrays hold no more; processChunk() clamps n
    // before it gets here.
    inline void convolveChunk (FFTConvolver* convolvers, S_Sample* x, int n, double (&lanes)[2][chunk]) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            lanes[0][i] = x[i].left();
            lanes[1][i] = x[i].right();
        }

        convolvers[0].processSamples (lanes[0], n);
        convolvers[1].processSamples (lanes[1], n);

        for (int i = 0; i < n; ++i)
            x[i] = S_Sample (lanes[0][i], lanes[1][i]);
    }

    inline void feedSample (FFTConvolver* convolvers, double x) noexcept
    {
        convolvers[0].feedSampleWithoutTransform (x);
    }

    inline void feedSample (FFTConvolver* convolvers, S_Sample x) noexcept
    {
        convolvers[0].feedSampleWithoutTransform (x.left());
        convolvers[1].feedSampleWithoutTransform (x.right());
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
    // Configured even when the rate is unchanged, as the early return below skips only the
    // rate-dependent rebuild.
    analyser.configure (4, 3, false, false, sampleRate, 50.0);

    if (sampleRate == rate)
        return;

    const unsigned size = FFTConvolver::blockSizeForSampleRate (sampleRate);

    if (designSetup != nullptr)
        destroyFFTSetup (designSetup);
    // The design transform has B points, whereas the convolvers use 2B for their own.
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

    convolvers[0].setBlockSize (size);
    convolvers[1].setBlockSize (size);

    resizeDryDelay (size / 2 + size);

    // At 48 kHz, 5 ms is 240 samples, raised to B = 256: the dry ring holds 384 samples, the ramp
    // starts at 512 and ends at 512 + 2400 = 2912.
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

    // A null ring, from length 0 or a failed allocation, ends as length 0, which makes
    // processChunk() use the dry signal undelayed.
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
    // Going from length 4 with write index 1 to length 3 copies old entries 2, 3, 0, oldest first.
    // When growing, the zeros stay in front and are read first. An empty old ring gives kept = 0,
    // so the modulo never sees a zero length.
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
    convolvers[0].reset();
    convolvers[1].reset();

    for (unsigned i = 0; i < dryDelayLength; ++i)
        dryDelay[i] = T();
    dryDelayIndex = 0;

    // The ramp jumps to the end that matches the last bypass state, so no fade follows a reset.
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
    // Half a block for the kernel plus one block for the convolver; with both at B = 256 this is
    // 384, the length of the dry ring.
    return (int) (blockSize / 2 + convolvers[0].getBlockSize());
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

    // B taps stay within the B + 1 that convolve without aliasing. Both lanes get the same kernel,
    // and each crossfades to it at its next block boundary.
    convolvers[0].setKernel (kernelBuffer, blockSize);
    convolvers[1].setKernel (kernelBuffer, blockSize);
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
    // Samples past maximumChunk stay untouched, so a longer block has to be split by the caller.
    n = std::min (n, maximumChunk);

    // One huge or non-finite sample silences the whole chunk before anything else sees it.
    bool usable = true;
    for (int i = 0; i < n; ++i)
        usable &= SampleLanes::isBelow (x[i], inputLimit);

    if (! usable)
        for (int i = 0; i < n; ++i)
            x[i] = T();

    if (analyse)
        analyser.pushBlock (x, n);

    T* dry = dryChunk;
    for (int i = 0; i < n; ++i)
        dry[i] = x[i];

    // The swap stores the new sample and fetches the one from dryDelayLength samples ago. It runs
    // in bypass too, so the dry signal has no gap when the mode changes.
    if (dryDelayLength != 0)
    {
        for (int i = 0; i < n; ++i)
        {
            std::swap (dry[i], dryDelay[dryDelayIndex]);
            if (++dryDelayIndex == dryDelayLength)
                dryDelayIndex = 0;
        }
    }

    bypassed = bypassParameter || forceBypass;

    if (bypassed && rampCounter == 0)
    {
        // Fully bypassed: keep the convolvers' block phase running without transforming.
        feedWithoutTransforms (x, n);
        for (int i = 0; i < n; ++i)
            x[i] = dry[i];
        return;
    }

    convolveChunk (convolvers, x, n, laneChunks);

    if (gateEnabled)
        gate.process (x, dry, n);

    // Mixed before the bypass ramp, so a full bypass still ends on the pure dry signal.
    if (dryWeight != 0.0)
        for (int i = 0; i < n; ++i)
            x[i] = (1.0 - dryWeight) * x[i] + dryWeight * dry[i];

    if (rampCounter != rampLength || bypassed)
        applyBypassRamp (x, dry, n);
}

template <typename T>
void FilterPath<T>::feedWithoutTransforms (const T* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        feedSample (convolvers, x[i]);
}

template <typename T>
void FilterPath<T>::applyBypassRamp (T* x, const T* dry, int n) noexcept
{
    // Below the start the processed signal weighs 0: the convolvers refill for 2B samples
    // before the 50 ms fade-in, and run on for 2B samples after the fade-out.
    const double span = (double) (rampLength - rampStart);

    for (int i = 0; i < n; ++i)
    {
        // The counter is unsigned, so the comparison also keeps the subtraction from wrapping
        // below rampStart. With 512 and 2912 as the ends, a counter of 1712 gives 1200 / 2400 =
        // 0.5.
        const double w = rampCounter > rampStart ? (double) (rampCounter - rampStart) / span : 0.0;
        x[i] = w * x[i] + (1.0 - w) * dry[i];

        // The counter moves one step per sample from wherever it stands, so toggling bypass in
        // mid-fade turns the fade round without a jump.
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
