#version 410 core
// Terrain depth for shadow maps and the camera's depth prepass: world positions from either vertex
// layout through the light's (or the camera's) view-projection. RAY_PREPASS also passes on each
// pixel's surface for the ray visibility phase.
layout(location = 0) in vec3 aPos;

uniform mat4 lightSpaceMatrix;
#ifdef RAY_PREPASS
#define KR_RAY_PREPASS_VERTEX 1
#include "lib/ray_prepass.glsl"
#endif

void main()
{
#ifdef RAY_PREPASS
    krRayPrepassVertex(aPos);
#endif
    gl_Position = lightSpaceMatrix * vec4(aPos, 1.0);
}
