// Filter curve, input and output spectra with their fills, crosshair and fades. Curves come from
// the data texture: one row per layer, one texel per column, each a vertical pixel position in
// 24-bit fixed point (9 fractional bits, offset 200).
//
// The plot draws the full-screen quad once per variant of the fragment stage (LINE_VARIANT,
// defined by the plot before it compiles the stage; without it the stage is the whole program),
// and its depth test lets each variant shade only the spans where the curves can show and the
// variant computes all that shows. Every variant computes what it keeps exactly as the whole
// program does: it leaves out only what is certainly nothing there.
//   0  everything: the crosshair, the level markers, the spectra and the filter curve;
//   1  the spectra, away from the filter curve;
//   2  the spectra well below both lines: under both curves, no line;
//   3  the filter curve, above both spectrum lines.
#vertex___
#version 330

in vec2 aPosition;

out vec2 FragPos;

void main()
{
    gl_Position = vec4(aPosition.x, -aPosition.y, 0.0, 1.0);
    FragPos = vec2(aPosition.x * 0.5 + 0.5, aPosition.y * 0.5 + 0.5);
}

#fragment___
#version 330

#ifndef LINE_VARIANT
#define LINE_VARIANT 0
#endif

in vec2 FragPos;

uniform sampler2D materialTex;
uniform vec4 dataTexResolution;   // values per row, rows in use, texture width, texture height
uniform vec2 resolution;          // plot width and height in pixels
uniform vec3 dividePos;           // x of 20 Hz, x of 20 kHz, y of -60 dB
uniform vec4 divideColAbove;
uniform vec4 divideColBelow;
uniform vec4 mainLineColour;
uniform vec2 mainLineThickness;
uniform vec4 fftLineColour;
uniform vec2 fftLineThickness;
uniform vec4 maskH;
uniform vec4 maskV;
uniform vec3 lineAlpha;
uniform vec3 mousePosAndAlpha;
uniform vec2 dcLevel;
uniform vec3 plotMinY;
uniform vec3 plotMaxY;
uniform vec3 plotMinX;
uniform vec3 plotMaxX;
uniform vec4 backgroundColour;

out vec4 FragColor;

