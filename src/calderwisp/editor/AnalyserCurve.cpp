/*
 * Turns raw spectrum replies into a smoothed decibel curve for display. rebuild lays out the
 * logarithmic bins and sizes the buffers, so it has to run before spectra are taken or smoothed.
 * takeSpectrum converts a reply to power and averages it into the bins. smoothForDisplay, meant to
 * run once per display tick, moves the shown levels towards the latest spectrum with separate
 * rates for rise and fall, then smooths across frequency and adds the weighting. The two sides
 * meet in spectrumDb and in the tick counter, from which the rise is matched to how often spectra
 * arrive.
 */
#include "calderwisp/editor/AnalyserCurve.h"

#include "calderwisp/editor/DisplayCurves.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double K = 8.685889638065035;   // 20 / ln 10: ln of an amplitude ratio to dB
    constexpr double k3 = 4.328085122666891;  // 3 dB per octave per unit of ln f
    constexpr double ln2 = 0.6931471805599453;
    constexpr double twoPi = 6.283185307179586;
    constexpr double powerFloor = 1e-21;      // -210 dB
    constexpr double accumulatorFloor = 1e-19;

    double powerToDb (double p) noexcept
    {
        // ln x 10 / ln 10, written as half the amplitude factor; NaN lands on the floor too.
        return p >= powerFloor ? std::log (p) * K * 0.5 : AnalyserCurve::floorDb;
    }

    double dbToPower (double v) noexcept
    {
        // The floor becomes exactly zero power, so silent bins add nothing to an average, and
        // powerToDb takes zero back to the floor. A level of -60 dB becomes 0.000001.
        return v <= AnalyserCurve::floorDb ? 0.0 : std::pow (10.0, v / 10.0);
    }

    double sq (double v) noexcept { return v * v; }

    //==============================================================================
    double aWeightingDb (double f)
    {
        const double f2 = f * f;
        // The constant added below comes to 2.00 dB and brings the curve to 0 dB at 1 kHz. The
        // frequency must be above zero, or the logarithm has no finite result.
        const double r = sq (12194.0) * f2 * f2
                       / ((f2 + sq (20.6)) * std::sqrt ((f2 + sq (107.7)) * (f2 + sq (737.9))) * (f2 + sq (12194.0)));
        return K * std::log (r) + K * 0.2302422153213808;
    }

    double bWeightingDb (double f)
    {
        const double f2 = f * f;
        const double r = sq (12194.0) * f2 * f
                       / ((f2 + sq (20.6)) * std::sqrt (f2 + sq (158.5)) * (f2 + sq (12194.0)));
        return K * std::log (r) + K * 0.019532930730978483;
    }

    double dWeightingDb (double f)
    {
        const double f2 = f * f;
        const double h = (sq (1037918.48 - f2) + 1080768.16 * f2) / (sq (9837328.0 - f2) + 11723776.0 * f2);
        const double r = f / 6.8966888496476e-5 * std::sqrt (h / ((f2 + 79919.29) * (f2 + 1345600.0)));
        return K * std::log (r);
    }

    double itu468Db (double f)
    {
        const double f2 = f * f, f3 = f2 * f, f4 = f2 * f2, f5 = f4 * f, f6 = f3 * f3;
        const double h1 = -4.737338981378384e-24 * f6 + 2.043828333606125e-15 * f4 - 1.363894795463638e-7 * f2 + 1.0;
        const double h2 = 1.306612257412824e-19 * f5 - 2.118150887518656e-11 * f3 + 5.559488023498642e-4 * f;
        const double r = 1.246332637532143e-4 * f / std::sqrt (h1 * h1 + h2 * h2);
        return 18.2 + K * std::log (r);
    }

    /** One analog second-order section (b2, b1, b0, a2, a1, a0) at s = j w. */
    std::complex<double> analogSection (const double* c, double w)
    {
        // At s = j w the square of s is -w2, so the second-order and constant coefficients form
        // the real part and the first-order one the imaginary part.
        const double w2 = w * w;
        return std::complex<double> (c[2] - w2 * c[0], w * c[1]) / std::complex<double> (c[5] - w2 * c[3], w * c[4]);
    }

    double highPassShelfDb (double f)
    {
        // A is 10 to the power 0.1, about 1.259. The shelf's gain is A / A = 1 at low frequencies
        // and A x A = 1.585 at high ones, a lift of 4 dB, while the high-pass falls to zero at the
        // bottom and reaches 1 at the top.
        const double A = std::sqrt (std::exp (4.0 * std::log (10.0) / 20.0));
        const double w0 = 9449.433619737723;
        const double w0sq = 89291795.73382957;
        const double q = 0.7071067811865476;
        const double sqrtA = std::sqrt (A);
        const double highPass[6] = { 1.7512833316301753e-05, 0.0, 0.0, 1.7512833316301753e-05, 0.00836966745248621, 1.0 };
        const double shelf[6] = { A * A / w0sq, A * sqrtA / (q * w0), A, 1.0 / w0sq, sqrtA / (q * w0), A };

        const double w = twoPi * f;
        const auto h = analogSection (highPass, w) * analogSection (shelf, w);
        return 0.5 * K * std::log (std::norm (h));
    }

    /** RIAA recording curve; `integrate` adds a 1/(j w) factor. Normalised to 0 dB at 1 kHz. */
    double riaaDb (double f, bool integrate)
    {
        const double tau2 = 318e-6;
        // The expanded product of the 3180 and 75 microsecond time constants: their sum is
        // 0.003255 and their product 2.385e-7.
        const auto denominator = [] (double w) { return std::complex<double> (1.0 - 2.385e-7 * w * w, 0.003255 * w); };
        const auto numerator = [integrate, tau2] (double w)
        {
            const std::complex<double> n (1.0, tau2 * w);
            return integrate ? n * std::complex<double> (0.0, w) : n;
        };

        // The reference gain is computed with the same two functions as the curve itself, so the 0
        // dB point holds with and without the extra integration factor.
        const double w1 = twoPi * 1000.0;
        const auto r1 = denominator (w1) / numerator (w1);
        const double c = 1.0 / std::hypot (r1.real(), r1.imag());

        const double w = twoPi * f;
        const auto h = c * denominator (w) / numerator (w);
        const double h2 = std::norm (h);
        return h2 < powerFloor ? AnalyserCurve::floorDb : 0.5 * K * std::log (h2);
    }

    double piecewiseTiltDb (double f)
    {
        const double x = std::log (f);
        // The slope is 3 dB per octave from 63 to 2000 Hz, 6 up to 10000 Hz and 9 above, and the
        // last correction makes the curve flat below 63 Hz. At 4000 Hz the first term gives 6 dB
        // and the second adds 3, so the result is 9 dB.
        double g = k3 * (x - std::log (1000.0));

        if (x > std::log (2000.0))   g += k3 * (x - std::log (2000.0));
        if (x > std::log (10000.0))  g += k3 * (x - std::log (10000.0));
        if (x < std::log (63.0))     g -= k3 * (x - std::log (63.0));

        return g;
    }

    double bandTiltDb (double f)
    {
        static const double freqs[26] = { 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000,
                                          1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500 };
        static const double bands[26] = { -8, -6, -3, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, -1, -2, -3, -5, -8, -11, -14, -18 };
        int k = 0;

        // Finds the last table point at or below f but stops at index 24, so that k + 1 stays
        // inside the table. Frequencies outside the table continue the line of the nearest pair.
        // At 10000 Hz k is 24 and b is -14, which gives 9.97 + 14, about 24 dB.
        for (int i = 0; i < 25; ++i)
            if (freqs[i] <= f)
                k = i;

        const double x = std::log (f), x0 = std::log (freqs[k]), x1 = std::log (freqs[k + 1]);
        const double b = bands[k] + (bands[k + 1] - bands[k]) * (x - x0) / (x1 - x0);
        return k3 * (std::log (f) - std::log (1000.0)) - b;
    }

    double hermite (double t, double h, double y0, double delta, double s0, double s1)
    {
        // A cubic that starts at y0 with slope s0 and reaches y0 + delta with slope s1 at t = h.
        // Neighbouring pieces that share a slope therefore join without a kink.
        return y0 + s0 * t + (3.0 * delta / (h * h) - (2.0 * s0 + s1) / h) * t * t
                   + ((s0 + s1) / (h * h) - 2.0 * delta / (h * h * h)) * t * t * t;
    }

    double equalLoudnessDb (double f)
    {
        static const double F[29] = { 20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500,
                                      630, 800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000,
                                      10000, 12500 };
        static const double T[29] = { -38.99, -34.23, -29.65, -25.34, -21.72, -18.36, -15.17, -12.48, -10.09,
                                      -7.817, -5.918, -4.309, -2.895, -1.68, -0.8651, -0.1753, 0.3292, -0.01381,
                                      -2.485, -3.743, -0.5885, 2.114, 2.923, 1.686, -1.62, -6.81, -11.41,
                                      -11.74, -5.408 };
        // Slopes are taken across both neighbours in ln f; the first point has no left neighbour
        // and uses a fixed slope. The 12500 Hz entry is read only for the slope at 10000 Hz,
        // because interpolation in the table ends there.
        const auto slope = [] (int k)
        {
            if (k == 0)
                return 21.331559760368883;
            return (T[k + 1] - T[k - 1]) / (std::log (F[k + 1]) - std::log (F[k - 1]));
        };

        if (f < 20.0)
            return T[0] + slope (0) * (std::log (f) - std::log (20.0));

        if (f < 10000.0)
        {
            int k = 0;
            while (k < 26 && ! (F[k] <= f && f <= F[k + 1]))
                ++k;

            const double h = std::log (F[k + 1]) - std::log (F[k]);
            return hermite (std::log (f) - std::log (F[k]), h, T[k], T[k + 1] - T[k], slope (k), slope (k + 1));
        }

        if (f < 20000.0)
        {
            // From 10 to 20 kHz a cubic leads from the table's -11.74 dB to the C curve and meets
            // both its value and its slope, so the change to the plain C curve above has no step.
            // The slope is measured over a step of 1e-6 in ln f. The literal -11.74 must match the
            // table's 10000 Hz entry.
            const double c20 = AnalyserCurve::cWeightingDb (20000.0);
            const double d = (AnalyserCurve::cWeightingDb (20000.02000000997) - c20) / 1e-6;
            return hermite (std::log (f) - std::log (10000.0), 0.6931471805599436, -11.74, c20 + 11.74, slope (27), d);
        }

        return AnalyserCurve::cWeightingDb (f);
    }
}

