#version 410 core
// Terrain chunks: shared-grid vertices (position and normal) or per-tile vertices that carry their
// own texture coordinate and the cell's two texture ids; ground meshes use the per-tile layout.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in uvec2 aTextureIds;

uniform mat4 MVP;
uniform mat4 model;
uniform vec4 reflectionClipPlane;
uniform vec4 reflectionClipFloor;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
flat out uvec2 vTextureIds;

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(model) * aNormal;
    vUV = aUV;
    vTextureIds = aTextureIds;
    gl_ClipDistance[0] = dot(world, reflectionClipPlane);
    gl_ClipDistance[1] = dot(world, reflectionClipFloor);
    gl_Position = MVP * vec4(aPos, 1.0);
}
