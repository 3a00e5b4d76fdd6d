#pragma once

#include "kestrune/plot/PlotLayerBase.h"

#include <vector>

/** A curve table for cubic Hermite evaluation over x = ln f: three parallel arrays of equal
    length (x ascending, the values y and the slopes dy/dx at each point). */
struct CurveSpline
{
    CurveSpline();

    size_t size() const noexcept { return x.size(); }
    /** Resizes the three arrays together; new entries are 0. */
    void resize (size_t numPoints);

    /** Recomputes the slopes from x and y. Modes: 0 and 1 central differences, 2 mean of the
        neighbouring secants, 3 parabola through three neighbours, 4 monotone cubic
        (Fritsch-Carlson), 5 all zero, 6 left unchanged, 7 limited central differences. */
    void computeSlopes (int slopeMode);

    /** The cubic Hermite segment of interval k (limited to the last interval, so points outside
        the table extrapolate the first or last segment) at X. Needs at least two points. */
    double evaluate (size_t k, double X) const noexcept;

    /** The largest value of the curve over [centre - halfWidth, centre + halfWidth], searching
        from the table interval hintIndex: both ends evaluated on the cubic, plus every table
        value in between, so narrow peaks survive a coarse pixel grid. */
    double getMaxInRange (size_t hintIndex, double centre, double halfWidth) const noexcept;

    std::vector<double> x, y, slope;
};

/** A plot layer with a curve: (frequency, value) points become one vertical pixel position per
    pixel column, notified to listeners. A layer attached to a plot (drawnByPlot) has at most
    maxPlotColumns columns and notifies on the calling thread; any other layer notifies through
    the message thread and paints itself. */
class PlotLayer  : public PlotLayerBase
{
public:
    /** Told of new pixel values, a moved highlighted area and a changed fade mask. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void layerValuesChanged (PlotLayer*) {}
        virtual void highlightedAreaChanged (PlotLayer*) {}
        virtual void maskChanged (PlotLayer*) {}
    };

    /** The edges of the fade mask, in pixels. The curve fades in over [left, left + leftFade]
        and out over [width - right - rightFade, width - right]; vertically likewise. */
    struct Mask
    {
        int leftFade = 0, rightFade = 0, topFade = 0, bottomFade = 0;
        int left = 0, right = 0, top = 0, bottom = 0;

        bool operator== (const Mask& o) const noexcept
        {
            return leftFade == o.leftFade && rightFade == o.rightFade && topFade == o.topFade && bottomFade == o.bottomFade
                && left == o.left && right == o.right && top == o.top && bottom == o.bottom;
        }
    };

    /** A band of the line drawn in another colour, fading in and out at its edges. */
    struct HighlightedArea
    {
        bool enabled = false;
        juce::Colour colour;
        int leftEdge = 0, rightMargin = 0, leftFade = 0, rightFade = 0;
        /** New over old sum of the two fades after the last refit to the width. */
        float fitRatio = 1.0f;
    };

    static constexpr int maxPlotColumns = 1024;
    static constexpr int numSegments = 5;
    static constexpr int maxRepaintSegments = 32;

    PlotLayer();
    ~PlotLayer() override;

    void paint (juce::Graphics&) override;
    void generatePixelValues() override;
    /** Fills the previous values with the layer height (so every part repaints), regenerates,
        then repaints the whole layer when asked. */
    void refresh (bool repaintNow) override;

    /** Replaces the curve. Ignored for fewer than two points, any NaN, any value of magnitude
        200000 or more and any frequency of magnitude 1e7 or more. Slopes are recomputed only
        when the values change; pixel values are regenerated every time. */
    void setData (const double* frequencies, const double* values, int numPoints);

    /** Sets the fade mask; insets that together exceed the width are shrunk (never below 0). */
    void setMask (int leftFade, int rightFade, int topFade, int bottomFade,
                  int left, int right, int top, int bottom);

    /** The mask setMask keeps for a width: side insets that overlap share the width, and no inset
        or fade width is negative. */
    static Mask fitMask (int leftFade, int rightFade, int topFade, int bottomFade,
                         int left, int right, int top, int bottom, int width) noexcept;

    /** Sets the highlighted band. When refitToWidth is set and the band is enabled, its fades
        shrink to fit the width; when notify is set and the band is enabled, listeners hear of it. */
    void setHighlightedArea (bool enabled, juce::Colour colour, int leftEdge, int rightMargin,
                             int leftFade, int rightFade, bool refitToWidth = true, bool notify = true);

    void setLineStyle (bool enabled, juce::Colour colour, float thickness);
    void setFillStyle (bool enabled, juce::Colour colour);

    /** Registers a listener (not owned) unless it is already registered. */
    void addListener (Listener*);
    /** Unregisters a listener; safe from inside a notification. */
    void removeListener (Listener*);

    /** The columns a generation produces for the current width. */
    int getNumColumns() const noexcept;
    /** Columns for a width: the width, capped at maxPlotColumns when drawn by a plot. */
    static int numColumnsFor (int width, bool drawnByPlot) noexcept;

    /** The path of columns start to end - 1, collinear points left out; a fill path is closed
        along the layer's bottom edge in its parent. */
    void buildSegmentPath (juce::Path& path, int start, int end, bool stroke) const;

    /** The area last repainted for one part of the width (empty before its first repaint). */
    juce::Rectangle<int> getRepaintArea (int part) const noexcept
    {
        return juce::isPositiveAndBelow (part, maxRepaintSegments) ? repaintAreas[part] : juce::Rectangle<int>();
    }

    const Mask& getMask() const noexcept { return mask; }
    const HighlightedArea& getHighlightedArea() const noexcept { return highlight; }

    CurveSpline curve;
    /** The frequencies last given to setData. */
    std::vector<double> rawFrequencies;
    bool noData = true;
    bool interpolate = true;
    int slopeMode = 0;
    /** Set by the plot that draws the layer. */
    bool drawnByPlot = false;
    /** Set after each generation of a layer drawn by a plot, once its listeners have run. */
    bool valuesReady = false;

    /** Vertical pixel position of the curve per column (y grows downwards). */
    std::vector<float> pixelValues;
    std::vector<float> previousPixelValues;
    /** minY, maxY, firstX, lastX; kept by the plot that draws the layer. */
    int curveBounds[4] = { 9999999, -9999999, 0, 0 };

    bool lineEnabled = true;
    juce::Colour lineColour { 0xffff0000 };
    float lineThickness = 2.0f;
    bool fillEnabled = false;
    juce::Colour fillColour { 0xff008000 };

    /** Parts of the width repainted separately after a generation (at most maxRepaintSegments). */
    int repaintSegments = 8;

private:
    enum class Notification { values, highlight, mask };

    void notifyListeners (Notification);
    void postNotification (Notification);
    void refitHighlightedArea();
    void repaintChangedParts();

    Mask mask;
    HighlightedArea highlight;
    bool maskChangedFlag = false;
    bool highlightChangedFlag = false;

    juce::Array<Listener*> listeners;

    juce::Path fillPaths[numSegments], strokePaths[numSegments];
    juce::Rectangle<int> repaintAreas[maxRepaintSegments];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotLayer)
};
