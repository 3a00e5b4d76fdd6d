/*
 * Runs a streaming convolution by overlap-add. Samples collect in the input block, and when it is
 * full the boundary step transforms it, multiplies it by the kernel spectrum and transforms back
 * into one of two output buffers. These swap roles at each boundary, so the next block's output is
 * the current buffer's first half plus the other's second half. A new kernel waits in its own
 * spectrum until a boundary or a reset takes it over. A block size of zero marks the convolver as
 * unprepared, and setting the size must come before setting a kernel.
 */
#include "kestrune/dsp/FFTConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    template <typename T>
    void zero (T* buffer, unsigned count) noexcept
    {
        std::memset (static_cast<void*> (buffer), 0, sizeof (T) * count);
    }

    template <typename T>
    void copy (T* destination, const T* source, unsigned count) noexcept
    {
        std::memcpy (static_cast<void*> (destination), source, sizeof (T) * count);
    }

    void copyKernel (double* destination, const double* h, unsigned n) noexcept
    {
        copy (destination, h, n);
    }

    void copyKernel (S_Sample* destination, const double* h, unsigned n) noexcept
    {
        for (unsigned i = 0; i < n; ++i)
            destination[i] = S_Sample (h[i]);
    }
}

template <typename T>
BasicFFTConvolver<T>::~BasicFFTConvolver()
{
    releaseBuffers();
}

template <typename T>
unsigned BasicFFTConvolver<T>::blockSizeForSampleRate (double sampleRate) noexcept
{
    constexpr unsigned smallestBlock = 256;
    // Rounds 5 ms to whole samples: 96000 Hz gives 480, already 32 * 15 and kept, while 88200 Hz
    // gives 441, which also becomes 480.
    const double samples = std::floor (0.005 * sampleRate + 0.5);
    if (! (samples >= 1.0)) // also a rate that is not a number
        return smallestBlock;

    // Rates beyond any host's still get a block the transform and the memory can serve.
    constexpr unsigned largestCount = 1u << 15;
    // The comparison comes before the cast because converting a double beyond unsigned's range is
    // undefined.
    const unsigned g = samples < largestCount ? static_cast<unsigned> (samples) : largestCount;
    return std::max (smallestBlock, smallestFFTSizeFor (g));
}

template <typename T>
void BasicFFTConvolver<T>::selectCurrentOutput (int index) noexcept
{
    currentOutput = index;
    currentHead = outputBuffers[index];
    previousTail = outputBuffers[1 - index] + blockSize;
}

template <typename T>
void BasicFFTConvolver<T>::releaseBuffers() noexcept
{
    for (T** buffer : { &inputBlock, &outputBuffers[0], &outputBuffers[1], &inputSpectrum, &workBuffer,
                             &accumulationSpectrum, &kernelBuffer, &kernelSpectrum, &pendingSpectrum, &crossfadeBuffer })
    {
        alignedFree (*buffer);
        *buffer = nullptr;
    }

    destroyFFTSetup (fftSetup);
    fftSetup = nullptr;
    fftSetupSize = 0;
    currentHead = nullptr;
    previousTail = nullptr;
}

template <typename T>
bool BasicFFTConvolver<T>::setBlockSize (unsigned newBlockSize)
{
    if (newBlockSize == blockSize)
        return true;

    // Every buffer comes back zeroed, a pending kernel's spectrum included, so the kernel in use
    // is all zeros: the owner sets the kernel again after every size change.
    releaseBuffers();
    // Cleared before the early returns below, so a failed change leaves the per-sample calls in
    // pass-through instead of using released buffers.
    blockSize = 0;
    fftSize = 0;
    currentOutput = 0;
    position = 0;
    kernelPending = false;

    // Zero is a valid request for pass-through and succeeds. The upper limit keeps n at 2^25 or
    // less, which fits the int cast below.
    if (newBlockSize == 0 || newBlockSize > (1u << 24))
        return newBlockSize == 0;

    const unsigned n = 2 * newBlockSize;
    fftSetup = createFFTSetup<T> (static_cast<int> (n));
    if (fftSetup == nullptr)
        return false;
    fftSetupSize = n;

    bool allocated = true;
    for (T** buffer : { &inputBlock, &outputBuffers[0], &outputBuffers[1], &inputSpectrum, &workBuffer,
                             &accumulationSpectrum, &kernelBuffer, &kernelSpectrum, &pendingSpectrum, &crossfadeBuffer })
    {
        *buffer = alignedCalloc<T> (n);
        allocated = allocated && *buffer != nullptr;
    }

    if (! allocated)
    {
        releaseBuffers();
        return false;
    }

    // Must precede selectCurrentOutput, which uses blockSize to find the tail half.
    blockSize = newBlockSize;
    fftSize = n;
    selectCurrentOutput (0);
    return true;
}

