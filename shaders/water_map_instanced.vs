#version 410 core
// Water quads seen by the area map, at their bodies' levels.
#include "lib/water_quad.glsl"

uniform mat4 MVP;
uniform mat4 model;
uniform float tileWidth;

out vec3 vWorld;
flat out int vTextureId;

void main()
{
    vec3 position = waterQuadPosition(tileWidth);
    vWorld = (model * vec4(position, 1.0)).xyz;
    vTextureId = waterQuadTexture();
    gl_Position = MVP * vec4(position, 1.0);
}
