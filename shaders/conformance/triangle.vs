#version 410 core
// Conformance geometry: clip-space position and texture coordinate, optionally instanced along x.
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;

uniform float uDepth;

out vec2 vUV;

void main()
{
    vUV = aUV;
    gl_Position = vec4(aPos, uDepth, 1.0);
}
