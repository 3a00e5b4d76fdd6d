/*
 * Turns a curve given as frequency and value pairs into one pixel height per column, and draws it
 * or hands it to a plot. setData checks and stores the points, computes spline slopes and calls
 * generatePixelValues, which samples the curve over a logarithmic frequency axis. A layer that
 * paints itself then repaints the parts that moved and posts its notification; one drawn by a plot
 * calls its listeners directly and skips painting. The previous pass's pixel values and areas are
 * kept to find what moved, and change flags force a repaint when only the mask or highlight
 * differs.
 */
#include "kestrune/plot/PlotLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr float pathTolerance = 0.0001f;
    constexpr float edgeSentinel = -200.0f;
    constexpr int reservedPathCoordinates = 9852;
    constexpr float repaintThreshold = 0.05f;

    /** A ramp value as an alpha byte. */
    juce::uint8 rampToAlpha (float r) noexcept
    {
        // The clamps keep the cast in range. The factor 255.996 lets values just below 1 reach 255
        // without overflowing: 0.999 gives 255, 0.5 gives 127.
        if (r <= 0.0f)
            return 0;
        if (r >= 1.0f)
            return 255;
        return (juce::uint8) (r * 255.996f);
    }
}

//==============================================================================
CurveSpline::CurveSpline() : x (1, 0.0), y (1, 0.0), slope (1, 0.0) {}

void CurveSpline::resize (size_t numPoints)
{
    x.resize (numPoints, 0.0);
    y.resize (numPoints, 0.0);
    slope.resize (numPoints, 0.0);
}

void CurveSpline::computeSlopes (int slopeMode)
{
    const size_t n = size();

    // Mode 6 keeps whatever slopes are stored.
    if (slopeMode == 6)
        return;

    // With zero slopes the cubic levels out at every point. A single point has no interval to take
    // a slope from.
    if (n < 2 || slopeMode == 5)
    {
        std::fill (slope.begin(), slope.end(), 0.0);
        return;
    }

    const size_t m = n - 1;
    // Slope of the straight line across interval k; neighbouring x values must differ.
    auto sec = [this] (size_t k) { return (y[k + 1] - y[k]) / (x[k + 1] - x[k]); };

    // The ends have one neighbour and take the slope towards it. With two points both get the same
    // one, no interior point is left and the curve is a straight line.
    slope[0] = sec (0);
    slope[m] = sec (m - 1);

    switch (slopeMode)
    {
        case 2:
            for (size_t i = 1; i < m; ++i)
                slope[i] = 0.5 * (sec (i - 1) + sec (i));
            break;

        case 3:
            for (size_t i = 1; i < m; ++i)
            {
                // The slope at the middle of the parabola through three points, exact for uneven
                // spacing: (-1, 1), (0, 0), (2, 4) gives a = -1, b = 2 and slope (4 - 4) / 6 = 0.
                const double a = x[i - 1] - x[i];
                const double b = x[i + 1] - x[i];
                slope[i] = (a * a * (y[i + 1] - y[i]) - b * b * (y[i - 1] - y[i])) / ((a - b) * a * b);
            }
            break;

        // Keeps the curve from overshooting its points: a slope is zero at a peak or dip, and each
        // interval's two slopes are then limited against its straight slope.
        case 4:
        {
            for (size_t i = 1; i < m; ++i)
            {
                const double left = sec (i - 1), right = sec (i);
                slope[i] = left * right < 0.0 ? 0.0 : 0.5 * (left + right);
            }

            // Limit each interval in turn; a limited slope feeds the next interval's test.
            for (size_t k = 0; k < m; ++k)
            {
                const double s = sec (k);

                // A flat interval needs both slopes at zero to stay flat, and the ratios below
                // could not be formed.
                if (s == 0.0)
                {
                    slope[k] = 0.0;
                    slope[k + 1] = 0.0;
                    continue;
                }

                const double a = slope[k] / s;
                const double b = slope[k + 1] / s;
                const double sum = a * a + b * b;

                if (sum > 9.0)
                {
                    // Pulls the pair of ratios back to a circle of radius 3: with s = 1, slopes 4
                    // and 3 give sum 25 and t = 0.6, so they become 2.4 and 1.8.
                    const double t = 3.0 / std::sqrt (sum);
                    slope[k] = t * a * s;
                    slope[k + 1] = t * b * s;
                }
            }
            break;
        }

        case 7:
            for (size_t i = 1; i < m; ++i)
            {
                const double left = y[i] - y[i - 1];
                const double right = y[i + 1] - y[i];
                // When one step is over ten times the other, the small one alone counts, which
                // keeps a jump from tilting its neighbour. With unit spacing and y of 0, 100, 101
                // the slope is 1 / 2 rather than 101 / 2.
                double numerator = y[i + 1] - y[i - 1];

                if (std::abs (left) > 10.0 * std::abs (right))
                    numerator = right;
                else if (std::abs (right) > 10.0 * std::abs (left))
                    numerator = left;

                slope[i] = numerator / (x[i + 1] - x[i - 1]);
            }
            break;

        default: // 0, 1 and anything unknown: central differences
            for (size_t i = 1; i < m; ++i)
                slope[i] = (y[i + 1] - y[i - 1]) / (x[i + 1] - x[i - 1]);
            break;
    }
}

