// Message-thread cost of one product editor frame at 96 kHz with both analysers and the gate on:
// from the processor's replies (a new spectrum of an 8192-point FFT and a new filter description
// every frame, the worst case) through the analyser and filter curves to the three layers' pixel
// values. The editor is built but never shown, so no GL context is made.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON
//   cmake --build build-bench -j8 --target editor_tick_bench
//   xvfb-run -a build-bench/bench/editor_tick_bench
//
// Target: under 0.5 ms per frame. Printed as ratios against that target and against a reference
// measured in the same run (one pass of std::log over as many values as the frame touches).

#include "calderwisp/editor/XovCalderwispAudioProcessorEditor.h"
#include "calderwisp/dsp/XovCalderwispAudioProcessor.h"

#include "BenchSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
    using bench::makeSpectrum;
    using bench::secondsPerCall;
    using P = XovCalderwispAudioProcessor;

    volatile double sink = 0.0;


    /** A peer that answers every request at once with a new spectrum and a new description. */
    class AnsweringChannel  : public RemoteDataChannel
    {
    public:
        explicit AnsweringChannel (double sampleRate)
        {
            std::mt19937 random (7);
            for (auto& s : spectra)
                s = makeSpectrum (sampleRate, 8192, random);
            rate = sampleRate;
        }

        bool send (int, const juce::var&) override   { return true; }

        bool receive (int& tag, juce::var& payload) override
        {
            const double cutoff = 15000.0 + (frame & 7) * 1000.0;
            const juce::Array<juce::var> description { cutoff, 40.0, 0.001, rate, 0.0, false };
            const juce::Array<juce::var> reply { 0, false, 1, false, 2, false, 3, spectra[frame & 1],
                                                 4, juce::var (description), 5, 0.5 };
            ++frame;
            tag = DataInterface::replyTag;
            payload = juce::var (reply);
            return true;
        }

    private:
        juce::var spectra[2];
        double rate = 96000.0;
        int frame = 0;
    };
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double sampleRate = 96000.0;

    AnsweringChannel channel (sampleRate);
    double frameSeconds = 0.0;
    {
        P processor;
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.setReplyChannel (&channel);
        for (int index : { (int) P::analyserInIndex, (int) P::analyserOutIndex, (int) P::dynamicIndex })
            processor.getParameterAt (index).setValue (true, 1.0);
        processor.getParameterAt (P::analyserSmoothingIndex).setValue (true, 2.0);   // 1/3 octave

        XovCalderwispAudioProcessorEditor editor (processor);
        editor.timerThread->stopThread (1000);   // the frames are driven here
        for (int i = 0; i < 3; ++i)
            editor.runFrameSteps();

        frameSeconds = secondsPerCall ([&] { editor.runFrameSteps(); sink = sink + editor.analyserDb[500]; });
        processor.setReplyChannel (nullptr);
    }

    std::vector<double> logInput (4097 + 4 * 1024);
    for (size_t i = 0; i < logInput.size(); ++i)
        logInput[i] = 1.0 + (double) i;
    const double referenceSeconds = secondsPerCall ([&]
    {
        double s = 0.0;
        for (double v : logInput)
            s += std::log (v);
        sink = sink + s;
    });

    const double target = 0.5e-3;
    std::printf ("product editor frame (96 kHz, both analysers, gate on, new spectrum and filter every frame)\n");
    std::printf ("  per frame:            %.4f ms\n", frameSeconds * 1e3);
    std::printf ("  ratio to 0.5 ms:      %.3f (target below 1)\n", frameSeconds / target);
    std::printf ("  ratio to log pass:    %.2f (one std::log over %zu values: %.4f ms)\n",
                 frameSeconds / referenceSeconds, logInput.size(), referenceSeconds * 1e3);
    std::printf ("  100 frames a second:  %.2f %% of a core\n", frameSeconds * 100.0 * 100.0);
    return 0;
}