//==============================================================================
FirstOrderCoefficients FirstOrderCoefficients::lowPass (double fc) noexcept
{
    // Written as a negated comparison so that NaN is caught too. Values outside the open range
    // from 0 to 0.5 give the default coefficients.
    if (! (fc > 0.0) || fc >= 0.5)
        return {};

    // Here fc is a fraction of the update rate. At 0.25 the tangent is 1, so both input weights
    // are 0.5 and the feedback is 0, the mean of two successive inputs. For each valid fc the
    // input weights add up to 1 - a, so a steady level passes unchanged.
    const double c = 1.0 / std::tan (juce::MathConstants<double>::pi * fc);
    const double b = 1.0 / (1.0 + c);
    return { b, b, (c - 1.0) / (c + 1.0) };
}

void FilterSection::restOn (double v) noexcept
{
    x1 = v;
    // The output that a constant input v settles on, found by solving y = (b0 + b1) v + a y. The
    // coefficients must be set beforehand, and a must not be 1.
    y1 = (b0 + b1) * v / (1.0 - a);
}

//==============================================================================
AnalyserCurve::AnalyserCurve() = default;
AnalyserCurve::~AnalyserCurve() = default;

double AnalyserCurve::cWeightingDb (double f)
{
    const double f2 = f * f;
    const double r = sq (12194.0) * f2 / ((f2 + sq (20.6)) * (f2 + sq (12194.0)));
    return K * std::log (r) + 0.06190428199231296;
}

