#version 410 core
// Depth of a posed legacy model, for shadow and depth passes.
#include "lib/model_vertex.glsl"
#include "lib/model_pose.glsl"

out vec2 vUV;

void main()
{
    vec4 world;
    vec3 normal;
    placeVertex(posedPosition(aPos, aOwner), aNormal, world, normal);
    vUV = aUV;
    gl_Position = projection_view * world;
}
