#version 410 core
// Water quads in the map editor: the surface quads at their bodies' levels, flat, with the tile's
// water texture and danger mark.
#include "lib/water_quad.glsl"

uniform mat4 MVP;
uniform mat4 model;
uniform float tileWidth;

out vec3 vWorld;
flat out int vTextureId;
flat out int vDanger;

void main()
{
    vec3 position = waterQuadPosition(tileWidth);
    vWorld = (model * vec4(position, 1.0)).xyz;
    vTextureId = waterQuadTexture();
    vDanger = waterQuadDanger() ? 1 : 0;
    gl_Position = MVP * vec4(position, 1.0);
}