double AnalyserCurve::weightingGainDb (int type, double f, double tilt, double reference)
{
    switch (type)
    {
        // The tilt is in dB per octave: 3 with a reference of 1000 Hz gives 9 dB at 8000 Hz. The
        // other types ignore both arguments.
        case 0:  return (std::log (f) - std::log (reference)) * tilt / ln2;
        case 1:  return highPassShelfDb (f);
        case 2:  return equalLoudnessDb (f);
        case 3:  return riaaDb (f, false);
        case 4:  return riaaDb (f, true);
        case 5:  return piecewiseTiltDb (f);
        case 6:  return bandTiltDb (f);
        case 7:  return aWeightingDb (f);
        case 8:  return bWeightingDb (f);
        case 9:  return cWeightingDb (f);
        case 10: return dWeightingDb (f);
        case 11: return itu468Db (f);
        default: return 0.0;
    }
}

// The gains are worked out here once so that a display tick only has to add them. They need
// recomputing whenever the bins, the weighting type, the tilt or the reference change.
void AnalyserCurve::updateWeighting()
{
    weightingDb.resize (binFrequencies.size());

    for (size_t i = 0; i < binFrequencies.size(); ++i)
        weightingDb[i] = weightingGainDb (weightingType, binFrequencies[i], tiltDb, referenceFrequency);
}

