#pragma once

#include "dsp/FFT.h"

/** Streaming convolution of one lane with an FIR kernel: single-partition overlap-add with a
    block of B samples and a real FFT of N = 2B points, one sample in and one sample out, with a
    delay of exactly B samples. A new kernel is transformed at once and taken over at the next
    block boundary, where the output crossfades from the old kernel to the new one.

    Not thread-safe: every call comes from the holder of the processing lock.
*/
class FFTConvolver
{
public:
    FFTConvolver() = default;
    ~FFTConvolver();

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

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

    /** Transforms h[0 .. n-1] into the pending spectrum, taken over at the next block boundary.
        Without aliasing the kernel has at most B + 1 taps; more than N are cut off. */
    void setKernel (const double* h, unsigned n) noexcept;

    /** y[t] = (x * h)[t - B]; before a block size is set the input passes unchanged. */
    double processSample (double x) noexcept
    {
        if (blockSize == 0)
            return x;

        inputBlock[position] = x;
        const double y = currentHead[position] + previousTail[position];

        if (++position == static_cast<int> (blockSize))
            processBlockBoundary();

        return y;
    }

    /** processSample on count samples in place, stride elements apart (2 for one lane of an
        interleaved stereo chunk); the block position stays in a register meanwhile. */
    void processSamples (double* samples, int count, int stride = 1) noexcept
    {
        if (blockSize == 0)
            return;

        const int block = static_cast<int> (blockSize);
        int p = position;
        for (int i = 0; i < count; ++i)
        {
            double& sample = samples[i * stride];
            inputBlock[p] = sample;
            sample = currentHead[p] + previousTail[p];
            if (++p == block)
            {
                position = p;
                processBlockBoundary();
                p = 0;
            }
        }
        position = p;
    }

    /** While the path is fully bypassed: the sample only enters the input block, and at the block
        end the output buffers rotate without any transform, so the block phase keeps running. */
    void feedSampleWithoutTransform (double x) noexcept
    {
        if (blockSize == 0)
            return;

        inputBlock[position] = x;
        if (++position == static_cast<int> (blockSize))
            rotateOutputWithoutTransform();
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

    double* inputBlock = nullptr;
    double* outputBuffers[2] = { nullptr, nullptr };
    int currentOutput = 0;
    int position = 0;
    unsigned blockSize = 0;
    unsigned fftSize = 0;
    double* inputSpectrum = nullptr;
    double* workBuffer = nullptr;
    double* accumulationSpectrum = nullptr;
    double* kernelBuffer = nullptr;
    double* kernelSpectrum = nullptr;
    FFTSetup<double>* fftSetup = nullptr;
    unsigned fftSetupSize = 0;
    double* pendingSpectrum = nullptr;
    bool kernelPending = false;
    double* crossfadeBuffer = nullptr;

    // The current output buffer and the second half of the previous one, kept for the per-sample path.
    const double* currentHead = nullptr;
    const double* previousTail = nullptr;
};
