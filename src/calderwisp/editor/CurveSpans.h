#pragma once

#include <array>
#include <vector>

/** Where, and with which variant of its fragment stage, the magnitude plot's line program has to
    shade. Above every curve and its glow, and outside every layer's bounds, the program's output
    has alpha 0 and the blend leaves the pixel as the grid pass left it. So per group of viewport
    columns the curve pass covers, from the top down: the filter curve's glow, the spectra's
    lines, and below both lines the fills down to the bottom; each run with the cheapest variant
    that still computes everything that shows there. Where the crosshair or the level markers may
    draw, the group gets the whole program over its whole height.

    The distances follow the line program: a spectrum line reaches 1.5 thicknesses from its curve,
    the filter curve's glow 8 thicknesses, and a fragment reads the four data columns around its
    position. Every test is widened by a pixel and a data column, so the runs always cover what
    the program would draw, whatever the rounding. */
namespace CurveSpans
{
    /** The fragment stage's variants (LINE_VARIANT in the program). */
    enum Variant
    {
        everything = 0,     // crosshair, level markers, spectra and filter curve
        spectra,            // spectra away from the filter curve
        fills,              // spectra below both lines, away from the filter curve
        filterCurve,        // filter curve above both spectrum lines
        numVariants
    };

    /** Viewport columns per group: whole 4 x 4 blocks of the software rasteriser. */
    constexpr int groupWidth = 8;
    constexpr int floatsPerVertex = 2;
    constexpr int verticesPerSpan = 6;

    struct Layer
    {
        /** The layer's row of the data texture as the program decodes it (pixels, y down),
            one entry per texel; null when the layer is missing. */
        const float* positions = nullptr;
        /** Drawn opacity this frame: 0 draws nothing. */
        float alpha = 0.0f;
        /** minY, maxY, firstX, lastX, as handed to the program. */
        std::array<int, 4> bounds { 0, 0, 0, 0 };
    };

    struct Frame
    {
        std::array<Layer, 3> layers;     // filter, input spectrum, output spectrum
        int textureWidth = 0;            // texels per row
        int valuesPerRow = 0;
        float width = 0, height = 0;     // the plot, in logical pixels
        int viewportWidth = 0, viewportHeight = 0;
        float filterThickness = 0, spectrumThickness = 0;
        /** The crosshair shows (its column and row may be anywhere). */
        bool crosshair = false;
    };

    /** One run of rows in a group of columns, in viewport pixels (y down). */
    struct Span
    {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        Variant variant = everything;
    };

    /** The spans of a frame, group after group from the left, each group's from the top; at
        most maxSpansPerGroup for each group. */
    void build (const Frame&, std::vector<Span>&);
    constexpr int maxSpansPerGroup = 7;

    /** Groups of a viewport width. */
    constexpr int numGroups (int viewportWidth) noexcept
    {
        return viewportWidth > 0 ? (viewportWidth + groupWidth - 1) / groupWidth : 0;
    }

    /** Two triangles per span in the line program's quad coordinates (x from -1 at the left to 1
        at the right, y from -1 at the top to 1 at the bottom), the spans of each variant
        together, variant after variant; and the box around each variant's spans. */
    struct Vertices
    {
        std::vector<float> data;
        std::array<int, numVariants> first {}, count {};     // in vertices
        std::array<Span, numVariants> box {};                // empty (x0 = x1) when it has no span
    };

    void toVertices (const std::vector<Span>&, int viewportWidth, int viewportHeight, Vertices&);
}