double CurveSpline::evaluate (size_t k, double X) const noexcept
{
    // The cubic meets both points with the given slopes: t = 0 gives y[k], t = h gives y[k + 1]. X
    // is not limited, so outside the interval the same cubic goes on. At least two points are
    // needed, or size() - 2 wraps around.
    k = std::min (k, size() - 2);
    const double h = x[k + 1] - x[k];
    const double t = X - x[k];
    const double d = y[k + 1] - y[k];
    const double s0 = slope[k], s1 = slope[k + 1];
    const double t2 = t * t / (h * h);

    return y[k] + s0 * t + (3.0 * d - (2.0 * s0 + s1) * h) * t2 + (s0 + s1 - 2.0 * d / h) * t2 * t;
}

// The largest of the curve's values at both ends of the range and at the points between them, so a
// narrow peak falling between two column centres still shows. A bulge of the cubic between points
// is not searched for. The hint should be the interval holding the centre, which lets both
// searches start next to their goal.
double CurveSpline::getMaxInRange (size_t hintIndex, double centre, double halfWidth) const noexcept
{
    const size_t n = size();

    if (n < 2)
        return 0.0;

    const double lo = (double) (float) (centre - halfWidth);
    const double hi = (double) (float) (centre + halfWidth);
    const size_t hint = std::min (hintIndex, n - 1);

    size_t loInterval = 0;

    // A hint at or left of lo is taken as its interval without a search to the right. If the
    // search to the left finds nothing, lo lies before the first point and interval 0 is continued
    // to it.
    if (x[hint] <= lo)
    {
        loInterval = hint;
    }
    else
    {
        for (size_t k = hint; k-- > 0;)
        {
            if (x[k] <= lo && lo < x[k + 1])
            {
                loInterval = k;
                break;
            }
        }
    }

    size_t hiInterval = n - 1;

    if (x[hint] > hi)
    {
        hiInterval = hint;
    }
    else if (hint < n - 1)
    {
        for (size_t k = hint; k + 1 < n; ++k)
        {
            if (x[k] <= hi && hi < x[k + 1])
            {
                hiInterval = k;
                break;
            }
        }
    }

    double result = std::max (evaluate (loInterval, lo), evaluate (hiInterval, hi));

    // With lo in interval 3 and hi in interval 5 this visits the points 4 and 5.
    for (size_t k = loInterval; k < hiInterval; ++k)
        result = std::max (result, y[k + 1]);

    return result;
}

//==============================================================================
PlotLayer::PlotLayer()
{
    for (auto& p : fillPaths)
        p.preallocateSpace (reservedPathCoordinates);

    for (auto& p : strokePaths)
        p.preallocateSpace (reservedPathCoordinates);
}

PlotLayer::~PlotLayer() = default;

int PlotLayer::numColumnsFor (int width, bool isDrawnByPlot) noexcept
{
    width = std::max (0, width);
    return isDrawnByPlot ? std::min (width, maxPlotColumns) : width;
}

int PlotLayer::getNumColumns() const noexcept
{
    return numColumnsFor (getWidth(), drawnByPlot);
}

