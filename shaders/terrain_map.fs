#version 410 core
// Area map colouring of the ground: the cell's texture, turned by its direction, under a fixed top
// light brightened with height; the last stretch before the map border fades to black.
// terrainWidth and terrainHeight are world units here.
#include "lib/terrain_cell.glsl"

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in uvec2 vTextureIds;
out vec4 fragColor;

uniform sampler2DArray uTerrainTextures;
uniform sampler2D uTextureIndexMap;
uniform bool useTextureIndexMap;
uniform float maxTerrainHeight;
uniform float fadeDistance;

void main()
{
    vec2 worldSize = vec2(terrainWidth, terrainHeight);
    float layers = float(textureSize(uTerrainTextures, 0).z);
    vec4 texel = texelFetch(uTextureIndexMap, terrainCellOf(vWorld.xz, worldSize / tileWidth), 0) * 255.0;
    int id = useTextureIndexMap ? int(texel.r + 0.5) + 256 * int(texel.g + 0.5) : int(vTextureIds.x);
    vec2 uv = useTextureIndexMap ? terrainDirectionUV(terrainTileLocal(vWorld.xz), int(texel.b + 0.5) & 3) : vUV;
    vec3 albedo = texture(uTerrainTextures, vec3(uv, clamp(float(id), 0.0, layers - 1.0))).rgb;
    float height = maxTerrainHeight > 0.0 ? clamp(vWorld.y / maxTerrainHeight, 0.0, 1.0) : 0.5;
    float light = (0.6 + 0.4 * max(normalize(vNormal).y, 0.0)) * (0.9 + 0.2 * height);
    vec3 colour = albedo * light;
    vec2 toBorder = min(vWorld.xz, worldSize - vWorld.xz);
    float edge = fadeDistance > 0.0 ? clamp(min(toBorder.x, toBorder.y) / fadeDistance, 0.0, 1.0) : 1.0;
    fragColor = vec4(colour * edge, 1.0);
}
