#version 410 core
// First-person and HUD models: their vertices arrive posed by the CPU.
#include "lib/model_vertex.glsl"

uniform vec3 hitSquash;

out vec2 vUV;
out vec3 vNormal;
out vec4 vWorld;

void main()
{
    placeVertex(aPos * (vec3(1.0) + hitSquash), aNormal, vWorld, vNormal);
    vUV = aUV;
    gl_Position = projection_view * vWorld;
}
