/*
 * Turns a stream of audio chunks into windowed FFT spectra that a reader can poll. pushBlock
 * splits the input into ring entries and posts a semaphore; the worker's run takes them out and
 * feeds analyseBlock, which keeps sliding histories and transforms a frame only when a hop ends
 * and a request is set. Spectra go into resultSpectrum and raise generation, which copyResults
 * compares with the caller's last value. analysisLock guards the stages and their histories,
 * resultLock the published data; where both are held, analysisLock is taken first. Until configure
 * has run, queued samples are discarded.
 */
#include "kestrune/dsp/FasterFFTAnalyzerProcessor.h"

#include <pthread.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <type_traits>

namespace
{
    // Both element types seen lane by lane.
    inline double laneOf (double value, int) noexcept { return value; }
    inline double laneOf (const S_Sample& value, int lane) noexcept { return value.lane (lane); }
    // Minus one, this is also the index of the last lane: 1 for S_Sample and 0 for double, so
    // writeBin fills both lanes' slots with the same value for mono.
    template <typename T> constexpr int lanesOf() noexcept { return std::is_same<T, S_Sample>::value ? 2 : 1; }

    // Null is accepted because reset may run before configure has made any buffers.
    template <typename T>
    void zeroElements (T* buffer, size_t count) noexcept
    {
        if (buffer != nullptr)
            std::memset (static_cast<void*> (buffer), 0, sizeof (T) * count);
    }

    // The old contents are lost. On failure the pointer is left null rather than pointing at the
    // freed block, so a later free does not release that block twice.
    template <typename T>
    void reallocate (T*& buffer, size_t count)
    {
        alignedFree (buffer);
        buffer = alignedCalloc<T> (count);
        if (buffer == nullptr)
            throw std::bad_alloc();
    }

    // The two overloads are chosen by element type, which lets transformPendingFrame stay the same
    // for one and two lanes.
    void transformFrame (const FFTSetup<double>* setup, const double* frame, double* output, double* work)
    {
        fftTransform (setup, frame, output, work, 0, 1);
    }

    void transformFrame (const FFTSetup<S_Sample>* setup, const S_Sample* frame, S_Sample* output, S_Sample* work)
    {
        fftTransform2Lane (setup, frame, output, work);
    }

    // x is the position in the window, from 0 up to but not including 1. An unknown type falls
    // back to a constant 1, a rectangular window, instead of failing.
    double windowValue (int type, double x) noexcept
    {
        switch (type)
        {
            case 1:
                return 0.358750287312166 - 0.4882901074726 * std::cos (6.283185307179586 * x)
                     + 0.141279712970519 * std::cos (12.566370614359172 * x)
                     - 0.011679892244715 * std::cos (18.84955592153876 * x);
            case 2:
                return 0.2712203605850388 - 0.4334446123274422 * std::cos (6.283185307179586 * x)
                     + 0.2180041228929303 * std::cos (12.566370614359172 * x)
                     - 0.06578534329560609 * std::cos (18.84955592153876 * x)
                     + 0.01076186730534183 * std::cos (25.132741228718345 * x)
                     - 0.0007700127105808265 * std::cos (31.41592653589793 * x)
                     + 1.368088305992921e-05 * std::cos (37.69911184307752 * x);
            case 3:
                return (1.0 - std::cos (6.283185307179586 * x)) / 2.0;
            case 4:
            {
                const double a = (2.0 * x - 1.0) * 3.141592653589793;
                // At the middle of the window, x = 0.5, the quotient would be 0 / 0; the resulting
                // NaN would spread through the sum of squares into the whole window.
                return a == 0.0 ? 1.0 : std::sin (a) / a;
            }
            default:
                return 1.0;
        }
    }

    // A short-window bin replaces two long-window bins where its power rose by more than 10 dB.
    const double onsetPowerRatio = std::exp (20.0 * 0.1151292546497023);
}

//==============================================================================
template <typename T>
FasterFFTAnalyzerProcessor<T>::FFTStage::~FFTStage()
{
    destroyFFTSetup (setup);
    for (T* buffer : { window, history, windowedFrame, work, transformOutput })
        alignedFree (buffer);
}

//==============================================================================
template <typename T>
FasterFFTAnalyzerProcessor<T>::AsyncThread::AsyncThread (FasterFFTAnalyzerProcessor& ownerToUse)
    : juce::Thread ("FasterFFTAnalyzer"), owner (ownerToUse)
{
    sem_init (&wakeUp, 0, 0);
    addListener (this);
}

