// Cost of one display frame's curve work on the message thread: the intake of a 96 kHz analyser
// spectrum (8192-point FFT, 4097 raw bins), the ballistics with 1/3-octave smoothing and the tilt,
// the filter curve, and three plot layers' pixel values at 1024 columns.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BUILD_BENCH=ON
//   cmake --build build-bench -j8 --target display_bench && build-bench/bench/display_bench
//
// Target: under 0.3 ms per frame, so 100 frames a second cost under 3 % of a core. The figures
// are printed as ratios against that budget and against a reference measured in the same run
// (one pass of std::log over as many values as the frame touches: 4097 + 3 x 1024 + 1024).

#include "calderwisp/editor/AnalyserCurve.h"
#include "calderwisp/editor/DisplayCurves.h"
#include "kestrune/plot/PlotLayer.h"

#include "BenchSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
    using bench::makeSpectrum;
    using bench::secondsPerCall;

    volatile double sink = 0.0;
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::mt19937 random (7);

    const double sampleRate = 96000.0;
    const juce::var spectra[2] = { makeSpectrum (sampleRate, 8192, random), makeSpectrum (sampleRate, 8192, random) };

    AnalyserCurve analyser;
    analyser.rebuild (sampleRate, 100.0, 2); // 1/3 octave
    analyser.weightingEnabled = true;
    analyser.tiltDb = 3.01;
    analyser.updateWeighting();

    DisplayCurves::FilterCurveDescription filter;
    filter.cutoff = 20000.0;
    filter.order = 40.0;
    filter.dryWeight = 0.001;
    filter.sampleRate = sampleRate;

    PlotLayer layers[3];
    for (auto& layer : layers)
    {
        layer.setBufferedToImage (false);
        layer.drawnByPlot = true;
        layer.setSize (1024, 600);
        layer.setCentred (false);
        layer.setInverted (true);
        layer.setValueOffset (-10.0f);
        layer.setRange (-160.0f, 10.0f, DisplayCurves::lowerFrequency, DisplayCurves::upperFrequency (sampleRate));
        layer.slopeMode = 4;
    }

    std::vector<double> analyserDb, filterDb, outputDb;
    int frame = 0;

    const auto tick = [&]
    {
        // Alternating spectra and a moving cutoff, so every frame recomputes slopes and curves.
        analyser.takeSpectrum (spectra[frame & 1]);
        analyser.smoothForDisplay (analyserDb);
        filter.cutoff = 15000.0 + (frame & 7) * 1000.0;
        DisplayCurves::computeFilterCurveDb (filter, analyser.binFrequencies, filterDb);

        outputDb.resize (analyserDb.size());
        for (size_t i = 0; i < analyserDb.size(); ++i)
            outputDb[i] = analyserDb[i] + filterDb[i];

        const auto& f = analyser.binFrequencies;
        layers[0].setData (f.data(), filterDb.data(), (int) f.size());
        layers[1].setData (f.data(), analyserDb.data(), (int) f.size());
        layers[2].setData (f.data(), outputDb.data(), (int) f.size());
        sink = sink + layers[2].pixelValues[500];
        ++frame;
    };

    std::vector<double> logInput (4097 + 4 * 1024);
    for (size_t i = 0; i < logInput.size(); ++i)
        logInput[i] = 1.0 + (double) i;
    const auto reference = [&]
    {
        double s = 0.0;
        for (double v : logInput)
            s += std::log (v);
        sink = sink + s;
    };

    const double frameSeconds = secondsPerCall (tick);
    const double referenceSeconds = secondsPerCall (reference);
    const double budget = 0.3e-3;

    std::printf ("display frame curve work (96 kHz spectrum, 1/3 oct, filter curve, 3 layers x 1024 columns)\n");
    std::printf ("  per frame:            %.4f ms\n", frameSeconds * 1e3);
    std::printf ("  ratio to 0.3 ms:      %.3f (target below 1)\n", frameSeconds / budget);
    std::printf ("  ratio to log pass:    %.2f (one std::log over %zu values: %.4f ms)\n",
                 frameSeconds / referenceSeconds, logInput.size(), referenceSeconds * 1e3);
    std::printf ("  100 frames a second:  %.2f %% of a core\n", frameSeconds * 100.0 * 100.0);
    return 0;
}
