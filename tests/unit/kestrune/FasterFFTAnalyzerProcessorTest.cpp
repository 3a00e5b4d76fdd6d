#include "kestrune/dsp/FasterFFTAnalyzerProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using StereoAnalyser = FasterFFTAnalyzerProcessor<S_Sample>;
    using MonoAnalyser = FasterFFTAnalyzerProcessor<double>;

    constexpr double pi = 3.141592653589793;

    template <typename Analyser>
    bool waitUntilDrained (Analyser& analyser)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (analyser.getQueuedBlockCount() > 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    /** Pushes the samples in chunks of 32 and waits until the worker has analysed them all. */
    template <typename Analyser, typename T>
    void feed (Analyser& analyser, const std::vector<T>& samples)
    {
        for (size_t i = 0; i < samples.size(); i += 32)
        {
            analyser.pushBlock (samples.data() + i, static_cast<int> (std::min<size_t> (32, samples.size() - i)));
            if (analyser.getQueuedBlockCount() > 2000)
            {
                ASSERT_TRUE (waitUntilDrained (analyser));
            }
        }
        ASSERT_TRUE (waitUntilDrained (analyser));
    }

    std::vector<S_Sample> stereoSine (size_t count, double cyclesPerSample, double leftAmplitude, double rightAmplitude)
    {
        std::vector<S_Sample> samples (count);
        for (size_t t = 0; t < count; ++t)
        {
            const double s = std::sin (2.0 * pi * cyclesPerSample * static_cast<double> (t) + 0.3);
            samples[t] = S_Sample (leftAmplitude * s, rightAmplitude * s);
        }
        return samples;
    }

    double binMagnitude (const std::vector<double>& out, size_t bins, size_t bin, int lane)
    {
        const double* values = out.data() + bins + 4 * bin + 2 * lane;
        return std::hypot (values[0], values[1]);
    }

    int countThreadsNamedNow (const std::string& prefix)
    {
        int count = 0;
        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (dirent* entry = readdir (tasks))
            {
                std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
                std::string name;
                if (std::getline (comm, name) && name.rfind (prefix, 0) == 0)
                    ++count;
            }
            closedir (tasks);
        }
        return count;
    }

    /** Waits up to a second for a thread that is starting or ending. */
    int countThreadsNamed (const std::string& prefix, int expected)
    {
        for (int attempt = 0; attempt < 1000 && countThreadsNamedNow (prefix) != expected; ++attempt)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return countThreadsNamedNow (prefix);
    }
}

