#version 410 core
// The device's full-screen quad: clip-space corners with their texture coordinates.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;

out vec2 vUV;

void main()
{
    vUV = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
