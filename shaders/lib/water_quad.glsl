#ifndef KR_WATER_QUAD_INCLUDED
#define KR_WATER_QUAD_INCLUDED
// The water service's instanced unit quad. Per instance: the packed tile (x in bits 0-11, z in bits
// 12-23, water texture id in bits 24-30, danger in bit 31) and the height offsets of the four
// corners from the body's level as signed bytes, corners (x, z), (x + 1, z), (x, z + 1) and
// (x + 1, z + 1) from the lowest byte up. A quad runs from height point (x, z) to (x + 1, z + 1);
// height point i stands at (i + 0.5) tiles.
layout(location = 0) in vec2 localPos;
layout(location = 1) in uint tileDataPacked;
layout(location = 2) in uint cornerOffsetsPacked;

uniform float waterLevel;

vec2 waterQuadTile()
{
    return vec2(float(tileDataPacked & 0xFFFu), float((tileDataPacked >> 12) & 0xFFFu));
}

float waterCornerOffset()
{
    uint corner = uint(localPos.x + 0.5) + 2u * uint(localPos.y + 0.5);
    int offset = int((cornerOffsetsPacked >> (8u * corner)) & 0xFFu);
    return float(offset >= 128 ? offset - 256 : offset);
}

// The corner's world position, before the view's model matrix.
vec3 waterQuadPosition(float tile)
{
    vec2 xz = (waterQuadTile() + localPos + 0.5) * tile;
    return vec3(xz.x, waterLevel + waterCornerOffset(), xz.y);
}

int waterQuadTexture()
{
    return int((tileDataPacked >> 24) & 0x7Fu);
}

bool waterQuadDanger()
{
    return (tileDataPacked >> 31) != 0u;
}
#endif