// Smooth ramp from a to b; falls when a > b, and is a step at a when both edges are equal.
float ramp(float a, float b, float x)
{
    if (a == b)
        return x < a ? 0.0 : 1.0;

    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The pixel position of column i of a layer row, divided by the plot height.
float getValue(float i, int row)
{
    int column = int(clamp(i, 0.0, dataTexResolution.z - 1.0));
    int texRow = int(dataTexResolution.w) - 1 - row;
    vec3 bytes = floor(texelFetch(materialTex, ivec2(column, texRow), 0).rgb * 255.0 + 0.5);
    float fixedPoint = bytes.r * 65536.0 + bytes.g * 256.0 + bytes.b;
    return (fixedPoint / 512.0 - 200.0) / resolution.y;
}

// The curve of a row at the normalised position x, linear between columns.
float curveAt(float x, int row)
{
    float c = x * dataTexResolution.x;
    float l = floor(c);
    float r = ceil(c);

    if (l == r)
        return getValue(l, row);

    return mix(getValue(l, row), getValue(r, row), c - l);
}

float segmentDistanceSquared(vec2 q, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float lengthSquared = dot(ab, ab);
    float s = lengthSquared > 0.0 ? clamp(dot(q - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    vec2 d = q - (a + s * ab);
    return dot(d, d);
}

// Distance from p to the curve of a row, both axes in units of the plot height.
float lineSDF(vec2 p, int row, float thickness)
{
    if (lineAlpha[row] == 0.0)
        return 0.0;

    float n = dataTexResolution.x;
    float u = 1.5 * thickness / resolution.y;
    float ar = resolution.y / resolution.x;
    float c = p.x * n;
    float l = floor(c);
    float r = ceil(c);

    if (l == r)
        r = l + 1.0;

    vec2 a0 = vec2((l - 1.0) / n / ar, getValue(l - 1.0, row));
    vec2 a1 = vec2(l / n / ar, getValue(l, row));
    vec2 a2 = vec2(r / n / ar, getValue(r, row));
    vec2 a3 = vec2((r + 1.0) / n / ar, getValue(r + 1.0, row));
    vec2 q = vec2(p.x / ar, p.y);

    float highest = max(max(a0.y, a1.y), max(a2.y, a3.y));
    float lowest = min(min(a0.y, a1.y), min(a2.y, a3.y));

    if (p.y - highest > 10.0 * u || lowest - p.y > 10.0 * u)
        return 10.0 * u;

    float d = min(segmentDistanceSquared(q, a1, a2),
                  min(segmentDistanceSquared(q, a0, a1), segmentDistanceSquared(q, a3, a2)));
    return sqrt(d);
}

float drawLine(vec2 p, int row, float thickness)
{
    return 1.0 - ramp(0.0, 1.5 * thickness / resolution.y, lineSDF(p, row, thickness));
}

void main()
{
    vec2 p = FragPos;
    float W = resolution.x;
    float H = resolution.y;
    vec2 P = p * resolution;
    float t = fftLineThickness.x;
    float T = mainLineThickness.x;
    vec2 mouse = mousePosAndAlpha.xy;
    float crosshairAlpha = mousePosAndAlpha.z;
    float px = floor(P.x);
    float py = floor(P.y);

#if LINE_VARIANT == 0
    // Crosshair: the mouse column fades out upwards, the mouse row fades out to the right,
    // and both dim near the mouse, less so as the crosshair fades in.
    float vertical = (px == mouse.x ? 1.0 : 0.0) * (1.0 - ramp(0.5, H, mouse.y - py));
    float horizontal = (py == mouse.y ? 1.0 : 0.0) * (1.0 - ramp(0.5, W / 4.0, px - mouse.x));
    float g = 200.0 - 200.0 * crosshairAlpha;
    float gap = 0.4 + 0.6 * ramp(5.0 * t + g, 30.0 * t + g, distance(mouse, P));
    float crosshair = max(vertical, horizontal) * gap;
#endif

    // Bands beyond 20 kHz and below 20 Hz.
    float beyond = ramp(0.9 * dividePos.y / W, 1.2 * dividePos.y / W, p.x);
    float lowEdge = max(0.0, dividePos.x);
    float below = 1.0 - ramp(0.8 * lowEdge / W, 1.2 * lowEdge / W, p.x);

    float edge = (1.0 - ramp(1.0, 4.0, P.x)) + (1.0 - ramp(1.0, 4.0, W - P.x));

    float m = ramp(maskH.x, maskH.z, P.x) * (1.0 - ramp(maskH.w, maskH.y, P.x))
            * ramp(maskV.x, maskV.z, P.y) * (1.0 - ramp(maskV.w, maskV.y, P.y));
    float inMask = 0.1 + 0.9 * m;
    float notInMask = 1.0 - inMask;

    bool spectraArea = P.y > min(plotMinY[1], plotMinY[2])
                       && ((plotMinX[1] <= P.x && P.x <= plotMaxX[1]) || (plotMinX[2] <= P.x && P.x <= plotMaxX[2]));
    bool curveArea = plotMinY[0] < P.y && P.y < plotMaxY[0] && plotMinX[0] <= P.x && P.x <= plotMaxX[0];

    vec4 result = vec4(0.0);
    vec4 fftColour = fftLineColour;

#if LINE_VARIANT == 3
    // Above both lines the spectra leave the background at alpha 0.
    if (spectraArea)
        result = vec4(backgroundColour.rgb, 0.0);
#else
    if (spectraArea)
    {
        float alphas[2];

        for (int k = 1; k <= 2; ++k)
        {
            float v = curveAt(p.x, k);
            float fill = 0.18 + pow(0.12 / max(2.0 * (0.05 + p.y - v), 0.01), 2.0);
#if LINE_VARIANT == 2
            alphas[k - 1] = lineAlpha[k] * 0.5 * fill;
#else
            float under = step(0.0, p.y - v);
            float line = drawLine(p, k, t);
            alphas[k - 1] = max(under * lineAlpha[k] * 0.5 * fill, line * lineAlpha[k] * 0.8);
#endif
        }

        fftColour.rgb = mix(fftColour.rgb, divideColAbove.rgb, beyond);
        fftColour.rgb = mix(fftColour.rgb, divideColBelow.rgb, below);
        fftColour.rgb += vec3(0.3 * max(beyond, below));

        result = mix(backgroundColour, fftColour, alphas[0]);
        result = max(result, fftColour * alphas[1]);
    }
#endif

#if LINE_VARIANT == 0 || LINE_VARIANT == 3
    if (curveArea)
    {
        float d = lineSDF(p, 0, T);
        float u = 2.0 * T / H;
        float core = 1.0 - ramp(0.0, u, d);
        float glow = pow(1.0 - ramp(0.0, 4.0 * u, d), 1.5) * (0.4 + 0.6 * notInMask);
        vec4 colour = mainLineColour;
        colour.rgb = mix(colour.rgb, divideColAbove.rgb, beyond);
        colour.rgb = mix(colour.rgb, divideColBelow.rgb, below);
        result = mix(result, colour, max(core, glow) * lineAlpha[0]);
    }
#endif

    result *= 1.0 - edge;

#if LINE_VARIANT == 0
    result.rgb = mix(result.rgb, vec3(0.9), crosshair * crosshairAlpha);
    result.a = max(crosshair * crosshairAlpha * 0.8, result.a);
#endif

    result.a *= inMask;

#if LINE_VARIANT == 0
    // Reference-level markers of the two spectra at the left edge.
    if (P.x < 8.0 * t)
    {
        for (int k = 0; k < 2; ++k)
        {
            float bar = dcLevel[k] - P.y < 1.0 ? 0.3 : 0.0;
            float weight = 0.3 + 0.7 * ramp(-20.0 * t, 20.0 * t, dividePos.z - P.y);
            bar = max(bar, 1.0 - ramp(0.0, 3.0 * t, abs(P.y - dcLevel[k]))) * lineAlpha[k + 1] * weight;
            result.rgb = mix(result.rgb, fftColour.rgb, bar);
            result.a = max(bar, result.a);
        }
    }
#endif

    float noise = fract(sin(dot(P, vec2(12.9898, 78.233))) * 43758.5453);
    float dither = mix(-0.5 / 255.0, 0.5 / 255.0, noise);
    FragColor = vec4(pow(max(result.rgb + vec3(dither), vec3(0.0)), vec3(1.0 / 2.2)), result.a);
}
