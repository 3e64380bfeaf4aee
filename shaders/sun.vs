#version 410 core
// The sun's full-screen quad; the fragment stage works in normalised device coordinates.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexCoord;
out vec2 ndcPosition;

void main()
{
    ndcPosition = aPosition;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
