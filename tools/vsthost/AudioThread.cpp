/*
 * Drives a plug-in with a generated mono signal, block after block, on a separate thread. start
 * sizes the buffers and launches the loop, which fills the inputs, calls the plug-in, checks the
 * outputs and, if paced, sleeps until the next block is due. The calling thread and the loop share
 * only atomics while it runs; the buffers belong to the loop until stop has joined it.
 */
#include "AudioThread.h"
#include "VstHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <pthread.h>

namespace vsthost
{

AudioThread::AudioThread (Instance& pluginInstance, Signal testSignal, float signalLevel)
    : instance (pluginInstance), signal (testSignal), level (signalLevel)
{
}

AudioThread::~AudioThread()
{
    // The thread holds a pointer to this object, so it has to end before the members go.
    stop();
}

void AudioThread::start (bool pacedInRealTime)
{
    auto* effect = instance.getEffect();
    if (thread.joinable() || effect == nullptr)
        return;

    // Everything the thread touches is allocated here, so the loop itself never allocates.
    const auto frames = (size_t) std::max (instance.blockSize, 1);
    // At least one channel is kept even for a plug-in without inputs, because fill and run take
    // the frame count from inputs[0].
    inputs.assign ((size_t) std::max (effect->numInputs, 1), std::vector<float> (frames, 0.0f));
    outputs.assign ((size_t) std::max (effect->numOutputs, 1), std::vector<float> (frames, 0.0f));
    // The pointers stay valid because the channels are not resized while the thread runs.
    inputPointers.clear();
    outputPointers.clear();
    for (auto& channel : inputs)
        inputPointers.push_back (channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back (channel.data());

    // The precision switch dispatches; do it here, not on the audio thread.
    instance.setProcessPrecision (false);

    shouldStop = false;
    blocks = 0;
    thread = std::thread ([this, pacedInRealTime] { run (pacedInRealTime); });
    pthread_setname_np (thread.native_handle(), "host audio");
}

void AudioThread::stop()
{
    shouldStop = true;
    if (thread.joinable())
        thread.join();
}

void AudioThread::fill()
{
    const size_t frames = inputs[0].size();

    for (size_t i = 0; i < frames; ++i)
    {
        float x = 0.0f;

        if (signal == Signal::pinkNoise)
        {
            seed = seed * 1664525u + 1013904223u;
            // Reading the seed as signed and dividing by 2^31 gives white noise from -1 up to 1.
            const float white = (float) (int32_t) seed * (1.0f / 2147483648.0f);
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            x = (b0 + b1 + b2 + white * 0.1848f) * 0.25f * level;
        }

        for (auto& channel : inputs)
            channel[i] = x;
    }
}

void AudioThread::run (bool paced)
{
    auto* effect = instance.getEffect();
    const int frames = (int) inputs[0].size();
    // With 512 frames at 48000 Hz a block lasts 10666666 ns.
    const auto blockDuration = std::chrono::nanoseconds ((int64_t) (1.0e9 * frames / std::max (instance.sampleRate, 1.0)));
    auto next = std::chrono::steady_clock::now();

    while (! shouldStop.load())
    {
        fill();
        effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), frames);

        for (const auto& channel : outputs)
            for (float y : channel)
                if (! std::isfinite (y))
                    nonFinite = true;

        ++blocks;

        if (paced)
        {
            // Counted from the previous deadline, not from now, so a late block is caught up and
            // the average rate holds.
            next += blockDuration;
            std::this_thread::sleep_until (next);
        }
    }
}

} // namespace vsthost
