#pragma once

#include "kestrune/dsp/FFT.h"

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <atomic>
#include <vector>

/** Input spectrum analyser of one processing path, for T = double (mono) or S_Sample (stereo,
    both channels in one two-lane transform).

    The audio thread pushes chunks of at most 32 samples into a lock-free ring and wakes the
    worker thread; the worker runs them through a sliding, windowed and overlapped short-time FFT
    and publishes a spectrum at a hop only when a reader has asked since the last one. A reader
    copies the newest spectrum out with copyResults, which also asks for the next one.
*/
template <typename T>
class FasterFFTAnalyzerProcessor
{
public:
    static constexpr int maximumBlockSamples = 32;
    static constexpr int ringSize = 4096;
    static constexpr int maximumBlocksPerPass = 128;
    static constexpr int waitMilliseconds = 10;
    static constexpr int stopTimeoutMilliseconds = 1000;

    /** One chunk of the ring: the first count samples are valid. */
    struct Block
    {
        T samples[maximumBlockSamples + 1];
        int count;
    };

    /** One short-time FFT: window, sliding history and the last transform. */
    struct FFTStage
    {
        FFTStage() = default;
        ~FFTStage();
        FFTStage (const FFTStage&) = delete;
        FFTStage& operator= (const FFTStage&) = delete;

        FFTSetup<T>* setup = nullptr;
        T* window = nullptr;
        int windowType = 3;
        unsigned size = 0;
        unsigned overlap = 0;
        T* history = nullptr; // 2 N samples, shifted by N once it is full
        int historyCount = 0;
        unsigned nextHopPosition = 0;
        T* windowedFrame = nullptr;
        T* work = nullptr;
        T* transformOutput = nullptr;
        int pendingFrame = -1; // start of the newest full frame in the history, -1 for none
    };

    /** The worker: waits for the audio thread's wake-up (at most 10 ms), then analyses at most
        128 queued blocks per pass under the analysis lock. */
    class AsyncThread : public juce::Thread, private juce::Thread::Listener
    {
    public:
        explicit AsyncThread (FasterFFTAnalyzerProcessor& owner);
        ~AsyncThread() override;

        void run() override;

        /** Audio thread: copies the chunk into the ring (dropped when the ring is full) and wakes
            the worker without ever blocking. */
        void push (const T* samples, int count) noexcept;
        int getQueuedBlockCount() const noexcept;

        /** Makes the ring (never on the audio thread); false when memory runs out. */
        bool allocateRing() noexcept;
        bool hasRing() const noexcept { return ring.load (std::memory_order_acquire) != nullptr; }

    private:
        void exitSignalSent() override;
        void wake() noexcept;
        bool waitForWake (int milliseconds) noexcept;

        // Null until first needed: until then pushed chunks are dropped.
        std::atomic<Block*> ring { nullptr };
        std::atomic<int> writeIndex { 0 };
        const int size = ringSize;
        std::atomic<int> readIndex { 0 };
        FasterFFTAnalyzerProcessor& owner;
        sem_t wakeUp;

        JUCE_DECLARE_NON_COPYABLE (AsyncThread)
    };

    /** With allocateRingNow false the ring (most of the analyser's memory) is made only by
        allocateRing, so an instance nobody looks at does not carry it. */
    explicit FasterFFTAnalyzerProcessor (bool startThread = true, bool allocateRingNow = true);
    ~FasterFFTAnalyzerProcessor();

    FasterFFTAnalyzerProcessor (const FasterFFTAnalyzerProcessor&) = delete;
    FasterFFTAnalyzerProcessor& operator= (const FasterFFTAnalyzerProcessor&) = delete;

    /** FFT size for a rate and a resolution: about sampleRate / resolutionHz, a power of two below
        32, above that a multiple of 32 with factors 2, 3 and 5 only. Never below 2, whatever the
        rate (a size of 1 cannot be windowed or scaled), and never above 65536. */
    static unsigned fftSizeFor (double sampleRate, double resolutionHz) noexcept;

    /** Sets the analysis up for a sample rate. An overlap below 1 counts as 1. An unchanged size,
        overlap and window keep the history running. */
    void configure (unsigned overlap, int windowType, bool dualResolution, bool movingMean,
                    double sampleRate, double resolutionHz);

    /** Audio thread, lock-free: one ring entry per 32 samples. */
    void pushBlock (const T* samples, int count) noexcept;

    /** Asks for a new spectrum; when one was published since lastGeneration, copies the bin
        frequencies and then four doubles per bin (Re, Im of lane 0, Re, Im of lane 1) into out
        and returns true. */
    bool copyResults (std::vector<double>& out, unsigned& lastGeneration);

    /** Clears the running state (history, hop positions, pending frames, the options' state and
        the result spectrum); the request and the generation stay as they are. */
    void reset();

    /** Starting and stopping the worker; the destructor stops it too (1000 ms, then the thread
        framework kills it). stopWorker returns false when it had to be killed. */
    bool startWorker();
    bool stopWorker();
    bool isWorkerRunning() const;
    int getQueuedBlockCount() const noexcept { return worker.getQueuedBlockCount(); }

    /** Makes the ring if it is not there yet; any thread but the audio thread. Returns false
        when memory runs out (chunks are then dropped as with a full ring). */
    bool allocateRing() noexcept            { return worker.allocateRing(); }
    bool hasRing() const noexcept           { return worker.hasRing(); }

    /** Makes the ring and starts the worker, each only if it is not there yet; any thread but the
        audio thread, which never waits for it: chunks pushed before the worker runs wait in the
        ring. False when memory runs out or the thread cannot start. */
    bool startAnalysis();

    unsigned getFFTSize() const;

private:
    void prepareFFT (FFTStage& stage, unsigned N, unsigned overlap, int type);
    static void clearHistory (FFTStage& stage);
    static bool appendSample (FFTStage& stage, const T& sample);
    void transformPendingFrame (FFTStage& stage);
    void analyseBlock (const Block& block);
    void publishLatestSpectrum();
    void analyseDualResolution();
    void writeBin (size_t index, const T* spectrum, unsigned bin, unsigned size);

    FFTStage mainStage;
    T* latestSpectrum = nullptr;
    juce::CriticalSection analysisLock; // recursive and priority-inheriting on Linux

    bool movingMeanEnabled = false;
    T* meanRing = nullptr;
    unsigned meanRingLength = 0;
    unsigned meanRingPosition = 0;
    T averagingFactor { 1.0 };
    T runningSum, previousSum;
    unsigned meanCounter = 0;

    std::vector<double> frequencyTable;
    std::vector<double> resultSpectrum;
    juce::CriticalSection resultLock;

    std::atomic<bool> requested { false };
    std::atomic<int> generation { 0 };

    double sampleRate = 0.0;
    AsyncThread worker;

    bool dualResolutionEnabled = false;
    FFTStage halfStage;
    T* halfLatestSpectrum = nullptr;
    T* halfPreviousSpectrum = nullptr;
    std::vector<double> mergedFrequencies;
    unsigned mergedCount = 0;
};
