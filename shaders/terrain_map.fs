#version 410 core
// Area map colouring of the ground: the cell's texture, turned by its direction, under a fixed
// top light, with the zones of ground fog tinted in.
#include "lib/terrain_cell.glsl"
#include "lib/terrain_fog.glsl"

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in uvec2 vTextureIds;
out vec4 fragColor;

uniform sampler2DArray uTerrainTextures;
uniform sampler2D uTextureIndexMap;
uniform bool slimGeometry;

void main()
{
    float layers = float(textureSize(uTerrainTextures, 0).z);
    vec4 texel = texelFetch(uTextureIndexMap, terrainCell(vWorld.xz), 0) * 255.0;
    int id = slimGeometry ? int(texel.r + 0.5) + 256 * int(texel.g + 0.5) : int(vTextureIds.x);
    vec2 uv = slimGeometry ? terrainDirectionUV(terrainTileLocal(vWorld.xz), int(texel.b + 0.5) & 3) : vUV;
    vec3 albedo = texture(uTerrainTextures, vec3(uv, clamp(float(id), 0.0, layers - 1.0))).rgb;
    float light = 0.6 + 0.4 * max(normalize(vNormal).y, 0.0);
    vec3 colour = applyGroundFog(albedo * light, vWorld, vec2(terrainWidth, terrainHeight) * tileWidth, 0.0);
    fragColor = vec4(colour, 1.0);
}