template <typename T>
void BasicFFTConvolver<T>::takeOverPendingKernel() noexcept
{
    copy (kernelSpectrum, pendingSpectrum, fftSize);
    kernelPending = false;
}

template <typename T>
void BasicFFTConvolver<T>::reset() noexcept
{
    // The input block needs no clearing: from position 0, all B samples are overwritten before the
    // next boundary reads them.
    currentOutput = 0;
    position = 0;
    if (blockSize == 0)
        return;

    selectCurrentOutput (0);
    zero (outputBuffers[0], fftSize);
    zero (outputBuffers[1], fftSize);
    if (kernelPending)
        takeOverPendingKernel();
}

template <typename T>
void BasicFFTConvolver<T>::setKernel (const double* h, unsigned n) noexcept
{
    if (blockSize == 0)
        return;

    n = std::min (n, fftSize);
    zero (kernelBuffer, fftSize);
    if (n > 0)
        copyKernel (kernelBuffer, h, n);

    // Goes to the pending spectrum because kernelSpectrum is still in use until the boundary. A
    // second call before then replaces the first kernel.
    fftTransform (fftSetup, kernelBuffer, pendingSpectrum, workBuffer, 0, 0);
    kernelPending = true;
}

template <typename T>
void BasicFFTConvolver<T>::processBlockBoundary() noexcept
{
    const double scale = 1.0 / static_cast<double> (fftSize);

    // Only the first B elements of inputBlock are ever written; the zeros after them leave room
    // for the convolution's tail.
    fftTransform (fftSetup, inputBlock, inputSpectrum, workBuffer, 0, 0);
    // The product written over the accumulation spectrum: the same as accumulating into zeros.
    fftZConvolve (fftSetup, inputSpectrum, kernelSpectrum, accumulationSpectrum, scale);

    // The buffer holding the older result is reused and becomes current.
    selectCurrentOutput (1 - currentOutput);
    position = 0;
    T* current = outputBuffers[currentOutput];
    fftTransform (fftSetup, accumulationSpectrum, current, workBuffer, 1, 0);

    if (kernelPending)
    {
        takeOverPendingKernel();
        // inputSpectrum still holds this block, so the second result costs one more product and
        // one backward transform.
        fftZConvolve (fftSetup, inputSpectrum, kernelSpectrum, accumulationSpectrum, scale);
        fftTransform (fftSetup, accumulationSpectrum, crossfadeBuffer, workBuffer, 1, 0);

        // The block just finished fades from the old kernel's result to the new one over its N
        // output samples: its head now, its tail during the next block.
        for (unsigned i = 0; i < fftSize; ++i)
        {
            // With N = 512 the weight is 0 at i = 0, 0.5 at i = 256, where the tail begins, and
            // 511/512 at the end.
            const double weight = static_cast<double> (i) * scale;
            current[i] = weight * crossfadeBuffer[i] + (1.0 - weight) * current[i];
        }
    }
}

template <typename T>
void BasicFFTConvolver<T>::rotateOutputWithoutTransform() noexcept
{
    selectCurrentOutput (1 - currentOutput);
    position = 0;
    // Clears both halves, so the skipped block adds nothing now or as the next tail. The last
    // processed block's tail still plays out, and a pending kernel stays pending.
    zero (outputBuffers[currentOutput], fftSize);
}

// The member templates are defined in this source file, so other files can link only against the
// element types instantiated here.
template class BasicFFTConvolver<double>;
template class BasicFFTConvolver<S_Sample>;