void PlotLayer::setData (const double* frequencies, const double* values, int numPoints)
{
    if (numPoints < 2 || frequencies == nullptr || values == nullptr)
        return;

    // Checked before anything is stored, so a rejected call leaves the curve as it was. A
    // frequency that is not positive has no place on a logarithmic axis.
    for (int i = 0; i < numPoints; ++i)
    {
        const double f = frequencies[i], v = values[i];

        // Written as negated tests so that NaN, which fails any less-than or greater-than test, is
        // rejected too.
        if (! (std::abs (v) < 200000.0) || ! (std::abs (f) < 10000000.0) || ! (f > 0.0))
            return;
    }

    const auto count = (size_t) numPoints;

    // The logarithms are redone only when the frequencies differ. The resize here also gives
    // curve.y the count entries that the memcmp below reads.
    if (rawFrequencies.size() != count
        || ! std::equal (rawFrequencies.begin(), rawFrequencies.end(), frequencies))
    {
        curve.resize (count);

        for (size_t i = 0; i < count; ++i)
            curve.x[i] = std::log (frequencies[i]);

        rawFrequencies.assign (frequencies, frequencies + count);
    }

    // noData comes first: a first set of all zeros equals the freshly resized y and would
    // otherwise pass as unchanged, leaving the layer without data.
    if (noData || std::memcmp (curve.y.data(), values, count * sizeof (double)) != 0)
    {
        std::copy (values, values + count, curve.y.begin());
        curve.computeSlopes (slopeMode);
        noData = false;

        if (getParentComponent() != nullptr)
            setVisible (true);
    }

    generatePixelValues();
}

void PlotLayer::generatePixelValues()
{
    if (noData)
        return;

    const int n = getNumColumns();
    pixelValues.resize ((size_t) n, 0.0f);
    previousPixelValues.resize ((size_t) n, 0.0f);

    const float logSpan = logMaxFrequency - logMinFrequency;
    // With 800 columns over a span of 8 there are 100 columns per unit and a half width of 0.004,
    // so a column looks 0.4 columns to either side. At zero columns the infinite half width is not
    // used, as the loop does not run.
    const float columnsPerUnit = (float) n / logSpan;
    const float halfWidth = 0.4f / columnsPerUnit;
    const float height = (float) getHeight();
    const size_t numPoints = curve.size();
    size_t k = 0;

    for (int i = 0; i < n; ++i)
    {
        const double X = (double) ((float) i / columnsPerUnit + logMinFrequency);
        double value = minValue;

        if (interpolate)
        {
            if (numPoints >= 2)
            {
                // X rises from column to column, so k moves on from the last column instead of
                // starting over. It stops at the last interval, keeping k + 1 valid.
                while (k < numPoints - 2 && curve.x[k + 1] <= X)
                    ++k;

                // From the last point on the column stays at minValue; left of the first point the
                // first interval's cubic is continued.
                if (X < curve.x[numPoints - 1])
                    value = curve.getMaxInRange (k, X, halfWidth);
            }
        }
        else
        {
            // Nearest point, the right one on a tie: with points at 1 and 3, X = 2 picks 3.
            while (k + 1 < numPoints && std::abs (X - curve.x[k + 1]) <= std::abs (X - curve.x[k]))
                ++k;

            value = curve.y[k];
        }

        pixelValues[(size_t) i] = valueToPixel ((float) value, height);
    }

    if (drawnByPlot)
    {
        notifyListeners (Notification::values);
        valuesReady = true;
    }
    else
    {
        // The changed parts are found now, while the previous values are still at hand.
        repaintChangedParts();
        postNotification (Notification::values);
    }

    previousPixelValues = pixelValues;
    maskChangedFlag = false;
    highlightChangedFlag = false;
}

void PlotLayer::refresh (bool repaintNow)
{
    // Pretends the curve lay on the bottom edge, so unmoved columns count as changed: at height
    // 200 a column at 80 differs by 120, far above the threshold.
    previousPixelValues.assign ((size_t) getNumColumns(), (float) getHeight());
    generatePixelValues();

    if (repaintNow)
        repaint();
}

// With left 70, right 50 and width 100 both insets become 100 - 60 = 40. With 150 each they would
// be -50, which the clamp turns into 0. Top and bottom pass through as given.
PlotLayer::Mask PlotLayer::fitMask (int leftFade, int rightFade, int topFade, int bottomFade,
                                    int left, int right, int top, int bottom, int width) noexcept
{
    // Edges that overlap share the width; neither may become a negative inset.
    if (left + right > width)
        left = right = width - (left + right) / 2;

    Mask m;
    m.top = top;
    m.bottom = bottom;
    m.left = std::max (0, left);
    m.right = std::max (0, right);
    m.leftFade = std::max (0, leftFade);
    m.rightFade = std::max (0, rightFade);
    m.topFade = std::max (0, topFade);
    m.bottomFade = std::max (0, bottomFade);
    return m;
}

