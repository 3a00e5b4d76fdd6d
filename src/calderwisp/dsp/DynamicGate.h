#pragma once

#include "kestrune/dsp/SampleLanes.h"

#include <cmath>

/** A second-order smoother y = b0 x + b1 x1 + b2 x2 + c1 y1 + c2 y2; a0 is always 1 and kept only
    for completeness of the coefficient set. Identity until made for a rate. */
struct SecondOrderSmoother
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, c1 = 0.0, c2 = 0.0;

    /** Two coincident real poles at the corner (bilinear transform): no overshoot. */
    static SecondOrderSmoother criticallyDamped (double corner, double rate) noexcept
    {
        SecondOrderSmoother s;
        const double f = corner / rate;

        if (f < 0.5)
        {
            const double r = 1.0 / std::tan (3.141592653589793 * f);
            const double v = r * r + 2.0 * r + 1.0;
            s.b0 = 1.0 / v;
            s.b1 = 2.0 / v;
            s.b2 = 1.0 / v;
            s.c1 = -2.0 * (1.0 - r * r) / v;
            s.c2 = -(r * r - 2.0 * r + 1.0) / v;
        }

        return s;
    }
};

/** A first-order smoother y = b0 x + b1 x1 + c1 y1. Identity until made for a rate. */
struct FirstOrderSmoother
{
    double b0 = 1.0, b1 = 0.0, c1 = 0.0;

    static FirstOrderSmoother lowPass (double corner, double rate) noexcept
    {
        FirstOrderSmoother s;
        const double f = corner / rate;

        if (f < 0.5)
        {
            const double r = 1.0 / std::tan (3.141592653589793 * f);
            s.b0 = 1.0 / (r + 1.0);
            s.b1 = s.b0;
            s.c1 = (r - 1.0) / (r + 1.0);
        }

        return s;
    }
};

/** The dynamic gate: lets the filtered signal through only while the band the filter removes
    carries energy, and the delayed dry signal otherwise. The detector smooths the power of
    (filtered - dry) over about 50 ms; the gain rises within 10 ms and falls within 50 ms. */
template <typename T>
class DynamicGate
{
public:
    static constexpr int maximumChunk = 32;

    /** Corners of the smoothers: 10/pi Hz is a 50 ms time constant, 50/pi Hz 10 ms. */
    static constexpr double detectorCorner = 10.0 / 3.141592653589793;
    static constexpr double riseCorner = 50.0 / 3.141592653589793;
    static constexpr double fallCorner = 10.0 / 3.141592653589793;

    void prepare (double rate) noexcept
    {
        detector = SecondOrderSmoother::criticallyDamped (detectorCorner, rate);
        rise = FirstOrderSmoother::lowPass (riseCorner, rate);
        fall = FirstOrderSmoother::lowPass (fallCorner, rate);
    }

    /** Closes the gate: the detector forgets the removed band and the gain restarts at 0. */
    void reset() noexcept
    {
        x1 = x2 = y1 = y2 = T();
        gainX1 = gainY1 = 0.0;
    }

    /** Target gain for a smoothed removed-band power: 1 at -80 dB and above, 0 at -90 dB and
        below, a seventh-order smoothstep between. NaN counts as silence. */
    static double targetGain (double power) noexcept
    {
        // The two thresholds in the power domain spare the logarithm for nearly every sample.
        if (power >= 1.0e-8)
            return 1.0;

        if (! (power > 1.0e-9))
            return 0.0;

        const double level = 10.0 * std::log10 (power);
        const double t = (level + 90.0) / 10.0;

        if (t <= 0.0)
            return 0.0;

        if (t >= 1.0)
            return 1.0;

        return t * t * t * t * (35.0 - 84.0 * t + 70.0 * t * t - 20.0 * t * t * t);
    }

    /** Mixes filtered (in place) towards dry by the gate gain, n <= maximumChunk samples. */
    void process (T* filtered, const T* dry, int n) noexcept
    {
        // The removed band's power: (filtered - dry)^2, element-wise over the chunk in one pass.
        for (int i = 0; i < n; ++i)
        {
            const T e = filtered[i] - dry[i];
            power[i] = e * e;
        }

        // The recursions' state stays in registers for the chunk: through the members every
        // sample would wait for its predecessor's stores. The arithmetic is the same.
        const SecondOrderSmoother d = detector;
        const FirstOrderSmoother up = rise, down = fall;
        T sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
        double gx1 = gainX1, gy1 = gainY1;

        for (int i = 0; i < n; ++i)
        {
            const T p = power[i];
            const T y = d.b0 * p + d.b1 * sx1 + d.b2 * sx2 + d.c1 * sy1 + d.c2 * sy2;
            sx2 = sx1;
            sx1 = p;
            sy2 = sy1;
            sy1 = y;

            // A NaN level counts as silence (targetGain), so it closes the gate for this chunk only.
            const double g = targetGain (SampleLanes::largest (y));
            const auto& smoother = gy1 < g ? up : down;
            const double gain = smoother.b0 * g + smoother.b1 * gx1 + smoother.c1 * gy1;
            gx1 = g;
            gy1 = gain;

            gains[i] = gain;
        }

        for (int i = 0; i < n; ++i)
            filtered[i] = gains[i] * filtered[i] + (1.0 - gains[i]) * dry[i];

        x1 = sx1;
        x2 = sx2;
        y1 = sy1;
        y2 = sy2;
        gainX1 = gx1;
        gainY1 = gy1;

        // A non-finite value would otherwise circulate in the detector's recursion for good.
        if (! (SampleLanes::isFinite (x1) && SampleLanes::isFinite (x2) && SampleLanes::isFinite (y1) && SampleLanes::isFinite (y2)))
            x1 = x2 = y1 = y2 = T();

        if (! std::isfinite (gainY1))
            gainX1 = gainY1 = 0.0;
    }

    double getGain() const noexcept                              { return gainY1; }
    const SecondOrderSmoother& getDetectorCoefficients() const   { return detector; }
    const FirstOrderSmoother& getRiseCoefficients() const        { return rise; }
    const FirstOrderSmoother& getFallCoefficients() const        { return fall; }

private:
    SecondOrderSmoother detector;
    FirstOrderSmoother rise, fall;
    T x1 {}, x2 {}, y1 {}, y2 {};
    double gainX1 = 0.0, gainY1 = 0.0;

    // Chunk scratch, kept here so no chunk pays for clearing it.
    T power[maximumChunk];
    double gains[maximumChunk];
};