void AnalyserCurve::resampleToBins (const std::vector<double>& x, const std::vector<double>& y, bool average)
{
    const size_t n = std::min (x.size(), y.size());
    const size_t numBins = std::min (binFrequencies.size(), binEdges.size());

    // A line needs two points. With fewer, resampled keeps its previous values and takeSpectrum
    // converts those again.
    if (n < 2)
        return;

    resampled.resize (binFrequencies.size());

    // When the first and last frequencies agree exactly, the input is taken to lie on the display
    // bins already and is copied point for point.
    if (binFrequencies.size() >= n && x[0] == binFrequencies[0] && x[n - 1] == binFrequencies[n - 1])
    {
        std::copy (y.begin(), y.begin() + (std::ptrdiff_t) n, resampled.begin());
        std::fill (resampled.begin() + (std::ptrdiff_t) n, resampled.end(), 0.0);
        return;
    }

    // The straight line through points k and k + 1 (extended beyond them).
    const auto line = [&x, &y] (size_t k, double X)
    {
        const double dx = x[k + 1] - x[k];
        return dx != 0.0 ? y[k] + (y[k + 1] - y[k]) * (X - x[k]) / dx : y[k];
    };

    // Carries the position over from bin to bin, so the input is walked through only once. This
    // relies on both the input frequencies and the bin edges ascending.
    size_t p = 0;

    for (size_t i = 0; i < numBins; ++i)
    {
        const double lo = binEdges[i].first, hi = binEdges[i].second;

        // The bin ends before the data begins, so it gets zero power.
        if (hi <= x[p])
        {
            resampled[i] = 0.0;
            continue;
        }

        // Afterwards the points j + 1 to k are those inside the bin; k equal to j means there are
        // none. Beyond the last input point both indices sit at n - 1 and the bin gets 0.
        size_t j = p;
        while (j < n - 1 && ! (x[j + 1] >= lo))
            ++j;

        size_t k = j;
        while (k < n - 1 && ! (x[k + 1] > hi))
            ++k;

        p = k;
        double value = 0.0;

        if (average)
        {
            if (k > j)
            {
                // Area under the line by trapezoids: the part from lo to the first point, the
                // whole segments, then the part up to hi. With points at 0, 1, 2, 3 of heights 0,
                // 2, 4, 6 and a bin from 0.5 to 2.5, the parts are 0.75, 3 and 2.25, so the
                // average is 6 / 2 = 3.
                double area = 0.5 * (line (j, lo) + y[j + 1]) * (x[j + 1] - lo);

                for (size_t m = j + 1; m < k; ++m)
                    area += 0.5 * (y[m] + y[m + 1]) * (x[m + 1] - x[m]);

                // If the data ends inside the bin there is no last part, yet the division is by
                // the full width, so the missing stretch counts as zero.
                if (k + 1 < n)
                    area += 0.5 * (y[k] + line (k, hi)) * (hi - x[k]);

                value = area / (hi - lo);
            }
            else if (k + 1 < n)
            {
                // No point falls inside the bin, so it is crossed by one straight line, whose
                // average is the mean of its two ends.
                value = 0.5 * (line (k, lo) + line (k, hi));
            }
        }
        else
        {
            if (k > j)
            {
                // Takes the highest point in the bin, so a narrow peak keeps its height where
                // averaging would flatten it.
                for (size_t m = j + 1; m <= k; ++m)
                    value = std::max (value, y[m]);
            }
            else if (k + 1 < n)
            {
                value = line (k, binFrequencies[i]);
            }
        }

        resampled[i] = value;
    }
}

//==============================================================================
int AnalyserCurve::smoothingTypeForChoice (int choice) noexcept
{
    // Translates the choices Raw, 1/12 and 1/3 octave into the types of smoothingWidth; choice 1
    // becomes type 4, a width of ln 2 / 12.
    switch (choice)
    {
        case 1:  return 4;
        case 2:  return 2;
        default: return 0;
    }
}

double AnalyserCurve::smoothingWidth (int type) noexcept
{
    // Widths are measured in ln f, like binLogWidths, so one octave is ln 2.
    switch (type)
    {
        case 1:  return ln2;
        case 2:  return ln2 / 3.0;
        case 3:  return ln2 / 6.0;
        case 4:  return ln2 / 12.0;
        default: return 0.0;
    }
}

