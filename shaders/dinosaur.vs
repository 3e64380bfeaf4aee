#version 410 core
// Creatures and other legacy models animated through the shared animation texture.
#include "lib/model_vertex.glsl"
#include "lib/model_pose.glsl"

out vec2 vUV;
out vec3 vNormal;
out vec4 vWorld;

void main()
{
    vec3 posed = posedPosition(aPos, aOwner);
    vec3 normal = animatedNormal(aNormal, aOwner);
    placeVertex(posed, normal, vWorld, vNormal);
    vUV = aUV;
#ifndef USE_TESSELLATION
    gl_Position = projection_view * vWorld;
#endif
}