TEST (FasterFFTAnalyzerProcessor, FFTSizeForRateAndResolution)
{
    struct Case { double rate; unsigned size; };
    const Case cases[] = {
        { 44100.0, 960 }, { 48000.0, 960 }, { 88200.0, 1920 }, { 96000.0, 1920 }, { 192000.0, 3840 },
        { 22050.0, 480 }, { 11025.0, 256 }, { 1000.0, 32 }, { 100.0, 4 }, { 50.0, 2 },
        // Rates too low for the formula's size of 1 still get a size that can be windowed.
        { 24.0, 2 }, { 1.0, 2 }, { 0.0, 2 }, { -44100.0, 2 }, { std::numeric_limits<double>::quiet_NaN(), 2 },
        { std::numeric_limits<double>::infinity(), 65536 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MonoAnalyser::fftSizeFor (c.rate, 50.0), c.size) << c.rate;
}

TEST (FasterFFTAnalyzerProcessor, SineAtABinCentreShowsTheHannLevel)
{
    // 44.1 kHz at 50 Hz resolution: N = 960, bins 45.9375 Hz apart. A full-scale sine on bin 100
    // with the scaled Hann window shows sqrt(2/3) in its lane; the silent right lane shows zeros.
    StereoAnalyser analyser (false);
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    ASSERT_EQ (analyser.getFFTSize(), 960u);

    std::vector<double> out;
    unsigned generation = 0;
    EXPECT_FALSE (analyser.copyResults (out, generation)); // only raises the request
    EXPECT_TRUE (out.empty());

    ASSERT_TRUE (analyser.startWorker());
    feed (analyser, stereoSine (960, 100.0 / 960.0, 1.0, 0.0));
    ASSERT_TRUE (analyser.copyResults (out, generation));
    EXPECT_EQ (generation, 1u);

    ASSERT_EQ (out.size(), 5u * 481u);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_DOUBLE_EQ (out[1], 45.9375);
    EXPECT_DOUBLE_EQ (out[480], 22050.0);

    EXPECT_NEAR (binMagnitude (out, 481, 100, 0), std::sqrt (2.0 / 3.0), 1e-12);
    EXPECT_NEAR (binMagnitude (out, 481, 99, 0), std::sqrt (2.0 / 3.0) / 2.0, 1e-12); // Hann's neighbours
    EXPECT_NEAR (binMagnitude (out, 481, 105, 0), 0.0, 1e-12);
    for (size_t bin = 0; bin < 481; ++bin)
    {
        ASSERT_EQ (out[481 + 4 * bin + 2], 0.0) << bin;
        ASSERT_EQ (out[481 + 4 * bin + 3], 0.0) << bin;
    }
    EXPECT_EQ (out[481 + 1], 0.0); // DC and Nyquist are real
    EXPECT_EQ (out[481 + 4 * 480 + 1], 0.0);

    // Nothing new without a new hop: false, and out is left as it was.
    const auto before = out;
    EXPECT_FALSE (analyser.copyResults (out, generation));
    EXPECT_EQ (out, before);
}

TEST (FasterFFTAnalyzerProcessor, MonoAnalyserWritesItsLaneTwice)
{
    MonoAnalyser analyser;
    analyser.configure (4, 3, false, false, 48000.0, 50.0);
    std::vector<double> out;
    unsigned generation = 0;
    analyser.copyResults (out, generation);

    std::vector<double> samples (960);
    for (size_t t = 0; t < samples.size(); ++t)
        samples[t] = 0.5 * std::cos (2.0 * pi * 40.0 * static_cast<double> (t) / 960.0);
    feed (analyser, samples);

    ASSERT_TRUE (analyser.copyResults (out, generation));
    ASSERT_EQ (out.size(), 5u * 481u);
    EXPECT_DOUBLE_EQ (out[1], 50.0);
    EXPECT_NEAR (binMagnitude (out, 481, 40, 0), 0.5 * std::sqrt (2.0 / 3.0), 1e-12);
    for (size_t bin = 0; bin < 481; ++bin)
    {
        ASSERT_EQ (out[481 + 4 * bin + 2], out[481 + 4 * bin]) << bin;
        ASSERT_EQ (out[481 + 4 * bin + 3], out[481 + 4 * bin + 1]) << bin;
    }
}

TEST (FasterFFTAnalyzerProcessor, TransformsOnlyOnRequest)
{
    StereoAnalyser analyser;
    analyser.configure (4, 3, false, false, 44100.0, 50.0);

    // Many hops with no reader asking: nothing is published.
    feed (analyser, stereoSine (10 * 960, 0.01, 1.0, 1.0));
    std::vector<double> out;
    unsigned generation = 0;
    EXPECT_FALSE (analyser.copyResults (out, generation));

    // One request, many hops: exactly one spectrum.
    feed (analyser, stereoSine (5 * 960, 0.01, 1.0, 1.0));
    EXPECT_TRUE (analyser.copyResults (out, generation));
    EXPECT_EQ (generation, 1u);

    // The history kept running, so the next hop (240 samples) serves the new request.
    feed (analyser, stereoSine (240, 0.01, 1.0, 1.0));
    EXPECT_TRUE (analyser.copyResults (out, generation));
    EXPECT_EQ (generation, 2u);
}

TEST (FasterFFTAnalyzerProcessor, SameConfigurationKeepsTheHistory)
{
    // 600 samples, the same configuration again, 360 more: the first frame completes at 960.
    StereoAnalyser analyser;
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    std::vector<double> out;
    unsigned generation = 0;
    analyser.copyResults (out, generation);

    const auto samples = stereoSine (960, 0.02, 1.0, 0.5);
    feed (analyser, std::vector<S_Sample> (samples.begin(), samples.begin() + 600));
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    feed (analyser, std::vector<S_Sample> (samples.begin() + 600, samples.end()));
    EXPECT_TRUE (analyser.copyResults (out, generation));

    // A different overlap restarts the history: 960 samples later, not before.
    analyser.configure (2, 3, false, false, 44100.0, 50.0);
    feed (analyser, std::vector<S_Sample> (samples.begin(), samples.begin() + 959));
    EXPECT_FALSE (analyser.copyResults (out, generation));
    feed (analyser, std::vector<S_Sample> (1, S_Sample (0.0, 0.0)));
    EXPECT_TRUE (analyser.copyResults (out, generation));

    // So does a reset, as the owner's prepare-to-play does; it leaves the generation alone.
    analyser.reset();
    feed (analyser, std::vector<S_Sample> (samples.begin(), samples.begin() + 959));
    EXPECT_FALSE (analyser.copyResults (out, generation));
    EXPECT_EQ (generation, 2u);
}

TEST (FasterFFTAnalyzerProcessor, FullRingDropsChunksAndStillDrains)
{
    MonoAnalyser analyser (false);
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    const std::vector<double> chunk (32, 0.25);
    for (int i = 0; i < 4096; ++i)
        analyser.pushBlock (chunk.data(), 32);
    EXPECT_EQ (analyser.getQueuedBlockCount(), 4095);

    ASSERT_TRUE (analyser.startWorker());
    EXPECT_TRUE (waitUntilDrained (analyser));
}

TEST (FasterFFTAnalyzerProcessor, PushingNeitherAllocatesNorLocks)
{
    StereoAnalyser analyser (false);
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    const std::vector<S_Sample> chunk (32, S_Sample (0.1, 0.2));

    testsupport::ScopedAllocationCounter allocations;
    for (int i = 0; i < 5000; ++i) // past the ring's capacity: dropped chunks too
        analyser.pushBlock (chunk.data(), 32);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (FasterFFTAnalyzerProcessor, WorkersAreNamedAndStopInTime)
{
    const std::string name = std::string ("FasterFFTAnalyzer").substr (0, 15); // Linux keeps 15 characters
    const int before = countThreadsNamedNow (name);
    {
        StereoAnalyser stereo;
        MonoAnalyser mono;
        EXPECT_TRUE (stereo.isWorkerRunning());
        EXPECT_TRUE (mono.isWorkerRunning());
        EXPECT_EQ (countThreadsNamed (name, before + 2), before + 2);

        // Stopping wakes the worker at once; true means it ended within the 1000 ms timeout.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE (stereo.stopWorker());
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
        EXPECT_FALSE (stereo.isWorkerRunning());
    }
    EXPECT_EQ (countThreadsNamed (name, before), before);
}

TEST (FasterFFTAnalyzerProcessor, MovingMeanOption)
{
    // At 1000 Hz the ring holds one second; a constant input is its own mean.
    StereoAnalyser analyser;
    analyser.configure (4, 3, false, true, 1000.0, 50.0);
    ASSERT_EQ (analyser.getFFTSize(), 32u);
    std::vector<double> out;
    unsigned generation = 0;
    analyser.copyResults (out, generation);
    feed (analyser, std::vector<S_Sample> (2500, S_Sample (0.25, -0.5)));

    ASSERT_TRUE (analyser.copyResults (out, generation));
    const size_t entries = 17 + 1;
    ASSERT_EQ (out.size(), 5 * entries);
    EXPECT_EQ (out[17], 0.0);
    const double* mean = out.data() + entries + 4 * 17;
    EXPECT_NEAR (mean[0], 0.25, 1e-12);
    EXPECT_NEAR (mean[1], -0.5, 1e-12);
    EXPECT_EQ (mean[2], 0.0);
    EXPECT_EQ (mean[3], 0.0);
}

TEST (FasterFFTAnalyzerProcessor, DualResolutionOption)
{
    // N = 960 and a short stage of 480, both hopping every 240 samples. A signal with a period of
    // 240 looks the same at every hop: the first spectrum (no previous short one) takes every
    // short bin, a steady one the long bins, and a 60 dB onset the short bins again.
    StereoAnalyser analyser;
    analyser.configure (4, 3, true, false, 44100.0, 50.0);
    std::mt19937 random (3);
    std::uniform_real_distribution<double> distribution (-1.0, 1.0);
    std::vector<S_Sample> period (240);
    for (auto& s : period)
        s = S_Sample (0.001 * distribution (random), 0.001 * distribution (random));
    const auto repeated = [&] (size_t count, double gain) {
        std::vector<S_Sample> samples;
        for (size_t t = 0; t < count; ++t)
            samples.push_back (period[t % period.size()] * gain);
        return samples;
    };

    std::vector<double> out;
    unsigned generation = 0;
    analyser.copyResults (out, generation);
    feed (analyser, repeated (960, 1.0));
    ASSERT_TRUE (analyser.copyResults (out, generation));
    ASSERT_EQ (out.size(), 5u * 240u);
    EXPECT_EQ (out[0], 0.0);
    for (size_t m = 1; m < 240; ++m)
        ASSERT_DOUBLE_EQ (out[m], static_cast<double> (2 * m - 1) * 45.9375) << m;

    feed (analyser, repeated (240, 1.0));
    ASSERT_TRUE (analyser.copyResults (out, generation));
    ASSERT_EQ (out.size(), 5u * 479u);
    for (size_t bin = 0; bin < 479; ++bin)
        ASSERT_DOUBLE_EQ (out[bin], static_cast<double> (bin) * 45.9375) << bin;

    feed (analyser, repeated (240, 1000.0));
    ASSERT_TRUE (analyser.copyResults (out, generation));
    EXPECT_EQ (out.size(), 5u * 240u);
}

TEST (FasterFFTAnalyzerProcessorConcurrency, FeedingWhileAnotherThreadReadsAndReconfigures)
{
    // The audio thread pushes while a reader copies results and now and then reconfigures, as a
    // host's prepare can; run under ThreadSanitizer this shows the locks and the ring at work.
    StereoAnalyser analyser;
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    std::atomic<bool> feeding { true };
    std::atomic<int> results { 0 };

    std::thread reader ([&] {
        std::vector<double> out;
        unsigned generation = 0;
        for (int call = 0; feeding.load(); ++call)
        {
            if (analyser.copyResults (out, generation))
            {
                ++results;
                for (double v : out)
                    ASSERT_TRUE (std::isfinite (v));
            }
            if (call % 50 == 49)
                analyser.configure (4, 3, false, false, call % 100 == 99 ? 96000.0 : 44100.0, 50.0);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto chunk = stereoSine (32, 0.05, 0.7, 0.3);
    for (int i = 0; i < 6000; ++i)
    {
        analyser.pushBlock (chunk.data(), 32);
        if (i % 8 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    waitUntilDrained (analyser);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    feeding = false;
    reader.join();
    EXPECT_GT (results.load(), 0);
}

TEST (FasterFFTAnalyzerProcessor, ChunksBeforeTheRingIsMadeAreDropped)
{
    MonoAnalyser analyser (false, false);
    analyser.configure (4, 3, false, false, 44100.0, 50.0);
    const std::vector<double> chunk (32, 0.25);
    EXPECT_FALSE (analyser.hasRing());
    for (int i = 0; i < 10; ++i)
        analyser.pushBlock (chunk.data(), 32);
    EXPECT_EQ (analyser.getQueuedBlockCount(), 0);

    ASSERT_TRUE (analyser.allocateRing());
    ASSERT_TRUE (analyser.allocateRing()); // once made, kept
    for (int i = 0; i < 10; ++i)
        analyser.pushBlock (chunk.data(), 32);
    EXPECT_EQ (analyser.getQueuedBlockCount(), 10);
}
