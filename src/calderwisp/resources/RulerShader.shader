// Grid and marker lines: line segments in pixels relative to the grid origin, faded at the plot edges.
#vertex___
#version 330

in vec2 aPosition;

uniform vec2 resolution;
uniform vec2 position;
uniform vec4 mousePosAndAlpha;

out vec2 FragPos;

void main()
{
    // Horizontal zoom around the mouse column; z = 0 leaves positions unchanged.
    float k = 3.0 * mousePosAndAlpha.w;
    vec2 p = aPosition;
    p.x = p.x * (1.0 + k) - mousePosAndAlpha.x * k;

    // One pixel lower, so a line at y lies on the pixel row below it.
    float x = 2.0 * (p.x + position.x) / resolution.x - 1.0;
    float y = 2.0 * (p.y + position.y + 1.0) / resolution.y - 1.0;
    gl_Position = vec4(x, -y, 0.0, 1.0);
    FragPos = p;
}

#fragment___
#version 330

in vec2 FragPos;

uniform vec4 lineColour;
uniform vec2 resolution;
uniform vec4 maskH;
uniform vec4 maskV;

out vec4 FragColor;

// Smooth ramp from a to b; falls when a > b, and is a step at a when both edges are equal.
float ramp(float a, float b, float x)
{
    if (a == b)
        return x < a ? 0.0 : 1.0;

    float t = clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

void main()
{
    float fade = ramp(maskH.x, maskH.z, FragPos.x) * (1.0 - ramp(maskH.w, maskH.y, FragPos.x))
               * ramp(maskV.x, maskV.z, FragPos.y) * (1.0 - ramp(maskV.w, maskV.y, FragPos.y));

    FragColor = vec4(lineColour.rgb, lineColour.a * fade);
}
