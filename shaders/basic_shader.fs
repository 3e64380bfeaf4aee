#version 410 core
// Props and world objects: the skin with its wounds.
#include "lib/model_shading.glsl"

in vec2 vUV;
in vec3 vNormal;
in vec4 vWorld;
out vec4 fragColor;

void main()
{
    fragColor = shadeModel(vUV, vNormal);
}
