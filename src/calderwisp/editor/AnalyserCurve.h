#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

/** Coefficients of a first-order section y = b0 x + b1 x1 + a y1. */
struct FirstOrderCoefficients
{
    double b0 = 1.0, b1 = 0.0, a = 0.0;

    /** A bilinear first-order low-pass for a cut-off in cycles per step; at 0.5 or more (or a
        cut-off that is not a positive number) the section passes its input through. */
    static FirstOrderCoefficients lowPass (double normalisedCutoff) noexcept;
};

/** A first-order smoother with its state. */
struct FilterSection
{
    double b0 = 1.0, b1 = 0.0, a = 0.0, x1 = 0.0, y1 = 0.0;

    void setCoefficients (const FirstOrderCoefficients& c) noexcept { b0 = c.b0; b1 = c.b1; a = c.a; }
    /** Settles the state on a constant input. */
    void restOn (double v) noexcept;
    /** One step with the section's own coefficients. */
    double process (double x) noexcept { return process (x, b0, b1, a); }
    /** One step with other coefficients (the state is the section's). */
    double process (double x, double cb0, double cb1, double ca) noexcept
    {
        const double y = cb0 * x + cb1 * x1 + ca * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

/** The display-side model of an analyser spectrum: logarithmically spaced display bins, the
    mapping of a spectrum on its own frequency grid onto them, a weighting curve per bin, and the
    per-tick display processing (ballistics in dB with a rise that follows the rate at which
    spectra arrive, fractional-octave smoothing, the weighting tilt). Message thread only. */
class AnalyserCurve
{
public:
    static constexpr int numDisplayBins = 1024;
    static constexpr double floorDb = -210.0;

    AnalyserCurve();
    ~AnalyserCurve();

    //==============================================================================
    // Weighting

    /** Fills weightingDb (resized to the bin count) from weightingType, tiltDb,
        referenceFrequency and binFrequencies. */
    void updateWeighting();

    /** The gain in dB of weighting curve `type` at frequency f. Type 0 is a tilt of tiltDb per
        octave through 0 dB at referenceFrequency; 1 a high-pass with a +4 dB high shelf; 2 the
        inverted 80-phon equal-loudness contour; 3 and 4 the RIAA recording curve (4 with an extra
        integrator); 5 a piecewise tilt; 6 a tilt less a band table; 7 A; 8 B; 9 C; 10 D;
        11 ITU-R 468. Any other type gives 0. */
    static double weightingGainDb (int type, double f, double tiltDb, double referenceFrequency);

    /** The C-weighting gain in dB, exactly 0 at 1000 Hz. */
    static double cWeightingDb (double f);

    /** Writes `resampled` (one value per bin) from the points (x[k], y[k]), x ascending: the
        straight line through neighbouring points averaged over each bin's interval, or the
        largest point inside the bin. Fewer than two points write nothing. */
    void resampleToBins (const std::vector<double>& x, const std::vector<double>& y, bool average);

    //==============================================================================
    // Display processing

    /** The smoothing type (0 none, 1 octave, 2 third, 3 sixth, 4 twelfth) for a choice of the
        smoothing parameter (0 raw, 1 twelfth, 2 third). */
    static int smoothingTypeForChoice (int choice) noexcept;
    /** The total window width in natural-log frequency of a smoothing type. */
    static double smoothingWidth (int type) noexcept;

    /** A new bin grid from 8000 Hz to the display's upper frequency for the sample rate, the
        spectrum and smoothers reset to the floor, the release set for a 0.65 s time constant at
        the frame rate. The rate estimate carries on. */
    void rebuild (double sampleRate, double frameRate, int smoothingChoice);

    /** Takes in an analyser reply (the raw bin frequencies, then re/im of two channels per bin):
        the larger channel power per raw bin, averaged onto the display bins, in dB. Anything but
        an array is ignored (false). */
    bool takeSpectrum (const juce::var& reply);
    /** The same from plain doubles. */
    void takeSpectrum (const double* reply, size_t length);

    /** One display step: the ballistics, then octave smoothing and, when weighting is enabled,
        the weighting. Writes one value per bin to out and counts the tick. */
    void smoothForDisplay (std::vector<double>& out);

    //==============================================================================
    std::vector<double> binFrequencies;
    std::vector<std::pair<double, double>> binEdges;
    std::vector<double> binLogWidths;
    std::vector<double> resampled;
    std::vector<double> spectrumDb;
    std::vector<FilterSection> binSmoothers;
    FirstOrderCoefficients releaseCoefficients;
    FirstOrderCoefficients attackCoefficients;
    int smoothingType = 0;

    std::uint64_t tickCounter = 0, lastSpectrumTick = 0;
    double spectrumIntervals[10] = { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };
    int intervalWriteIndex = 0;
    double intervalSumCurrent = 0.0, intervalSumPrevious = 10.0;
    int intervalFillCount = 0;

    bool weightingEnabled = false;
    int weightingType = 0;
    double tiltDb = 0.0;
    double referenceFrequency = 1000.0;
    std::vector<double> weightingDb;

private:
    void noteSpectrumArrival();
    void smoothPass (const std::vector<double>& in, std::vector<double>& out, double width, bool forward);

    // Workspace kept between ticks so the tick does not allocate.
    std::vector<double> replyValues, rawFrequencies, rawPowers, powers, passOutput;
    std::vector<int> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyserCurve)
};
