#version 410 core
// The map-edge water curtain: one vertical quad per border edge of a water quad, hanging from the
// water surface down to its bottom and facing into the map. Per instance: the packed border vertex
// (x in bits 0-11, z in bits 12-23, side in bits 24-25: 0 west, 1 east, 2 north, 3 south) and the
// curtain's bottom height.
layout(location = 0) in vec2 localPos;     // x along the edge, y 0 at the top and 1 at the bottom
layout(location = 1) in uint edgePacked;
layout(location = 2) in float bottomY;

uniform mat4 MVP;
uniform mat4 model;
uniform float tileWidth;
uniform float waterLevel;

out vec3 vWorld;
out float vDepthShare;   // 0 at the surface, 1 at the bottom

void main()
{
    vec2 vertex = vec2(float(edgePacked & 0xFFFu), float((edgePacked >> 12) & 0xFFFu));
    uint side = (edgePacked >> 24) & 3u;
    vec2 start = vertex + 0.5;
    vec2 along = vec2(0.0, 1.0);
    if (side == 1u) start.x += 1.0;
    if (side >= 2u) along = vec2(1.0, 0.0);
    if (side == 3u) start.y += 1.0;
    vec2 xz = (start + along * localPos.x) * tileWidth;
    float bottom = min(bottomY, waterLevel);
    vec3 position = vec3(xz.x, mix(waterLevel, bottom, localPos.y), xz.y);
    vWorld = (model * vec4(position, 1.0)).xyz;
    vDepthShare = localPos.y;
    gl_Position = MVP * vec4(position, 1.0);
}
