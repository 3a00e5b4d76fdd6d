#pragma once

#include "kestrune/dsp/FFT.h"

/** Streaming convolution with an FIR kernel: single-partition overlap-add with a block of B
    samples and a real FFT of N = 2B points, one sample in and one sample out, with a delay of
    exactly B samples. A new kernel is transformed at once and taken over at the next block
    boundary, where the output crossfades from the old kernel to the new one.

    T = double convolves one lane; T = S_Sample convolves both lanes of a stereo signal with the
    same kernel through the two-lane transform, lane by lane as two double convolvers would.

    Not thread-safe: every call comes from the holder of the processing lock.
*/
template <typename T>
class BasicFFTConvolver
{
public:
    BasicFFTConvolver() = default;
    ~BasicFFTConvolver();

    BasicFFTConvolver (const BasicFFTConvolver&) = delete;
    BasicFFTConvolver& operator= (const BasicFFTConvolver&) = delete;

    /** The convolver block for a sample rate: about 5 ms, at least 256 samples, a multiple of 32
        with no prime factor other than 2, 3 and 5. */
    static unsigned blockSizeForSampleRate (double sampleRate) noexcept;

    /** Reallocates every buffer zeroed, so the kernel in use becomes all zeros until the owner
        sets one again. Returns false, and leaves the convolver passing its input through, when B
        has a prime factor other than 2, 3 and 5 or memory runs out. */
    bool setBlockSize (unsigned blockSize);

    /** Restarts the block phase with empty output buffers; a pending kernel is taken over at once,
        without a crossfade. */
    void reset() noexcept;

    /** Transforms h[0 .. n-1] (the same kernel for every lane) into the pending spectrum, taken
        over at the next block boundary. Without aliasing the kernel has at most B + 1 taps; more
        than N are cut off. */
    void setKernel (const double* h, unsigned n) noexcept;

    /** y[t] = (x * h)[t - B]; before a block size is set the input passes unchanged. */
    T processSample (T x) noexcept
    {
        if (blockSize == 0)
            return x;

        inputBlock[position] = x;
        const T y = currentHead[position] + previousTail[position];

        if (++position == static_cast<int> (blockSize))
            processBlockBoundary();

        return y;
    }

    /** processSample on count samples in place, stride elements apart (2 for one lane of an
        interleaved stereo chunk). Runs from one block boundary to the next at a time, so the
        copies and sums between them are plain loops over contiguous memory. */
    void processSamples (T* samples, int count, int stride = 1) noexcept
    {
        if (blockSize == 0)
            return;

        const int block = static_cast<int> (blockSize);
        while (count > 0)
        {
            const int p = position;
            const int run = count < block - p ? count : block - p;
            T* const in = inputBlock + p;
            const T* const head = currentHead + p;
            const T* const tail = previousTail + p;

            if (stride == 1)
            {
                for (int i = 0; i < run; ++i)
                    in[i] = samples[i];
                for (int i = 0; i < run; ++i)
                    samples[i] = head[i] + tail[i];
            }
            else
            {
                for (int i = 0; i < run; ++i)
                {
                    T& sample = samples[i * stride];
                    in[i] = sample;
                    sample = head[i] + tail[i];
                }
            }

            samples += run * stride;
            count -= run;
            position = p + run;
            if (position == block)
                processBlockBoundary();
        }
    }

    /** While the path is fully bypassed: the sample only enters the input block, and at the block
        end the output buffers rotate without any transform, so the block phase keeps running. */
    void feedSampleWithoutTransform (T x) noexcept
    {
        if (blockSize == 0)
            return;

        inputBlock[position] = x;
        if (++position == static_cast<int> (blockSize))
            rotateOutputWithoutTransform();
    }

    /** feedSampleWithoutTransform on count contiguous samples. */
    void feedSamplesWithoutTransform (const T* samples, int count) noexcept
    {
        if (blockSize == 0)
            return;

        const int block = static_cast<int> (blockSize);
        while (count > 0)
        {
            const int p = position;
            const int run = count < block - p ? count : block - p;
            for (int i = 0; i < run; ++i)
                inputBlock[p + i] = samples[i];
            samples += run;
            count -= run;
            position = p + run;
            if (position == block)
                rotateOutputWithoutTransform();
        }
    }

    unsigned getBlockSize() const noexcept { return blockSize; }
    unsigned getFFTSize() const noexcept { return fftSize; }
    bool isKernelPending() const noexcept { return kernelPending; }

private:
    void processBlockBoundary() noexcept;
    void rotateOutputWithoutTransform() noexcept;
    void takeOverPendingKernel() noexcept;
    void releaseBuffers() noexcept;
    void selectCurrentOutput (int index) noexcept;

    T* inputBlock = nullptr;
    T* outputBuffers[2] = { nullptr, nullptr };
    int currentOutput = 0;
    int position = 0;
    unsigned blockSize = 0;
    unsigned fftSize = 0;
    T* inputSpectrum = nullptr;
    T* workBuffer = nullptr;
    T* accumulationSpectrum = nullptr;
    T* kernelBuffer = nullptr;
    T* kernelSpectrum = nullptr;
    FFTSetup<T>* fftSetup = nullptr;
    unsigned fftSetupSize = 0;
    T* pendingSpectrum = nullptr;
    bool kernelPending = false;
    T* crossfadeBuffer = nullptr;

    // The current output buffer and the second half of the previous one, kept for the per-sample path.
    const T* currentHead = nullptr;
    const T* previousTail = nullptr;
};

/** One lane. */
using FFTConvolver = BasicFFTConvolver<double>;

/** Both lanes of a stereo signal, with one kernel. */
using StereoFFTConvolver = BasicFFTConvolver<S_Sample>;
