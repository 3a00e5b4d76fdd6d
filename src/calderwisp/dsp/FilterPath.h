#pragma once

#include "calderwisp/dsp/DynamicGate.h"
#include "kestrune/dsp/FFT.h"
#include "kestrune/dsp/FFTConvolver.h"
#include "kestrune/dsp/FasterFFTAnalyzerProcessor.h"
#include "calderwisp/dsp/FilterDesign.h"

/** One complete processing path of the filter engine: the stereo path runs on S_Sample (both
    channels as one value), the mono path on double. It owns the convolver (on the stereo path
    both lanes go through one two-lane convolver), the dry delay
    that keeps the unprocessed signal aligned with the filtered one, the bypass ramp, the mix's
    dry weight, the dynamic gate, the input analyser and the filter design's buffers.

    Everything but the analyser's own worker runs under the processor's processing lock. */
template <typename T>
class FilterPath
{
public:
    static constexpr int maximumChunk = 32;

    /** Input samples of this magnitude or more (or NaN) silence their whole chunk. */
    static constexpr double inputLimit = 100000.0;

    FilterPath();
    ~FilterPath();

    /** Sets the path up for a rate: analyser configuration always, everything else only for a
        new rate (block size, design buffers, convolvers, dry delay, ramp, gate coefficients).
        The block, also the design size, is the convolver's block for the rate. */
    void prepare (double rate);

    /** Clears the signal state: convolvers, dry delay, ramp position, gate. */
    void resetProcessing() noexcept;

    /** Clears the analyser's running state (takes the analyser's own locks). */
    void resetAnalyser();

    /** Designs the kernel and hands it to the convolver, which takes it at its next block
        boundary (or at once after a reset). Does nothing before the path is prepared. */
    void design (double cutoff, double slopeFraction, bool nyquistZero) noexcept;

    void setBypassParameter (bool shouldBypass) noexcept    { bypassParameter = shouldBypass; }
    void setGateEnabled (bool shouldGate) noexcept          { gateEnabled = shouldGate; }

    /** D of the mix law; returns true (and marks the description changed) when it changed. */
    bool setDryWeight (double weight) noexcept;

    /** Runs one chunk of at most maximumChunk samples in place: guard, analyser, dry delay,
        convolution, gate, mix and bypass ramp. */
    void processChunk (T* samples, int n, bool forceBypass, bool analyse) noexcept;

    //==============================================================================
    unsigned getBlockSize() const noexcept                  { return blockSize; }
    double getRate() const noexcept                         { return rate; }

    /** Half the FIR length plus the convolver block: where the kernel's centre comes out. */
    int getLatency() const noexcept;

    unsigned getRampLength() const noexcept                 { return rampLength; }
    unsigned getRampStart() const noexcept                  { return rampStart; }
    unsigned getRampCounter() const noexcept                { return rampCounter; }
    bool isBypassed() const noexcept                        { return bypassed; }
    bool getBypassParameter() const noexcept                { return bypassParameter; }
    bool isGateEnabled() const noexcept                     { return gateEnabled; }
    double getDryWeight() const noexcept                    { return dryWeight; }
    unsigned getDryDelayLength() const noexcept             { return dryDelayLength; }
    const DynamicGate<T>& getGate() const noexcept          { return gate; }
    double getGateGain() const noexcept                     { return gate.getGain(); }

    const FilterDescription& getDescription() const noexcept { return description; }
    bool hasDescriptionChanged() const noexcept             { return descriptionChanged; }
    void setDescriptionChanged (bool changed) noexcept      { descriptionChanged = changed; }

    /** The kernel of the last design (N entries), or null before preparation. */
    const double* getKernel() const noexcept                { return kernelBuffer; }

    FasterFFTAnalyzerProcessor<T>& getAnalyser() noexcept   { return analyser; }

    /** Makes the analyser's ring, which an instance without an editor never needs; never on
        the audio thread. */
    bool startAnalyser()                                    { return analyser.startAnalysis(); }

    /** Room for one chunk, for the caller to read its input into. */
    T* getChunkBuffer() noexcept                            { return inputChunk; }

private:
    void resizeDryDelay (unsigned newLength);
    void applyBypassRamp (T* samples, const T* dry, int n) noexcept;

    BasicFFTConvolver<T> convolver;

    T* dryDelay = nullptr;
    unsigned dryDelayLength = 0;
    unsigned dryDelayIndex = 0;

    unsigned rampLength = 0;
    unsigned rampStart = 0;
    unsigned rampCounter = 0;
    bool bypassed = true;
    bool bypassParameter = false;
    double dryWeight = 0.0;

    // Its ring and its worker are made only when an editor first opens (startAnalyser): an
    // instance nobody looks at runs no thread of its own.
    FasterFFTAnalyzerProcessor<T> analyser { false, false };

    unsigned blockSize = 0;
    double rate = 0.0;

    double* magnitudeBuffer = nullptr;
    double* workBuffer = nullptr;
    double* kernelBuffer = nullptr;
    FFTSetup<double>* designSetup = nullptr;

    FilterDescription description;
    bool descriptionChanged = false;

    bool gateEnabled = false;
    DynamicGate<T> gate;

    // Chunk scratch: the input and the delayed dry copy.
    T inputChunk[maximumChunk];
    T dryChunk[maximumChunk];

    FilterPath (const FilterPath&) = delete;
    FilterPath& operator= (const FilterPath&) = delete;
};
