#version 410 core
// The ocean sheet that carries a sea past the map border: each vertex starts on the border and is
// pushed outward by its reach, the second reach component scaling with the ocean's extent.
layout(location = 0) in vec2 basePos;
layout(location = 1) in vec2 outDir;
layout(location = 2) in vec2 reach;
layout(location = 3) in float cell;

uniform mat4 MVP;
uniform mat4 model;
uniform float oceanExtent;
uniform float waterLevel;

out vec3 vWorld;
out float vCell;

void main()
{
    vec2 xz = basePos + outDir * (reach.x + reach.y * oceanExtent);
    vec3 position = vec3(xz.x, waterLevel, xz.y);
    vWorld = (model * vec4(position, 1.0)).xyz;
    vCell = cell;
    gl_Position = MVP * vec4(position, 1.0);
}