void PlotLayer::setMask (int leftFade, int rightFade, int topFade, int bottomFade,
                         int left, int right, int top, int bottom)
{
    if (mask == Mask { leftFade, rightFade, topFade, bottomFade, left, right, top, bottom })
        return;

    mask = fitMask (leftFade, rightFade, topFade, bottomFade, left, right, top, bottom, getWidth());

    if (highlight.enabled)
    {
        refitHighlightedArea();
        highlightChangedFlag = true;
        drawnByPlot ? notifyListeners (Notification::highlight) : postNotification (Notification::highlight);
    }

    // Set before generatePixelValues, which repaints on the flags and then clears them; without
    // data it returns early and they stay set.
    maskChangedFlag = true;
    generatePixelValues();
    drawnByPlot ? notifyListeners (Notification::mask) : postNotification (Notification::mask);
}

void PlotLayer::setHighlightedArea (bool enabled, juce::Colour colour, int leftEdge, int rightMargin,
                                    int leftFade, int rightFade, bool refitToWidth, bool notify)
{
    highlight.enabled = enabled;
    highlight.colour = colour;
    highlight.leftEdge = leftEdge;
    highlight.rightMargin = rightMargin;
    highlight.leftFade = leftFade;
    highlight.rightFade = rightFade;

    if (! enabled)
        return;

    if (refitToWidth)
        refitHighlightedArea();

    highlightChangedFlag = true;

    if (notify)
        drawnByPlot ? notifyListeners (Notification::highlight) : postNotification (Notification::highlight);
}

void PlotLayer::refitHighlightedArea()
{
    // Only the fades give way, half of the excess each; the edges stay. With width 100, edges 20
    // and 20 and fades 40 and 40 the excess is -20, the fades become 30 and 30 and fitRatio 60 /
    // 80 = 0.75.
    const int total = highlight.leftEdge + highlight.rightMargin + highlight.leftFade + highlight.rightFade;
    const int excess = std::min (getWidth() - total, 0);
    const int half = excess / 2;
    const int oldSum = highlight.leftFade + highlight.rightFade;

    highlight.leftFade = std::max (0, highlight.leftFade + half);
    highlight.rightFade = std::max (0, highlight.rightFade + half);

    const int newSum = highlight.leftFade + highlight.rightFade;
    highlight.fitRatio = newSum == oldSum ? 1.0f : (float) newSum / (float) oldSum;
}

void PlotLayer::setLineStyle (bool enabled, juce::Colour colour, float thickness)
{
    if (enabled == lineEnabled && colour == lineColour && thickness == lineThickness)
        return;

    lineEnabled = enabled;
    lineColour = colour;
    lineThickness = thickness;
    // The pixel values are the same under a new style, so only refresh makes the comparison find a
    // change.
    refresh (false);
}

void PlotLayer::setFillStyle (bool enabled, juce::Colour colour)
{
    if (enabled == fillEnabled && colour == fillColour)
        return;

    fillEnabled = enabled;
    fillColour = colour;
    refresh (false);
}

void PlotLayer::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PlotLayer::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void PlotLayer::notifyListeners (Notification kind)
{
    // Last registered first; a listener may remove itself (or others) while it is called.
    for (int i = listeners.size() - 1; i >= 0;)
    {
        auto* listener = listeners.getUnchecked (i);

        switch (kind)
        {
            case Notification::values:    listener->layerValuesChanged (this); break;
            case Notification::highlight: listener->highlightedAreaChanged (this); break;
            case Notification::mask:      listener->maskChanged (this); break;
        }

        // If the last of three removes itself, i goes from 2 to 1 and the next one follows. If a
        // call empties the list, i becomes -1 and the loop ends.
        --i;

        if (i >= listeners.size())
            i = listeners.size() - 1;
    }
}

void PlotLayer::postNotification (Notification kind)
{
    // The layer may be gone by the time the message thread gets to it.
    juce::Component::SafePointer<PlotLayer> layer (this);

    juce::MessageManager::callAsync ([layer, kind]
    {
        if (auto* l = layer.getComponent())
            l->notifyListeners (kind);
    });
}

