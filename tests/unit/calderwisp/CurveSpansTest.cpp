// Where the curve pass shades and with which variant: runs above, around and below the curves.

#include "calderwisp/editor/CurveSpans.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    using CurveSpans::Span;
    using CurveSpans::Variant;

    constexpr int width = 680, height = 510, texels = 1024;
    constexpr float filterThickness = 1.25f, spectrumThickness = 0.9f;

    /** Three layers at the product's thicknesses, each row one level (pixels), all shown. */
    struct Fixture
    {
        explicit Fixture (std::array<float, 3> rows)
        {
            for (size_t k = 0; k < 3; ++k)
            {
                positions[k].fill (rows[k]);
                auto& l = frame.layers[k];
                l.positions = positions[k].data();
                l.alpha = 1.0f;
                l.bounds = { (int) rows[k] - 8, (int) rows[k] + 8, 0, width + 1 };
            }

            frame.textureWidth = texels;
            frame.valuesPerRow = width;
            frame.width = (float) width;
            frame.height = (float) height;
            frame.viewportWidth = width;
            frame.viewportHeight = height;
            frame.filterThickness = filterThickness;
            frame.spectrumThickness = spectrumThickness;
        }

        std::vector<Span> build() const
        {
            std::vector<Span> spans;
            CurveSpans::build (frame, spans);
            return spans;
        }

        std::array<std::array<float, texels>, 3> positions;
        CurveSpans::Frame frame;
    };

    /** The spans of the group that starts at column x0. */
    std::vector<Span> groupAt (const std::vector<Span>& spans, int x0)
    {
        std::vector<Span> group;
        for (const auto& s : spans)
            if (s.x0 == x0)
                group.push_back (s);
        return group;
    }
}

TEST (CurveSpans, FromTheTopTheFilterGlowThenTheLinesThenTheFillsDownToTheBottom)
{
    const Fixture f ({ 100.0f, 300.0f, 320.0f });
    const auto group = groupAt (f.build(), 320);

    // The glow (8 thicknesses, 10 px) within the filter's bounds (8 px) and a pixel; the lines
    // 1.5 thicknesses and a pixel around the spectra; the rows of each run are those whose
    // centres lie inside.
    ASSERT_EQ (group.size(), 3u);
    EXPECT_EQ (group[0].variant, CurveSpans::filterCurve);
    EXPECT_EQ (group[0].y0, 91);
    EXPECT_EQ (group[0].y1, 109);
    EXPECT_EQ (group[1].variant, CurveSpans::spectra);
    EXPECT_EQ (group[1].y0, 298);
    EXPECT_EQ (group[1].y1, 322);
    EXPECT_EQ (group[2].variant, CurveSpans::fills);
    EXPECT_EQ (group[2].y0, 322);
    EXPECT_EQ (group[2].y1, height);

    for (const auto& s : group)
    {
        EXPECT_EQ (s.x0, 320);
        EXPECT_EQ (s.x1, 320 + CurveSpans::groupWidth);
    }
}

TEST (CurveSpans, WhereTheFilterMeetsASpectrumOrItsFillTheWholeProgramShades)
{
    struct Case { const char* what; std::array<float, 3> rows; std::vector<Variant> variants; };
    const Case cases[] = {
        { "filter on the input line",  { 300.0f, 300.0f, 330.0f }, { CurveSpans::filterCurve, CurveSpans::everything, CurveSpans::spectra, CurveSpans::fills } },
        { "filter inside the fill",    { 420.0f, 300.0f, 310.0f }, { CurveSpans::spectra, CurveSpans::fills, CurveSpans::everything, CurveSpans::fills } },
        { "filter above, lines apart", { 50.0f, 200.0f, 400.0f },  { CurveSpans::filterCurve, CurveSpans::spectra, CurveSpans::fills } },
    };

    for (const auto& c : cases)
    {
        const Fixture f (c.rows);
        const auto group = groupAt (f.build(), 320);
        std::vector<Variant> variants;
        for (const auto& s : group)
            variants.push_back (s.variant);
        EXPECT_EQ (variants, c.variants) << c.what;
    }
}

TEST (CurveSpans, HiddenLayersAndColumnsOutsideTheirBoundsGetNoRuns)
{
    {
        Fixture f ({ 100.0f, 300.0f, 320.0f });
        f.frame.layers[0].alpha = 0.0f;
        const auto group = groupAt (f.build(), 320);
        ASSERT_FALSE (group.empty());
        EXPECT_GE (group.front().y0, 298);   // no glow run above the lines
    }
    {
        Fixture f ({ 100.0f, 300.0f, 320.0f });
        f.frame.layers[1].alpha = 0.0f;
        f.frame.layers[2].alpha = 0.0f;
        const auto group = groupAt (f.build(), 320);
        ASSERT_EQ (group.size(), 1u);        // the glow only: no lines, no fill
        EXPECT_EQ (group[0].variant, CurveSpans::filterCurve);
    }
    {
        // Both spectra end at x 200 (their curves lie below the plot beyond), the filter too.
        Fixture f ({ 100.0f, 300.0f, 320.0f });
        for (auto& l : f.frame.layers)
            l.bounds[3] = 200;
        EXPECT_TRUE (groupAt (f.build(), 320).empty());
        EXPECT_FALSE (groupAt (f.build(), 192).empty());
    }
}

