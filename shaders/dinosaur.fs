#version 410 core
// The skin of a legacy model with its wounds, fur shells cut into strands.
#include "lib/model_shading.glsl"

in vec2 vUV;
in vec3 vNormal;
in vec4 vWorld;
out vec4 fragColor;

uniform float uFurShell;
uniform float uFurDensity;
uniform float uFurThickness;

// Strands stand in a grid over the texture; a shell keeps the part of each cell a strand covers at
// its height.
bool furStrandAt(vec2 uv, float shell)
{
    vec2 cell = fract(uv * max(uFurDensity, 1.0)) - 0.5;
    float radius = uFurThickness * (1.0 - shell);
    return length(cell) <= radius;
}

void main()
{
    if (uFurShell > 0.0 && !furStrandAt(vUV, uFurShell))
        discard;
    fragColor = shadeModel(vUV, vNormal);
}