//==============================================================================
void PlotLayer::repaintChangedParts()
{
    const int n = (int) pixelValues.size();
    const int parts = juce::jlimit (1, maxRepaintSegments, repaintSegments);
    // With 1000 columns in 8 parts the step is 125 and part 0 covers columns 0 to 125: the one
    // shared column keeps the line between two parts covered.
    const int step = n / parts;
    const float height = (float) getHeight();

    for (int part = 0; part < parts; ++part)
    {
        const int start = step * part;
        // The last part reaches the last column even when the width does not divide evenly.
        const int end = part == parts - 1 ? n : std::min (n, step * (part + 1) + 1);

        bool changed = fillEnabled || maskChangedFlag || highlightChangedFlag;
        float top = std::numeric_limits<float>::max();
        float bottom = std::numeric_limits<float>::lowest();

        for (int i = start; i < end; ++i)
        {
            const float now = pixelValues[(size_t) i];
            const float before = previousPixelValues[(size_t) i];

            if (std::abs (now - before) > repaintThreshold)
                changed = true;

            top = std::min (top, now);
            bottom = std::max (bottom, now);

            if (fillEnabled)
            {
                top = std::min (top, before);
                bottom = std::max (bottom, before);
            }
        }

        auto& stored = repaintAreas[part];
        juce::Rectangle<float> box;

        if (end > start)
        {
            if (fillEnabled)
                bottom = std::max (bottom, height); // the fill reaches down to the bottom edge

            box = juce::Rectangle<float>::leftTopRightBottom ((float) start, top - lineThickness,
                                                              (float) end, bottom + lineThickness);
        }

        if (! changed || (stored.isEmpty() && box.isEmpty()))
            continue;

        const auto padded = juce::Rectangle<float> (box.getX() - 1.0f, box.getY() - 3.0f,
                                                    box.getWidth() + 2.0f, box.getHeight() + 6.0f)
                                .getSmallestIntegerContainer();

        repaint (padded);

        // The curve's former place has to be redrawn as well, or the old line would remain there.
        if (stored != padded && ! stored.isEmpty())
            repaint (stored);

        stored = { padded.getX(), padded.getY() - 1,
                   std::max (0, padded.getWidth()), std::max (0, padded.getHeight() + 2) };
    }
}

void PlotLayer::buildSegmentPath (juce::Path& path, int start, int end, bool stroke) const
{
    path.clear();
    end = std::min (end, (int) pixelValues.size());

    if (noData || start < 0 || start >= end)
        return;

    const auto point = [this] (int i) { return juce::Point<float> ((float) i, pixelValues[(size_t) i] - 1.0f); };

    path.startNewSubPath (point (start));
    path.lineTo (point (start));

    for (int i = start + 1; i < end; ++i)
    {
        const float p = pixelValues[(size_t) i - 1];
        const float v = pixelValues[(size_t) i];
        // The last column has no right neighbour; the sentinel far above the component bends the
        // line there so that the end point is kept, as in |(100 - 100) - (100 + 200)| = 300.
        const float q = i == end - 1 ? edgeSentinel : pixelValues[(size_t) i + 1];

        // Points on a straight run are left out: heights 10, 12, 14 give 0 and drop the middle
        // one, 10, 12, 15 give 1 and keep it.
        if (std::abs ((p - v) - (v - q)) > pathTolerance)
            path.lineTo (point (i));
    }

    if (stroke)
        return;

    const float bottom = (float) getHeight();
    path.lineTo ((float) (end - 1), bottom);
    path.lineTo ((float) start, bottom);
    path.closeSubPath();
}