TEST (CurveSpans, CrosshairAndLevelMarkersTakeTheWholeHeightWithTheWholeProgram)
{
    Fixture f ({ 100.0f, 300.0f, 320.0f });

    // The level markers reach 8 spectrum thicknesses in from the left edge: the first group.
    const auto first = groupAt (f.build(), 0);
    ASSERT_EQ (first.size(), 1u);
    EXPECT_EQ (first[0].variant, CurveSpans::everything);
    EXPECT_EQ (first[0].y0, 0);
    EXPECT_EQ (first[0].y1, height);
    EXPECT_NE (groupAt (f.build(), CurveSpans::groupWidth).front().variant, CurveSpans::everything);

    f.frame.crosshair = true;
    const auto spans = f.build();
    ASSERT_EQ ((int) spans.size(), width / CurveSpans::groupWidth);
    for (const auto& s : spans)
    {
        EXPECT_EQ (s.variant, CurveSpans::everything);
        EXPECT_EQ (s.y0, 0);
        EXPECT_EQ (s.y1, height);
    }
}

TEST (CurveSpans, RunsOfAGroupNeverOverlapAndCoverEveryRowNearACurve)
{
    // Noisy curves: every row within a line's or a glow's reach of a data value the group's
    // fragments read, and every row under a shown spectrum, lies in exactly one run.
    std::mt19937 random (34);
    std::uniform_real_distribution<float> level (-20.0f, 530.0f);

    for (int trial = 0; trial < 20; ++trial)
    {
        Fixture f ({ 0.0f, 0.0f, 0.0f });
        for (auto& row : f.positions)
            for (auto& v : row)
                v = level (random);
        for (auto& l : f.frame.layers)
            l.bounds = { -30, 560, 0, width + 1 };

        const auto spans = f.build();

        for (int x0 = 2 * CurveSpans::groupWidth; x0 < width; x0 += CurveSpans::groupWidth)
        {
            const auto group = groupAt (spans, x0);
            std::vector<int> cover (height, 0);
            for (const auto& s : group)
                for (int y = s.y0; y < s.y1; ++y)
                    ++cover[(size_t) y];

            // The data columns around this group's pixels.
            float lowest[3], highest[3];
            for (size_t k = 0; k < 3; ++k)
            {
                lowest[k] = 1.0e9f;
                highest[k] = -1.0e9f;
                for (int j = x0 - 1; j <= x0 + CurveSpans::groupWidth + 1; ++j)
                {
                    lowest[k] = std::min (lowest[k], f.positions[k][(size_t) j]);
                    highest[k] = std::max (highest[k], f.positions[k][(size_t) j]);
                }
            }

            for (int y = 0; y < height; ++y)
            {
                const float centre = (float) y + 0.5f;
                const bool nearFilter = centre > lowest[0] - 8.0f * filterThickness && centre < highest[0] + 8.0f * filterThickness;
                const bool spectra = centre > std::min (lowest[1], lowest[2]) - 1.5f * spectrumThickness;

                ASSERT_LE (cover[(size_t) y], 1) << "trial " << trial << ", group " << x0 << ", row " << y;
                if (nearFilter || spectra)
                    ASSERT_EQ (cover[(size_t) y], 1) << "trial " << trial << ", group " << x0 << ", row " << y;
            }
        }
    }
}

TEST (CurveSpans, VerticesAreQuadCornersVariantAfterVariantWithABoxEach)
{
    const std::vector<Span> spans {
        { 0, 8, 10, 20, CurveSpans::fills },
        { 8, 16, 5, 30, CurveSpans::fills },
        { 16, 24, 0, 40, CurveSpans::everything },
    };

    CurveSpans::Vertices v;
    CurveSpans::toVertices (spans, 24, 40, v);

    EXPECT_EQ (v.first[CurveSpans::everything], 0);
    EXPECT_EQ (v.count[CurveSpans::everything], 6);
    EXPECT_EQ (v.first[CurveSpans::fills], 6);
    EXPECT_EQ (v.count[CurveSpans::fills], 12);
    EXPECT_EQ (v.count[CurveSpans::spectra], 0);
    EXPECT_EQ (v.count[CurveSpans::filterCurve], 0);
    ASSERT_EQ (v.data.size(), 18u * CurveSpans::floatsPerVertex);

    // The whole-program span spans x 16..24 of 24 (quad x 1/3 .. 1) and the full height (-1 .. 1).
    const std::vector<float> first (v.data.begin(), v.data.begin() + 12);
    const float third = 2.0f * 16.0f / 24.0f - 1.0f;
    EXPECT_EQ (first, (std::vector<float> { third, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, third, -1.0f, 1.0f, 1.0f, third, 1.0f }));

    const auto& box = v.box[CurveSpans::fills];
    EXPECT_EQ (box.x0, 0);
    EXPECT_EQ (box.x1, 16);
    EXPECT_EQ (box.y0, 5);
    EXPECT_EQ (box.y1, 30);
    EXPECT_EQ (v.box[CurveSpans::spectra].x0, v.box[CurveSpans::spectra].x1);   // empty
}
