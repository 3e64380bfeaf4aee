#version 410 core
// A world object's mesh seen from its side for its billboard picture.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;

uniform mat4 uViewProj;

out vec2 vUV;

void main()
{
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
