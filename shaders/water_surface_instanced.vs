#version 410 core
// Water surface quads of the main view (and, with WATER_RAYS_PASS, of the ray-traced reflection
// pass): each instance's quad at its body's level, its corners leaning to their neighbours, clipped
// by the reflection view's planes. The ocean border blend fades the surface detail toward the
// borders that a sea continues.
#include "lib/water_quad.glsl"

uniform mat4 MVP;
uniform mat4 model;
uniform float tileWidth;
uniform float terrainWidth;
uniform float terrainHeight;
uniform vec4 oceanBorders;   // west, east, north, south
uniform vec4 reflectionClipPlane;
uniform vec4 reflectionClipFloor;

out vec3 vWorld;
out float vBorderBlend;
flat out int vTextureId;
flat out int vDanger;

// 1 inside the map, falling to 0 over the last eight tiles toward a border the ocean continues.
float oceanBorderBlend(vec2 cell)
{
    vec2 size = max(vec2(terrainWidth, terrainHeight), vec2(1.0));
    vec4 toBorder = vec4(cell.x, size.x - cell.x, cell.y, size.y - cell.y);
    vec4 fade = mix(vec4(1.0), clamp(toBorder / 8.0, 0.0, 1.0), step(0.5, oceanBorders));
    return min(min(fade.x, fade.y), min(fade.z, fade.w));
}

void main()
{
    vec4 world = model * vec4(waterQuadPosition(tileWidth), 1.0);
    vWorld = world.xyz;
    vBorderBlend = oceanBorderBlend(waterQuadTile() + localPos);
    vTextureId = waterQuadTexture();
    vDanger = waterQuadDanger() ? 1 : 0;
    gl_ClipDistance[0] = dot(world, reflectionClipPlane);
    gl_ClipDistance[1] = dot(world, reflectionClipFloor);
    gl_Position = MVP * vec4(waterQuadPosition(tileWidth), 1.0);
}