void PlotLayer::paint (juce::Graphics& g)
{
    const int width = getWidth();

    // A layer drawn by a plot is drawn there; a count that does not match the width is stale.
    if (! isVisible() || drawnByPlot || width <= 0 || (int) pixelValues.size() != width)
        return;

    const int s = width / numSegments;
    const float w = (float) width;

    auto segmentStart = [s] (int k) { return s * k; };
    auto clamped = [] (double p) { return juce::jlimit (0.0, 1.0, p); };

    // Outside the mask nothing shows; within it the gradients shape the fades.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (mask.left, 0, width - mask.left - mask.right, getHeight());
    // Segments share a column, so no gap opens: with s = 100 the first covers columns 0 to 100 and
    // the second starts at 100. The last one takes the remainder of the division.
    auto segmentEnd = [s, width] (int k, bool stroke)
    {
        if (k == numSegments - 1)
            return stroke ? width - 1 : width;
        return s * (k + 1) + 1;
    };

    if (fillEnabled)
    {
        juce::ColourGradient gradient (fillColour.withAlpha ((juce::uint8) 0), (float) mask.left, 0.0f,
                                       fillColour.withAlpha ((juce::uint8) 0), w - (float) mask.right, 0.0f, false);
        gradient.addColour (clamped ((mask.left + mask.leftFade) / (double) width), fillColour);
        gradient.addColour (clamped ((width - mask.right - mask.rightFade) / (double) width), fillColour);
        g.setGradientFill (gradient);

        for (int k = 0; k < numSegments; ++k)
        {
            buildSegmentPath (fillPaths[k], segmentStart (k), segmentEnd (k, false), false);

            if (! fillPaths[k].isEmpty())
                g.fillPath (fillPaths[k]);
        }
    }

    if (! lineEnabled)
        return;

    juce::ColourGradient gradient (lineColour, 0.0f, 0.0f, lineColour, w, 0.0f, false);

    if (highlight.enabled
        && (width - highlight.rightMargin) / (double) width >= 0.0
        && highlight.leftEdge / (double) width <= 1.0
        && width - mask.right > mask.left)
    {
        // In fractions of the width: with width 200, left edge 50, right margin 40 and fades of 20
        // these are 0.25, 0.35, 0.7 and 0.8. The highlight colour holds from p1 to p2 and blends
        // into the line colour towards p0 and p3.
        const double p0 = highlight.leftEdge / (double) width;
        const double p1 = (highlight.leftEdge + highlight.leftFade) / (double) width;
        const double p2 = (width - highlight.rightMargin - highlight.rightFade) / (double) width;
        const double p3 = (width - highlight.rightMargin) / (double) width;
        auto inside = [] (double p) { return p > 0.0 && p < 1.0; };

        // All four colours are read before any stop is added, so each sees the plain line.
        const auto c0 = gradient.getColourAtPosition (p0);
        const auto c1 = highlight.colour.withAlpha (gradient.getColourAtPosition (p1).getAlpha());
        const auto c2 = highlight.colour.withAlpha (gradient.getColourAtPosition (p2).getAlpha());
        const auto c3 = gradient.getColourAtPosition (p3);

        if (inside (p0)) gradient.addColour (p0, c0);
        if (inside (p1)) gradient.addColour (p1, c1);
        if (inside (p2)) gradient.addColour (p2, c2);
        if (inside (p3)) gradient.addColour (p3, c3);
    }

    const double a = mask.left / (double) width;
    const double b = (mask.left + mask.leftFade) / (double) width;
    const double c = (width - mask.right - mask.rightFade) / (double) width;
    const double d = (width - mask.right) / (double) width;

    // Read before the end stops are overwritten and stops added, so the fades keep the colours the
    // highlight gave.
    const auto colourA = gradient.getColourAtPosition (a);
    const auto colourB = gradient.getColourAtPosition (b);
    const auto colourC = gradient.getColourAtPosition (c);
    const auto colourD = gradient.getColourAtPosition (d);

    gradient.setColour (0, colourA);
    gradient.setColour (gradient.getNumColours() - 1, colourA);
    gradient.addColour (clamped (b), colourB);
    gradient.addColour (clamped (c), colourC);
    gradient.addColour (clamped (a), colourA);
    gradient.addColour (clamped (d), colourD);

    // Alpha follows the fade ramps alone: zero outside [a, d], rising over [a, b], falling over
    // [c, d], full in between (an edge without a fade band starts at full alpha).
    for (int i = 0; i < gradient.getNumColours(); ++i)
    {
        const double pos = gradient.getColourPosition (i);
        float r = 1.0f;

        // With a = 0.1 and b = 0.3 a stop at 0.2 gets half, alpha 127. The division is reached
        // only when a < b, so a missing fade band causes no division by zero; the right side works
        // likewise.
        if (pos < a)
            r = 0.0f;
        else if (pos < b)
            r = (float) ((pos - a) / (b - a));

        if (pos > d)
            r = 0.0f;
        else if (pos > c)
            r = std::min (r, (float) ((pos - d) / (c - d)));

        gradient.setColour (i, gradient.getColour (i).withAlpha (rampToAlpha (r)));
    }

    g.setGradientFill (gradient);
    const juce::PathStrokeType strokeType (lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int k = 0; k < numSegments; ++k)
    {
        auto& path = strokePaths[k];
        buildSegmentPath (path, segmentStart (k), segmentEnd (k, true), true);

        if (path.isEmpty())
            continue;

        // JUCE allows source and target to be one path; the outline it leaves is cleared by the
        // next buildSegmentPath.
        strokeType.createStrokedPath (path, path);
        g.fillPath (path);
    }
}