template <typename T>
FasterFFTAnalyzerProcessor<T>::AsyncThread::~AsyncThread()
{
    // The order matters: stopping the thread calls exitSignalSent through the listener, which
    // posts the semaphore, so the listener and the semaphore must both outlive the stop. The ring
    // goes last, when no worker reads it any more.
    stopThread (stopTimeoutMilliseconds);
    removeListener (this);
    sem_destroy (&wakeUp);
    alignedFree (ring.load());
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::AsyncThread::allocateRing() noexcept
{
    if (hasRing())
        return true;

    // Only the owner's message-side calls make the ring, one at a time; the audio thread and
    // the worker see it once the pointer is stored.
    static std::mutex makingLock;
    const std::lock_guard<std::mutex> lock (makingLock);
    // Another caller may have made the ring while this one waited for the lock; without the second
    // look its block would be overwritten and leaked.
    if (hasRing())
        return true;

    Block* made = alignedCalloc<Block> (static_cast<size_t> (ringSize));
    if (made == nullptr)
        return false;
    // The release store pairs with the acquire loads in push, run and hasRing, so whoever sees the
    // pointer also sees the initialised memory behind it.
    ring.store (made, std::memory_order_release);
    return true;
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::AsyncThread::wake() noexcept
{
    // A semaphore post never waits for a lock, so the audio thread cannot block here.
    sem_post (&wakeUp);
}

// Called when the thread is asked to stop. The post ends the current wait at once, so the loop
// condition in run is checked without sitting out the timeout.
template <typename T>
void FasterFFTAnalyzerProcessor<T>::AsyncThread::exitSignalSent()
{
    wake();
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::AsyncThread::waitForWake (int milliseconds) noexcept
{
    timespec deadline {};
    clock_gettime (CLOCK_MONOTONIC, &deadline);
    // The deadline is absolute, so a retry after a signal does not lengthen the wait. Nanoseconds
    // must stay below one second, hence the carry: 995000000 + 10000000 becomes one more second
    // and 5000000 ns.
    deadline.tv_nsec += static_cast<long> (milliseconds) * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;

    for (;;)
    {
        if (sem_clockwait (&wakeUp, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Expects at most maximumBlockSamples samples, which pushBlock ensures; the count is not checked
// here. The ring is built for one pushing thread and one worker: only this method moves
// writeIndex, and only run moves readIndex.
template <typename T>
void FasterFFTAnalyzerProcessor<T>::AsyncThread::push (const T* samples, int count) noexcept
{
    Block* const blocks = ring.load (std::memory_order_acquire);
    if (blocks == nullptr)
        return; // nobody has asked for analysis yet

    const int w = writeIndex.load (std::memory_order_relaxed);
    const int next = (w + 1) % size;
    // One slot always stays empty, since equal indices mean an empty ring; it therefore holds at
    // most 4095 chunks. The acquire load makes sure the worker has finished with a slot before it
    // is written again.
    if (next != readIndex.load (std::memory_order_acquire))
    {
        Block& block = blocks[w];
        block.count = count;
        std::copy (samples, samples + count, block.samples);
        // Moving the index only after the copy, with release order, keeps the worker from reading
        // a half-written block.
        writeIndex.exchange (next, std::memory_order_acq_rel);
    }
    // A full ring drops the chunk, but the worker is woken all the same.
    wake();
}

template <typename T>
int FasterFFTAnalyzerProcessor<T>::AsyncThread::getQueuedBlockCount() const noexcept
{
    const int w = writeIndex.load (std::memory_order_acquire);
    const int r = readIndex.load (std::memory_order_acquire);
    // Adding the size keeps the difference positive after a wrap: a write index of 5 and a read
    // index of 4090 give 5 - 4090 + 4096 = 11 blocks.
    return (w - r + size) % size;
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::AsyncThread::run()
{
    // Linux keeps thread names of at most 15 characters and refuses longer ones outright, so the
    // system would show the process's name here; the truncated name is still recognisable.
    pthread_setname_np (pthread_self(), getThreadName().substring (0, 15).toRawUTF8());

    // Flush denormal results to zero and treat denormal inputs as zero for the thread's lifetime.
    const unsigned int savedControl = _mm_getcsr();
    _mm_setcsr (savedControl | 0x8040u);

    while (! threadShouldExit())
    {
        // Each push posts once, but one pass may take many blocks, so surplus posts lead to passes
        // that find nothing and just continue. The same surplus brings the loop back for blocks
        // left over by the limit per pass or by the ring's end.
        if (! waitForWake (waitMilliseconds))
            continue;

        const int r = readIndex.load (std::memory_order_relaxed);
        const int w = writeIndex.load (std::memory_order_acquire);
        // With r = 4090 and w = 5 this pass can take 6 blocks, up to index 4095, and a later one
        // the 5 from index 0. That keeps blocks[r + i] inside the ring without a modulo.
        const int available = w >= r ? w - r : size - r; // up to the ring's end; the rest next pass
        const int taken = std::min (available, static_cast<int> (maximumBlocksPerPass));
        Block* const blocks = ring.load (std::memory_order_acquire);
        if (taken == 0 || blocks == nullptr)
            continue;

        {
            // The lock is held for the whole batch and released between passes; the limit on
            // blocks per pass bounds how long configure, reset or copyResults wait for it.
            const juce::ScopedLock lock (owner.analysisLock);
            for (int i = 0; i < taken; ++i)
                owner.analyseBlock (blocks[r + i]);
        }
        // The slots are handed back only after the analysis, because analyseBlock reads the
        // samples straight from the ring.
        readIndex.exchange ((r + taken) % size, std::memory_order_acq_rel);
    }

    _mm_setcsr (savedControl);
}

//==============================================================================
template <typename T>
FasterFFTAnalyzerProcessor<T>::FasterFFTAnalyzerProcessor (bool startThread, bool allocateRingNow)
    : worker (*this)
{
    if (allocateRingNow && ! worker.allocateRing())
        throw std::bad_alloc();
    // Started last, when all members are initialised: some of those the worker uses are declared
    // after it and so are constructed later.
    if (startThread)
        startWorker();
}

template <typename T>
FasterFFTAnalyzerProcessor<T>::~FasterFFTAnalyzerProcessor()
{
    // The worker has to stop before anything is freed. Members declared after it, such as
    // halfStage, are also destroyed before its own destructor would stop the thread.
    stopWorker();
    alignedFree (latestSpectrum);
    alignedFree (meanRing);
    alignedFree (halfLatestSpectrum);
    alignedFree (halfPreviousSpectrum);
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::startWorker()
{
    return worker.startThread();
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::startAnalysis()
{
    if (! worker.allocateRing())
        return false;

    // Starting a running worker is refused, which is just as good.
    return worker.startThread() || worker.isThreadRunning();
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::stopWorker()
{
    return worker.stopThread (stopTimeoutMilliseconds);
}

template <typename T>
bool FasterFFTAnalyzerProcessor<T>::isWorkerRunning() const
{
    return worker.isThreadRunning();
}

template <typename T>
unsigned FasterFFTAnalyzerProcessor<T>::getFFTSize() const
{
    const juce::ScopedLock lock (analysisLock);
    return mainStage.size;
}

template <typename T>
unsigned FasterFFTAnalyzerProcessor<T>::fftSizeFor (double sampleRate, double resolutionHz) noexcept
{
    constexpr unsigned largestCount = 1u << 16;
    // Rounds to the nearest whole count: 48000 / 50 gives 960. The range is checked before the
    // cast, as converting an out-of-range double to unsigned is undefined. A NaN ratio fails both
    // comparisons and leaves g at 0; an infinite one takes the largest count.
    const double ratio = std::floor (sampleRate / resolutionHz + 0.5);
    unsigned g = 0;
    if (ratio >= static_cast<double> (largestCount))
        g = largestCount;
    else if (ratio >= 1.0)
        g = static_cast<unsigned> (ratio);

    // Below 2 no window can be scaled (a size of 1 divides by zero), so the smallest size is 2.
    return std::max (2u, smallestFFTSizeFor (g));
}

//==============================================================================
template <typename T>
void FasterFFTAnalyzerProcessor<T>::clearHistory (FFTStage& stage)
{
    zeroElements (stage.history, 2 * static_cast<size_t> (stage.size));
    stage.historyCount = 0;
    // The first hop ends only after a full frame of new samples, so frames do not include samples
    // from before the clear.
    stage.nextHopPosition = stage.size;
    stage.pendingFrame = -1;
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::prepareFFT (FFTStage& stage, unsigned N, unsigned overlap, int type)
{
    // Unchanged settings return early and leave the history running, so repeated configure calls
    // do not interrupt the analysis.
    if (N == stage.size && overlap == stage.overlap && type == stage.windowType)
        return;

    const bool sizeChanged = N != stage.size;
    stage.size = N;
    stage.overlap = overlap;
    stage.windowType = type;

    if (sizeChanged)
    {
        destroyFFTSetup (stage.setup);
        // Cleared before the new setup is made, so that an exception from the call cannot leave a
        // dangling pointer for the stage's destructor.
        stage.setup = nullptr;
        stage.setup = createFFTSetup<T> (static_cast<int> (N));
        if (stage.setup == nullptr)
            throw std::bad_alloc();

        reallocate (stage.window, N);
        reallocate (stage.windowedFrame, N);
        reallocate (stage.transformOutput, N);
        reallocate (stage.work, N);
        reallocate (stage.history, 2 * static_cast<size_t> (N));
    }
    stage.pendingFrame = -1;
    // With only the overlap or window changed, old samples stay in the buffer but are not read: N
    // new ones overwrite them before the next frame is complete.
    stage.historyCount = 0;
    stage.nextHopPosition = N;

    // A periodic window; scaled so that a sine centred on a bin shows its amplitude times the
    // window's coherent gain relative to the rectangular window, and white noise the same power
    // for every window.
    double sumOfSquares = 0.0;
    std::vector<double> values (N);
    for (unsigned j = 0; j < N; ++j)
    {
        values[j] = windowValue (type, static_cast<double> (j) / static_cast<double> (N));
        sumOfSquares += values[j] * values[j];
    }
    // Folding the scale into the window saves a separate pass over the output. For N = 4 and type
    // 3 the values are 0, 0.5, 1, 0.5 with a sum of squares of 1.5, so the scale is 1 / (2 * sqrt
    // (0.375)), about 0.816. The rectangular window gets 1 / 2.
    const double scale = sumOfSquares > 0.0
                             ? 1.0 / (static_cast<double> (N / 2) * std::sqrt (sumOfSquares / static_cast<double> (N)))
                             : 1.0;
    for (unsigned j = 0; j < N; ++j)
        stage.window[j] = T (values[j] * scale);
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::configure (unsigned overlap, int windowType, bool dualResolution, bool movingMean,
                                               double newSampleRate, double resolutionHz)
{
    const juce::ScopedLock analysis (analysisLock);

    // An infinite, NaN or non-positive rate becomes 0, which gives the smallest size and a
    // frequency table of zeros.
    if (! (std::isfinite (newSampleRate) && newSampleRate > 0.0))
        newSampleRate = 0.0;
    const unsigned N = fftSizeFor (newSampleRate, resolutionHz);
    // An overlap above N would make the hop size / overlap zero, and the next hop position would
    // stop advancing.
    overlap = std::clamp (overlap, 1u, N);
    const bool sizeChanged = N != mainStage.size;
    dualResolution = dualResolution && N >= 4; // the short stage needs a size of at least 2 too

    prepareFFT (mainStage, N, overlap, windowType);

    // Taken while analysisLock is still held. Every path that needs both locks uses this order;
    // reversing it in one place could deadlock against the worker.
    const juce::ScopedLock result (resultLock);
    sampleRate = newSampleRate;
    frequencyTable.resize (N / 2 + 1);
    for (unsigned k = 0; k <= N / 2; ++k)
        frequencyTable[k] = (static_cast<double> (k) / static_cast<double> (N)) * newSampleRate;
    resultSpectrum.assign (4 * (N / 2 + 1), 0.0);
    if (sizeChanged || latestSpectrum == nullptr)
        reallocate (latestSpectrum, N);

    if (dualResolution)
    {
        const unsigned halfSize = N / 2;
        const bool halfSizeChanged = halfSize != halfStage.size;
        // Half the size with half the overlap keeps both stages on the same hop: N = 1024 with
        // overlap 4 and 512 with overlap 2 both advance by 256 samples. With an overlap of 1 the
        // clamp gives the short stage twice as many hops.
        prepareFFT (halfStage, halfSize, std::clamp (overlap / 2, 1u, halfSize), windowType);
        if (halfSizeChanged || halfLatestSpectrum == nullptr)
        {
            reallocate (halfLatestSpectrum, halfSize);
            reallocate (halfPreviousSpectrum, halfSize);
        }
        // The short stage is not fed while the option is off, so its old history would join
        // samples that were not adjacent. A zeroed previous spectrum counts as silent, which makes
        // the first merge take the short-window bins.
        if (! dualResolutionEnabled)
        {
            clearHistory (halfStage);
            zeroElements (halfPreviousSpectrum, halfSize);
        }
        mergedFrequencies.assign (N / 2 + 1, 0.0);
        // Until the next merge, a reader that gets past the generation check receives no bins.
        mergedCount = 0;
    }
    dualResolutionEnabled = dualResolution;

    if (movingMean)
    {
        // The mean spans one second of samples, at least 1 and at most ten million. The cap is
        // applied before the cast, so a huge rate cannot overflow it.
        const unsigned length = std::max (1u, static_cast<unsigned> (std::min (std::floor (newSampleRate + 0.5), 1.0e7)));
        if (length != meanRingLength || meanRing == nullptr)
        {
            reallocate (meanRing, length);
            meanRingLength = length;
        }
        averagingFactor = T (1.0 / static_cast<double> (length));
        if (meanRingPosition >= length)
            meanRingPosition = 0;
    }
    movingMeanEnabled = movingMean;
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::reset()
{
    const juce::ScopedLock analysis (analysisLock);
    clearHistory (mainStage);
    if (dualResolutionEnabled)
    {
        clearHistory (halfStage);
        zeroElements (halfPreviousSpectrum, halfStage.size);
    }
    // Ring, position, sums and counter go back to zero together, because analyseBlock's sums are
    // only right while they match the ring's contents.
    if (movingMeanEnabled)
    {
        zeroElements (meanRing, meanRingLength);
        meanRingPosition = 0;
        runningSum = T {};
        previousSum = T {};
        meanCounter = 0;
    }

    const juce::ScopedLock result (resultLock);
    std::fill (resultSpectrum.begin(), resultSpectrum.end(), 0.0);
}

//==============================================================================
template <typename T>
void FasterFFTAnalyzerProcessor<T>::pushBlock (const T* samples, int count) noexcept
{
    // Longer chunks than the ring's blocks take several entries.
    while (count > 0)
    {
        const int part = std::min (count, static_cast<int> (maximumBlockSamples));
        worker.push (samples, part);
        samples += part;
        count -= part;
    }
}

// Returns true when the sample completes a hop. With N = 8 and overlap 4 frames end at counts 8,
// 10, 12, 14 and 16. At 16 the pending frame starts at 8 and the next hop is 18; the shift then
// turns these into 0 and 10, and the count into 8.
template <typename T>
bool FasterFFTAnalyzerProcessor<T>::appendSample (FFTStage& stage, const T& sample)
{
    const int N = static_cast<int> (stage.size);
    stage.history[stage.historyCount++] = sample;

    bool endedHop = false;
    if (stage.historyCount == static_cast<int> (stage.nextHopPosition))
    {
        stage.pendingFrame = stage.historyCount - N;
        stage.nextHopPosition += stage.size / stage.overlap;
        endedHop = true;
    }

    // Checked after the hop, so a frame ending exactly at 2 N is recorded first and then moved
    // along with its samples.
    if (stage.historyCount == 2 * N)
    {
        std::memmove (static_cast<void*> (stage.history), stage.history + N, sizeof (T) * static_cast<size_t> (N));
        stage.historyCount -= N;
        stage.nextHopPosition -= stage.size;
        // A frame that began in the discarded half has lost its first samples, so it is dropped
        // instead of being read from a wrong place.
        stage.pendingFrame = stage.pendingFrame >= N ? stage.pendingFrame - N : -1;
    }
    return endedHop;
}

// Needs a pending frame of 0 or more; the main stage has one right after appendSample returned
// true, the short stage is checked by its caller. The history is left unwindowed, since
// overlapping frames use the same samples again.
template <typename T>
void FasterFFTAnalyzerProcessor<T>::transformPendingFrame (FFTStage& stage)
{
    const T* frame = stage.history + stage.pendingFrame;
    for (unsigned j = 0; j < stage.size; ++j)
        stage.windowedFrame[j] = frame[j] * stage.window[j];
    transformFrame (stage.setup, stage.windowedFrame, stage.transformOutput, stage.work);
    stage.pendingFrame = -1;
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::analyseBlock (const Block& block)
{
    if (mainStage.size == 0)
        return; // not configured yet

    const int count = std::clamp (block.count, 0, static_cast<int> (maximumBlockSamples));
    for (int s = 0; s < count; ++s)
    {
        const T& sample = block.samples[s];

        // runningSum holds the samples since the last restart, previousSum those of the round
        // before that are still in the ring. From a cleared state with length 4, after six samples
        // runningSum is s5 + s6 and previousSum is s3 + s4, together the last four.
        if (movingMeanEnabled)
        {
            runningSum += sample;
            previousSum -= meanRing[meanRingPosition];
            meanRing[meanRingPosition] = sample;
            meanRingPosition = (meanRingPosition + 1) % meanRingLength;
            if (++meanCounter == meanRingLength)
            {
                // Restarting the sums once per ring length keeps rounding errors from building up.
                previousSum = runningSum;
                runningSum = T {};
                meanCounter = 0;
            }
        }

        // Fed before the main stage, so that when a main hop ends the short stage already contains
        // the same newest sample.
        if (dualResolutionEnabled)
            appendSample (halfStage, sample);

        if (! appendSample (mainStage, sample))
            continue;

        bool expected = true;
        // The request is taken only at the end of a hop, and only once: several hops may pass
        // without a transform, and one request yields one spectrum. The exchange writes to
        // expected on failure, so it is set afresh each time.
        if (! requested.compare_exchange_strong (expected, false))
            continue;

        transformPendingFrame (mainStage);
        std::copy (mainStage.transformOutput, mainStage.transformOutput + mainStage.size, latestSpectrum);

        if (dualResolutionEnabled)
            analyseDualResolution();
        else
            publishLatestSpectrum();
    }
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::writeBin (size_t index, const T* spectrum, unsigned bin, unsigned size)
{
    // Ordered layout: DC, Nyquist, then (re, im) per bin.
    T re {}, im {};
    if (bin == 0)
        re = spectrum[0];
    else if (bin == size / 2)
        re = spectrum[1];
    else
    {
        re = spectrum[2 * bin];
        im = spectrum[2 * bin + 1];
    }

    double* out = resultSpectrum.data() + 4 * index;
    out[0] = laneOf (re, 0);
    out[1] = laneOf (im, 0);
    out[2] = laneOf (re, lanesOf<T>() - 1);
    out[3] = laneOf (im, lanesOf<T>() - 1);
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::publishLatestSpectrum()
{
    const juce::ScopedLock result (resultLock);
    const unsigned N = mainStage.size;
    for (unsigned k = 0; k <= N / 2; ++k)
        writeBin (k, latestSpectrum, k, N);
    // Raised while resultLock is held, so a reader under that lock sees a generation that matches
    // the data.
    generation.fetch_add (1);
}

template <typename T>
void FasterFFTAnalyzerProcessor<T>::analyseDualResolution()
{
    const unsigned N = mainStage.size;
    const unsigned halfSize = halfStage.size;
    // Without a new short frame since the last transform, the earlier short spectrum is used
    // again.
    if (halfStage.pendingFrame >= 0)
    {
        transformPendingFrame (halfStage);
        std::copy (halfStage.transformOutput, halfStage.transformOutput + halfSize, halfLatestSpectrum);
    }

    const auto power = [] (const T* spectrum, unsigned bin, int lane) {
        const double re = laneOf (spectrum[2 * bin], lane);
        const double im = laneOf (spectrum[2 * bin + 1], lane);
        return re * re + im * im;
    };

    const juce::ScopedLock result (resultLock);
    size_t count = 0;
    mergedFrequencies[count] = 0.0;
    writeBin (count++, latestSpectrum, 0, N);

    // Short bin m stands against long bins 2m - 1 and 2m. DC is handled apart and the short
    // Nyquist bin is left out, because their values share the first two slots and are not (re, im)
    // pairs.
    for (unsigned m = 1; m < N / 4; ++m)
    {
        bool previousSilent = true;
        double largestRatio = 0.0;
        for (int lane = 0; lane < lanesOf<T>(); ++lane)
        {
            const double previous = power (halfPreviousSpectrum, m, lane);
            const double current = power (halfLatestSpectrum, m, lane);
            previousSilent = previousSilent && previous == 0.0;
            // A lane that rises from zero counts as an infinite increase, which avoids a division
            // by zero and always selects the short window.
            const double ratio = previous > 0.0 ? current / previous
                                                : (current > 0.0 ? std::numeric_limits<double>::infinity() : 0.0);
            largestRatio = std::max (largestRatio, ratio);
        }

        // The loudest rise in either lane decides for both. Power going from 2 to 25 is a ratio of
        // 12.5 and takes the short bin; from 2 to 18 it is 9 and keeps the two long ones. The
        // number of merged bins thus varies from one analysis to the next.
        if (previousSilent || largestRatio > onsetPowerRatio)
        {
            mergedFrequencies[count] = frequencyTable[2 * m - 1];
            writeBin (count++, halfLatestSpectrum, m, halfSize);
        }
        else
        {
            for (unsigned bin : { 2 * m - 1, 2 * m })
            {
                mergedFrequencies[count] = frequencyTable[bin];
                writeBin (count++, latestSpectrum, bin, N);
            }
        }
    }

    // Done after the comparison. Previous means the last analysis that was requested, not the last
    // hop, so the time between the two depends on how often readers ask.
    std::copy (halfLatestSpectrum, halfLatestSpectrum + halfSize, halfPreviousSpectrum);
    mergedCount = static_cast<unsigned> (count);

    // The short stage's Nyquist value follows, outside the count, so it is never copied out.
    mergedFrequencies[count] = frequencyTable[N / 2];
    writeBin (count, halfLatestSpectrum, halfSize / 2, halfSize);
    generation.fetch_add (1);
}

//==============================================================================
template <typename T>
bool FasterFFTAnalyzerProcessor<T>::copyResults (std::vector<double>& out, unsigned& lastGeneration)
{
    // The request is set before the check, so a call that returns false has still asked for the
    // next spectrum and the caller can simply poll.
    requested.exchange (true);
    if (static_cast<unsigned> (generation.load()) == lastGeneration)
        return false;

    size_t bins = 0;
    bool withMean = false;
    T mean {};
    {
        // The sums change with every sample under this lock, so the mean is taken here. It is
        // released before resultLock is taken, so the two are not held together.
        const juce::ScopedLock analysis (analysisLock);
        bins = dualResolutionEnabled ? mergedCount : mainStage.size / 2 + 1;
        withMean = movingMeanEnabled;
        if (withMean)
            mean = (runningSum + previousSum) * averagingFactor;
    }

    const auto entries = [&] { return bins + (withMean ? 1 : 0); };
    // One frequency and four values per entry, all frequencies first. With 513 bins and the mean
    // there are 514 entries and 2570 doubles: values start at 514, and the mean's four at 2566.
    out.resize (5 * entries());

    const juce::ScopedLock result (resultLock);

    // A reconfiguration between the two locks may have changed the bin count: size again.
    const size_t binsNow = dualResolutionEnabled ? mergedCount : frequencyTable.size();
    // In dual resolution a newly published spectrum can also change the count. entries captures
    // bins by reference, so it follows the new value here and below.
    if (binsNow != bins)
    {
        bins = binsNow;
        out.resize (5 * entries());
    }

    const std::vector<double>& frequencies = dualResolutionEnabled ? mergedFrequencies : frequencyTable;
    std::copy (frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t> (bins), out.begin());
    double* values = out.data() + entries();
    if (withMean)
        out[bins] = 0.0;
    std::copy (resultSpectrum.begin(), resultSpectrum.begin() + static_cast<std::ptrdiff_t> (4 * bins), values);
    if (withMean)
    {
        double* meanValues = values + 4 * bins;
        meanValues[0] = laneOf (mean, 0);
        meanValues[1] = laneOf (mean, lanesOf<T>() - 1);
        meanValues[2] = 0.0;
        meanValues[3] = 0.0;
    }

    // Read again under resultLock, since the worker may have published after the first check;
    // storing the older number would hand out the same spectrum twice.
    lastGeneration = static_cast<unsigned> (generation.load());
    return true;
}

// The member definitions are in this source file, so other code can link only against the element
// types instantiated here. A further type also needs its own transformFrame and laneOf overloads.
template class FasterFFTAnalyzerProcessor<double>;
template class FasterFFTAnalyzerProcessor<S_Sample>;
