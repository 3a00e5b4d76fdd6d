#include "calderwisp/editor/CurveSpans.h"

#include <algorithm>
#include <cmath>

namespace
{
    using namespace CurveSpans;

    constexpr float margin = 1.0f;               // pixels around every test
    constexpr float spectrumLineReach = 1.5f;    // thicknesses
    constexpr float filterGlowReach = 8.0f;      // thicknesses
    constexpr float none = 1.0e9f;

    struct Interval
    {
        float top = none, bottom = -none;

        bool isEmpty() const noexcept                   { return top > bottom; }
        bool contains (float y) const noexcept          { return top <= y && y <= bottom; }
    };

    /** The lowest and highest position of a row over the data columns a group's fragments read. */
    Interval rowRange (const Layer& layer, int firstColumn, int lastColumn, int textureWidth)
    {
        Interval range;

        if (layer.positions == nullptr || textureWidth <= 0)
            return range;

        // The program clamps the columns it reads to the texture.
        const int from = std::clamp (firstColumn, 0, textureWidth - 1);
        const int to = std::clamp (lastColumn, 0, textureWidth - 1);

        for (int j = from; j <= to; ++j)
        {
            range.top = std::min (range.top, layer.positions[j]);
            range.bottom = std::max (range.bottom, layer.positions[j]);
        }

        return range;
    }

    bool overlapsColumns (const std::array<int, 4>& bounds, float left, float right)
    {
        return (float) bounds[2] <= right && left <= (float) bounds[3];
    }

    /** The rows of one group, from the top: what may show there decides the variant. */
    struct Zones
    {
        Interval filter;     // the filter curve's glow may show
        Interval lines;      // a spectrum line, or the edge of its fill, may show
        Interval deep;       // under every shown spectrum and away from its line

        Variant variantAt (float y, bool& shaded) const
        {
            const bool f = filter.contains (y), l = lines.contains (y), d = deep.contains (y);
            shaded = f || l || d;

            if (f)
                return l || d ? everything : filterCurve;

            return l ? spectra : fills;
        }
    };

    Zones zonesOf (const Frame& f, int x0, int x1)
    {
        const float n = (float) f.valuesPerRow;

        // The program's x at the first and last column centre, normalised and in pixels.
        const float p0 = ((float) x0 + 0.5f) / (float) f.viewportWidth;
        const float p1 = ((float) x1 - 0.5f) / (float) f.viewportWidth;
        const float left = p0 * f.width, right = p1 * f.width;

        // A fragment at c = p.x n reads the columns floor (c) - 1 to ceil (c) + 1.
        const int firstColumn = (int) std::floor (p0 * n) - 2;
        const int lastColumn = (int) std::ceil (p1 * n) + 2;

        Zones z;
        const auto& filter = f.layers[0];
        const auto filterRows = rowRange (filter, firstColumn, lastColumn, f.textureWidth);

        if (filter.alpha > 0.0f && ! filterRows.isEmpty() && overlapsColumns (filter.bounds, left, right))
        {
            const float reach = filterGlowReach * f.filterThickness;
            z.filter = { std::max (filterRows.top - reach, (float) filter.bounds[0]) - margin,
                         std::min (filterRows.bottom + reach, (float) filter.bounds[1]) + margin };
        }

        const auto& input = f.layers[1];
        const auto& output = f.layers[2];

        if (! overlapsColumns (input.bounds, left, right) && ! overlapsColumns (output.bounds, left, right))
            return z;

        Interval shown;

        for (const auto* layer : { &input, &output })
        {
            if (layer->alpha <= 0.0f)
                continue;

            const auto rows = rowRange (*layer, firstColumn, lastColumn, f.textureWidth);
            shown = { std::min (shown.top, rows.top), std::max (shown.bottom, rows.bottom) };
        }

        if (shown.isEmpty())
            return z;

        // The spectra show only below the higher of their top bounds.
        const float reach = spectrumLineReach * f.spectrumThickness + margin;
        const float areaTop = (float) std::min (input.bounds[0], output.bounds[0]) - margin;
        z.lines = { std::max (shown.top - reach, areaTop), shown.bottom + reach };
        z.deep = { std::max (shown.bottom + reach, areaTop), f.height + margin };
        return z;
    }

