// The spans of the curve pass, in the coordinates of the full-screen quad of the line program: drawn
// into the depth buffer only, so that each variant of the line program shades its own spans.
#vertex___
#version 330

in vec2 aPosition;

void main()
{
    gl_Position = vec4(aPosition.x, -aPosition.y, 0.0, 1.0);
}

#fragment___
#version 330

out vec4 FragColor;

void main()
{
    FragColor = vec4(0.0);
}