void AnalyserCurve::rebuild (double sampleRate, double frameRate, int smoothingChoice)
{
    const int n = numDisplayBins;
    const double top = (double) DisplayCurves::upperFrequency (sampleRate);
    const double logLow = 8.987196820661973; // ln 8000
    // Steps are equal in ln f and both end frequencies fall on a bin. The division needs more than
    // one bin.
    const double logStep = (std::log (top) - logLow) / (double) (n - 1);

    binFrequencies.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
        binFrequencies[(size_t) i] = std::exp (logLow + (double) i * logStep);

    binEdges.resize ((size_t) n);
    binLogWidths.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const double f = binFrequencies[(size_t) i];
        // The end bins lack an outer neighbour, so one is mirrored by ratio: with 8080 Hz above
        // it, 8000 Hz gets an assumed neighbour near 7921 Hz. The edges are geometric means, so
        // each bin begins where the one before it ends, and the stored width equals the logarithm
        // of the upper edge over the lower.
        const double below = i > 0 ? binFrequencies[(size_t) i - 1] : f * f / binFrequencies[1];
        const double above = i < n - 1 ? binFrequencies[(size_t) i + 1] : f * f / binFrequencies[(size_t) n - 2];

        binEdges[(size_t) i] = { std::sqrt (below * f), std::sqrt (f * above) };
        binLogWidths[(size_t) i] = 0.5 * std::log (above / below);
    }

    resampled.assign ((size_t) n, 0.0);
    weightingDb.assign ((size_t) n, 0.0);
    spectrumDb.assign ((size_t) n, floorDb);

    // A zero, negative, infinite or NaN rate is replaced before it is divided by.
    if (! (frameRate > 0.0) || ! std::isfinite (frameRate))
        frameRate = 100.0;

    releaseCoefficients = FirstOrderCoefficients::lowPass (0.24485375860291592 / frameRate);
    binSmoothers.resize ((size_t) n);

    for (auto& s : binSmoothers)
    {
        // The coefficients go in first because restOn calculates with them. Resting on the floor
        // makes a rebuilt curve rise from silence.
        s.setCoefficients (releaseCoefficients);
        s.restOn (floorDb);
    }

    updateWeighting();
    smoothingType = smoothingTypeForChoice (smoothingChoice);

    // Room for every later tick, so the tick itself does not allocate.
    powers.reserve ((size_t) n);
    passOutput.reserve ((size_t) n);
    window.reserve ((size_t) n);
}

bool AnalyserCurve::takeSpectrum (const juce::var& reply)
{
    const auto* array = reply.getArray();

    if (array == nullptr)
        return false;

    replyValues.resize ((size_t) array->size());

    for (int i = 0; i < array->size(); ++i)
    {
        // A void or non-numeric element reads as 0.
        replyValues[(size_t) i] = static_cast<double> (array->getReference (i));
    }

    takeSpectrum (replyValues.data(), replyValues.size());
    return true;
}

void AnalyserCurve::takeSpectrum (const double* reply, size_t length)
{
    // A reply holds m frequencies followed by four values for each. A length of 12 gives m = 2 and
    // leaves the last two values unused; fewer than five values give no bins at all.
    const size_t m = length / 5;
    size_t count = m;

    // A zero in the last frequency slot drops that entry. The groups of four still begin at m and
    // not at count, because the slot itself remains in the reply.
    if (length >= 5 && reply[m - 1] == 0.0)
        --count;

    rawFrequencies.assign (reply, reply + count);
    rawPowers.resize (count);

    for (size_t k = 0; k < count; ++k)
    {
        const double* bin = reply + m + 4 * k;
        // The larger of two squared magnitudes: the values 3, 4, 0, 2 give 25 and 4, so the power
        // is 25, about 14 dB.
        const double p = std::max (bin[0] * bin[0] + bin[1] * bin[1], bin[2] * bin[2] + bin[3] * bin[3]);
        // A non-finite sample (NaN audio) would otherwise stick in the smoothers for good.
        rawPowers[k] = std::isfinite (p) ? p : 0.0;
    }

    // The averaging is done on power and the conversion to decibels follows, because a mean of
    // decibel values would understate peaks.
    resampleToBins (rawFrequencies, rawPowers, true);

    spectrumDb.resize (resampled.size(), floorDb);

    for (size_t i = 0; i < resampled.size(); ++i)
        spectrumDb[i] = powerToDb (resampled[i]);

    noteSpectrumArrival();
}