    int rowOf (float y, const Frame& f)
    {
        // The first row whose centre lies at or below y.
        const float row = std::ceil (y * (float) f.viewportHeight / f.height - 0.5f);
        return (int) std::clamp (row, 0.0f, (float) f.viewportHeight);
    }
}

void CurveSpans::build (const Frame& f, std::vector<Span>& spans)
{
    spans.clear();

    if (f.viewportWidth <= 0 || f.viewportHeight <= 0 || f.width <= 0.0f || f.height <= 0.0f)
        return;

    for (int x0 = 0; x0 < f.viewportWidth; x0 += groupWidth)
    {
        const int x1 = std::min (f.viewportWidth, x0 + groupWidth);
        const float left = ((float) x0 + 0.5f) / (float) f.viewportWidth * f.width;

        // The crosshair's row and column and the level markers at the left edge may show anywhere.
        if (f.crosshair || left < 8.0f * f.spectrumThickness + margin)
        {
            spans.push_back ({ x0, x1, 0, f.viewportHeight, everything });
            continue;
        }

        const auto z = zonesOf (f, x0, x1);
        std::array<float, 8> cuts;
        size_t numCuts = 0;
        cuts[numCuts++] = -margin;
        cuts[numCuts++] = f.height + margin;

        for (const auto& i : { z.filter, z.lines, z.deep })
        {
            if (! i.isEmpty())
            {
                cuts[numCuts++] = i.top;
                cuts[numCuts++] = i.bottom;
            }
        }

        // At most eight: sorted in place by insertion.
        for (size_t i = 1; i < numCuts; ++i)
            for (size_t j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
                std::swap (cuts[j], cuts[j - 1]);

        // Each piece between two cuts shows the same things all through.
        for (size_t i = 0; i + 1 < numCuts; ++i)
        {
            const int y0 = rowOf (cuts[i], f), y1 = rowOf (cuts[i + 1], f);

            if (y0 >= y1)
                continue;

            bool shaded = false;
            const auto variant = z.variantAt (0.5f * (cuts[i] + cuts[i + 1]), shaded);

            if (! shaded)
                continue;

            if (! spans.empty() && spans.back().x0 == x0 && spans.back().y1 == y0 && spans.back().variant == variant)
                spans.back().y1 = y1;
            else
                spans.push_back ({ x0, x1, y0, y1, variant });
        }
    }
}

void CurveSpans::toVertices (const std::vector<Span>& spans, int viewportWidth, int viewportHeight, Vertices& vertices)
{
    vertices.data.clear();
    vertices.first.fill (0);
    vertices.count.fill (0);
    vertices.box.fill ({});

    if (viewportWidth <= 0 || viewportHeight <= 0)
        return;

    const auto x = [viewportWidth] (int column) { return 2.0f * (float) column / (float) viewportWidth - 1.0f; };
    const auto y = [viewportHeight] (int row) { return 2.0f * (float) row / (float) viewportHeight - 1.0f; };

    for (int v = 0; v < numVariants; ++v)
    {
        vertices.first[(size_t) v] = (int) (vertices.data.size() / floatsPerVertex);
        auto& box = vertices.box[(size_t) v];

        for (const auto& s : spans)
        {
            if (s.variant != v)
                continue;

            const float l = x (s.x0), r = x (s.x1), t = y (s.y0), b = y (s.y1);
            vertices.data.insert (vertices.data.end(), { l, t, r, t, r, b, l, t, r, b, l, b });
            vertices.count[(size_t) v] += verticesPerSpan;

            box = box.x0 == box.x1 ? s : Span { std::min (box.x0, s.x0), std::max (box.x1, s.x1),
                                                std::min (box.y0, s.y0), std::max (box.y1, s.y1), s.variant };
        }
    }
}
