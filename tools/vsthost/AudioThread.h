#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vsthost
{

class Instance;

/** Processes blocks of a test signal through an instance on a thread of its own, as a host's
    audio thread does while its UI thread opens and closes the editor. The instance must be
    prepared (sample rate, block size, resumed) before start. */
class AudioThread
{
public:
    enum class Signal { pinkNoise, silence };

    explicit AudioThread (Instance& instance, Signal signal = Signal::pinkNoise, float level = 0.25f);
    ~AudioThread();

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    /** Blocks of the instance's block size, paced at the instance's sample rate unless
        asked to run flat out. */
    void start (bool pacedInRealTime = true);
    void stop();
    bool isRunning() const noexcept             { return thread.joinable(); }

    /** Blocks processed since start. */
    int64_t getBlocksProcessed() const noexcept { return blocks.load(); }
    /** True once an output sample was not finite. */
    bool hasSeenNonFiniteOutput() const noexcept { return nonFinite.load(); }

private:
    void run (bool paced);
    void fill();

    Instance& instance;
    const Signal signal;
    const float level;

    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;

    // Pink-ish noise: white noise through a few one-pole stages (Paul Kellet's economy filter).
    uint32_t seed = 0x2545f491u;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    std::atomic<bool> shouldStop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<int64_t> blocks { 0 };
    std::thread thread;
};

} // namespace vsthost