void AnalyserCurve::noteSpectrumArrival()
{
    // A second spectrum within the same tick adds no interval, so zeros never enter the average.
    // The cap of 100 ticks limits how far one long pause can slow the rise.
    if (tickCounter > lastSpectrumTick)
    {
        const double d = (double) std::min<std::uint64_t> (tickCounter - lastSpectrumTick, 100);
        intervalSumCurrent += d;
        // The two sums together cover the last ten intervals: the new one joins the current sum as
        // the one it overwrites leaves the previous sum. After every ten the freshly added sum
        // takes over, so rounding errors from the subtractions do not build up.
        intervalSumPrevious -= spectrumIntervals[intervalWriteIndex];
        spectrumIntervals[intervalWriteIndex] = d;
        intervalWriteIndex = (intervalWriteIndex + 1) % 10;

        if (++intervalFillCount == 10)
        {
            intervalFillCount = 0;
            intervalSumPrevious = intervalSumCurrent;
            intervalSumCurrent = 0.0;
        }

        const double averageInterval = (intervalSumCurrent + intervalSumPrevious) * 0.1;
        // The rarer the spectra, the slower the rise, so the curve glides between them. An average
        // of 4 ticks gives about 0.183. Averages up to about 1.46 give 0.5 or more, for which
        // lowPass returns its default coefficients.
        const double fc = averageInterval < 1.0 ? 0.732936 : 0.732936 / std::min (100.0, averageInterval);
        attackCoefficients = FirstOrderCoefficients::lowPass (fc);
    }

    lastSpectrumTick = tickCounter;
}

// A running mean, weighted by bin width, over the most recent bins that fit into the given width.
// With bins 0.01 wide and a width of ln 2 / 12, about 0.058, the sixth bin pushes the oldest out
// and five remain. The input and output must be different vectors, because bins leaving the window
// are read from the input after their output has been written.
void AnalyserCurve::smoothPass (const std::vector<double>& in, std::vector<double>& out, double width, bool forward)
{
    const size_t n = in.size();
    out.resize (n);
    window.clear();

    size_t oldest = 0;
    double weightSum = 0.0, accumulator = 0.0;

    for (size_t step = 0; step < n; ++step)
    {
        const size_t i = forward ? step : n - 1 - step;
        const double w = binLogWidths[i];

        // A bin at least as wide as the smoothing width passes through unchanged and stays out of
        // the window.
        if (w >= width)
        {
            out[i] = in[i];
            continue;
        }

        window.push_back ((int) i);
        weightSum += w;
        accumulator += w * in[i];

        while (oldest < window.size() && weightSum > width)
        {
            const auto k = (size_t) window[oldest++];
            weightSum -= binLogWidths[k];
            accumulator -= binLogWidths[k] * in[k];

            // Repeated subtraction can leave a tiny or negative remainder once loud bins have
            // gone; setting it to zero keeps that out of the quiet bins that follow.
            if (accumulator <= accumulatorFloor)
                accumulator = 0.0;
        }

        out[i] = weightSum > 0.0 ? accumulator / weightSum : in[i];
    }
}

void AnalyserCurve::smoothForDisplay (std::vector<double>& out)
{
    const size_t n = std::min (binSmoothers.size(), spectrumDb.size());
    out.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        auto& s = binSmoothers[i];
        const double x = spectrumDb[i];

        // A rising level uses the attack coefficients for this one step. Otherwise the section
        // runs on the release coefficients that rebuild stored in it.
        if (x > s.y1)
            s.process (x, attackCoefficients.b0, attackCoefficients.b1, attackCoefficients.a);
        else
            s.process (x);

        out[i] = s.y1;
    }

    // This count is the clock noteSpectrumArrival measures with, so it advances on each call
    // whether or not a new spectrum has come in.
    ++tickCounter;

    if (smoothingType != 0 && binLogWidths.size() >= n)
    {
        const double width = smoothingWidth (smoothingType);

        powers.resize (n);
        for (size_t i = 0; i < n; ++i)
            powers[i] = dbToPower (out[i]);

        // Each pass trails behind in its own direction, so the backward pass undoes the shift of
        // the forward one and peaks stay at their frequency.
        smoothPass (powers, passOutput, width, true);
        smoothPass (passOutput, powers, width, false);

        for (size_t i = 0; i < n; ++i)
            out[i] = powerToDb (powers[i]);
    }

    // Added last, and bins on the floor are left there, so silence does not take on the shape of
    // the weighting curve.
    if (weightingEnabled && weightingDb.size() >= n)
        for (size_t i = 0; i < n; ++i)
            out[i] = out[i] <= floorDb ? floorDb : out[i] + weightingDb[i];
}
