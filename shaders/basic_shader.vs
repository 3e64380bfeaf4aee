#version 410 core
// Props and world objects: posed like creatures, without tessellation.
#include "lib/model_vertex.glsl"
#include "lib/model_pose.glsl"

out vec2 vUV;
out vec3 vNormal;
out vec4 vWorld;

void main()
{
    placeVertex(posedPosition(aPos, aOwner), animatedNormal(aNormal, aOwner), vWorld, vNormal);
    vUV = aUV;
    gl_Position = projection_view * vWorld;
}
