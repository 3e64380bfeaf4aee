#version 410 core
// The full-screen quad of the post chain: clip-space position and texture coordinates.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;

out vec2 TexCoords;

void main()
{
    TexCoords = aTexCoord;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
