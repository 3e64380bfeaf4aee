#version 410 core
// Depth of one world-object instance for a shadow map; the sway weight travels on for the band test.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 3) in float aFaceValue;
layout(location = 10) in vec3 aSway; // x: sway weight (0 rigid)

uniform mat4 lightSpaceMatrix;
uniform mat4 model;

out vec2 vUV;
out float vFaceValue;
out float vSwayWeight;
#ifdef RAY_PREPASS
#define KR_RAY_PREPASS_VERTEX 1
#include "lib/ray_prepass.glsl"
#endif

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    vUV = aUV;
    vFaceValue = aFaceValue;
    vSwayWeight = aSway.x;
#ifdef RAY_PREPASS
    krRayPrepassVertex(world.xyz);
#endif
    gl_Position = lightSpaceMatrix * world;
}
