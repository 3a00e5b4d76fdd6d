/*
 * Builds multichannel test signals and runs them through the processor block by block. A Signal
 * holds one sample vector per channel, and Product overwrites it in place, so a test that compares
 * output with input keeps its own copy first. State carries over between calls on the same
 * Product, which is why settle can run silence ahead of a measured signal.
 */
#pragma once

#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include <cmath>
#include <random>
#include <vector>

namespace testsupport
{
    /** Channels of double samples. */
    using Signal = std::vector<std::vector<double>>;

    inline Signal makeSignal (int channels, int samples, double value = 0.0)
    {
        return Signal ((size_t) channels, std::vector<double> ((size_t) samples, value));
    }

    // One generator fills the channels in turn, so they carry different noise, and the same seed
    // repeats the same signal. The amplitude must not be negative.
    inline Signal makeNoise (int channels, int samples, double amplitude, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<double> uniform (-amplitude, amplitude);
        auto s = makeSignal (channels, samples);
        for (auto& channel : s)
            for (auto& x : channel)
                x = uniform (random);
        return s;
    }

    // Every channel gets the same sine, starting at phase zero. At 1000 Hz and a rate of 48000,
    // sample 12 is a quarter period in and holds the full amplitude.
    inline Signal makeSine (int channels, int samples, double frequency, double rate, double amplitude)
    {
        auto s = makeSignal (channels, samples);
        for (auto& channel : s)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = amplitude * std::sin (2.0 * 3.14159265358979323846 * frequency * (double) i / rate);
        return s;
    }

    /** The product with a few conveniences for driving it as a host's audio thread would. */
    class Product
    {
    public:
        Product() : processor (std::make_unique<XovCalderwispAudioProcessor>())
        {
            // The factory presets land later: pin the values the tests rely on.
            set (XovCalderwispAudioProcessor::slopeIndex, 65.0);
        }

        XovCalderwispAudioProcessor& operator*() const   { return *processor; }
        XovCalderwispAudioProcessor* operator->() const  { return processor.get(); }
        XovCalderwispAudioProcessor* get() const         { return processor.get(); }
        // Deletes the processor ahead of the Product itself. Afterwards get() returns null and the
        // methods that use the processor must not be called.
        void destroy()                                   { processor.reset(); }

        void set (int index, double plain)
        {
            processor->getParameterAt (index).setValue (true, plain);
        }

        // Input and output get the same channel set, matching process, which passes one buffer for
        // both.
        void useLayout (const juce::AudioChannelSet& set)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            processor->setBusesLayout (layout);
        }

        /** Processes in place in host blocks, holding the processing lock for each block as the
            plug-in wrapper does. */
        void process (Signal& signal, int blockSize = 512, bool bypassedEntry = false)
        {
            const int channels = (int) signal.size();
            const int total = channels > 0 ? (int) signal[0].size() : 0;
            juce::MidiBuffer midi;

            // The last block may be shorter: 1200 samples in blocks of 512 run as 512, 512 and
            // 176. The block size must be positive, or the position would never advance.
            for (int pos = 0; pos < total; pos += blockSize)
            {
                const int n = std::min (blockSize, total - pos);
                // Sets the limit of eight channels for a signal; each must be at least as long as
                // the first, whose length gives the total.
                double* pointers[8] {};
                for (int c = 0; c < channels; ++c)
                    pointers[c] = signal[(size_t) c].data() + pos;

                // The buffer refers to the signal's own samples rather than copying them, so the
                // processor's output lands directly in the signal.
                juce::AudioBuffer<double> buffer (pointers, channels, n);
                const juce::ScopedLock sl (processor->getCallbackLock());
                if (bypassedEntry)
                    processor->processBlockBypassed (buffer, midi);
                else
                    processor->processBlock (buffer, midi);
            }
        }

        void processFloat (std::vector<std::vector<float>>& signal, int blockSize = 512)
        {
            const int channels = (int) signal.size();
            const int total = channels > 0 ? (int) signal[0].size() : 0;
            juce::MidiBuffer midi;

            for (int pos = 0; pos < total; pos += blockSize)
            {
                const int n = std::min (blockSize, total - pos);
                float* pointers[8] {};
                for (int c = 0; c < channels; ++c)
                    pointers[c] = signal[(size_t) c].data() + pos;

                juce::AudioBuffer<float> buffer (pointers, channels, n);
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }
        }

        /** Runs silence long enough for the first fade-in and any parameter change to settle. */
        void settle (double seconds = 0.5)
        {
            // The sample count follows the engine's rate at the time of the call: half a second at
            // 48000 is 24000 samples. The processed silence is discarded.
            const double rate = processor->getFilterEngine().getRate();
            auto s = makeSignal (processor->getTotalNumInputChannels(), (int) (seconds * rate));
            process (s);
        }

    private:
        std::unique_ptr<XovCalderwispAudioProcessor> processor;
    };

    /** The input delayed by a number of samples, zeros first. */
    inline std::vector<double> delayed (const std::vector<double>& x, int delay)
    {
        std::vector<double> y (x.size(), 0.0);
        // Starts at the first sample that has a source: {1, 2, 3} delayed by 1 gives {0, 1, 2}.
        // The length stays the same, so the tail drops off, and a delay of the full length or more
        // leaves only zeros.
        for (size_t i = (size_t) delay; i < x.size(); ++i)
            y[i] = x[i - (size_t) delay];
        return y;
    }
}
