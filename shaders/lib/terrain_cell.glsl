// Where a world position falls on the terrain's cell grid. Height point (x, z) stands at the cell
// centre (16x + 8, 16z + 8); a tile runs from one height point to the next.
uniform float tileWidth;
uniform float terrainWidth;
uniform float terrainHeight;

// The cell on a map of the given size in cells.
ivec2 terrainCellOf(vec2 worldXZ, vec2 cells)
{
    vec2 cell = floor((worldXZ - 0.5 * tileWidth) / tileWidth);
    return ivec2(clamp(cell, vec2(0.0), cells - 1.0));
}

// The cell, with terrainWidth and terrainHeight counting cells.
ivec2 terrainCell(vec2 worldXZ)
{
    return terrainCellOf(worldXZ, vec2(terrainWidth, terrainHeight));
}

vec2 terrainTileLocal(vec2 worldXZ)
{
    return fract((worldXZ - 0.5 * tileWidth) / tileWidth);
}

// Texture coordinate within a tile for a texture direction (0..3): corners A (0,0), B (1,0),
// C (0,1), D (1,1) take the coordinates of the direction's row.
vec2 terrainDirectionUV(vec2 local, int direction)
{
    if (direction == 1) return vec2(local.y, 1.0 - local.x);
    if (direction == 2) return vec2(1.0 - local.x, 1.0 - local.y);
    if (direction == 3) return vec2(1.0 - local.y, local.x);
    return local;
}
