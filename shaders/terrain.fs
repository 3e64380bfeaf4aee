#version 410 core
// Terrain ground: the cell's texture layer turned by its texture direction, blended across soft
// edges, with detail noise, sun and ambient light or the classic light map, dynamic lights,
// lightning, rain darkening and ground fog zones. Shared-grid chunks read the cell's texture id
// and direction from the texture index map (RGBA8: id low, id high, direction, hard-edge bits)
// and its secondary id from uTextureIndexMapB (RG8); per-tile chunks carry both in the vertex.
#include "lib/terrain_cell.glsl"
#include "lib/terrain_fog.glsl"

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
flat in uvec2 vTextureIds;
out vec4 fragColor;

uniform sampler2DArray uTerrainTextures;
uniform sampler2D uTextureIndexMap;
uniform sampler2D uTextureIndexMapB;
uniform sampler2D uDetailTexture;
uniform sampler2D classicLightmap;
uniform sampler2D skyTexture;
uniform sampler2DArray uSurfaceMaterial;
uniform bool hasSurfaceMaterials;
uniform int uDerivedSlotBase;
uniform uvec4 uSurfMatSlots[16];

uniform bool slimGeometry;
uniform bool groundMesh;
uniform bool edgeBlending;
uniform float blendWidth;
uniform bool debugSplatEdges;
uniform bool enableClassicLightmap;
uniform bool classicLightmapFull;

uniform vec3 cameraPos;
uniform float time;
uniform float view_distance;
uniform float visibilityMultiplier;
uniform vec4 distanceColor;
uniform float sunStrength;
uniform float ambientScale;
uniform float terrainSunSheen;
uniform float dawnFogIntensity;
uniform int timeOfDay;
uniform vec3 sunWorldDir;
uniform vec3 sunColor;
uniform bool airlightEnabled;
uniform float lightningFlash;
uniform vec3 lightningDir;
uniform vec3 lightningColor;
uniform int numDynamicLights;
uniform vec3 dynLightPos[8];
uniform vec3 dynLightColor[8];
uniform vec4 dynLightParams[8];
uniform int lightAmplificationMode;
uniform float rainIntensity;
uniform float weatherVeil;
uniform vec3 weatherVeilTint;
uniform float cloudShadowStrength;
uniform float terrainCloudExposure;
uniform bool hdrEnabled;

struct Cell {
    int id;
    int direction;
    int hardEdges;
};

Cell cellAt(ivec2 cell)
{
    vec4 texel = texelFetch(uTextureIndexMap, cell, 0) * 255.0;
    return Cell(int(texel.r + 0.5) + 256 * int(texel.g + 0.5), int(texel.b + 0.5) & 3, int(texel.a + 0.5));
}

vec3 layerColour(int id, vec2 uv)
{
    float layers = float(textureSize(uTerrainTextures, 0).z);
    return texture(uTerrainTextures, vec3(uv, clamp(float(id), 0.0, layers - 1.0))).rgb;
}

// The cell's own texture, blended toward its east and south neighbours across soft edges.
vec3 sharedGridAlbedo()
{
    ivec2 cell = terrainCell(vWorld.xz);
    vec2 local = terrainTileLocal(vWorld.xz);
    Cell here = cellAt(cell);
    vec3 albedo = layerColour(here.id, terrainDirectionUV(local, here.direction));
    if (!edgeBlending || blendWidth <= 0.0) return albedo;
    ivec2 limit = ivec2(terrainWidth - 1.0, terrainHeight - 1.0);
    float band = 0.5 * blendWidth;
    if (local.x > 1.0 - band && (here.hardEdges & 1) == 0 && cell.x < limit.x) {
        Cell east = cellAt(cell + ivec2(1, 0));
        float w = 0.5 * (local.x - (1.0 - band)) / band;
        albedo = mix(albedo, layerColour(east.id, terrainDirectionUV(local, east.direction)), w);
    }
    if (local.y > 1.0 - band && (here.hardEdges & 2) == 0 && cell.y < limit.y) {
        Cell south = cellAt(cell + ivec2(0, 1));
        float w = 0.5 * (local.y - (1.0 - band)) / band;
        albedo = mix(albedo, layerColour(south.id, terrainDirectionUV(local, south.direction)), w);
    }
    if (debugSplatEdges && (here.hardEdges & 3) != 0) albedo = mix(albedo, vec3(1.0, 0.0, 1.0), 0.5);
    return albedo;
}

vec3 dynamicLight(vec3 normal)
{
    vec3 light = vec3(0.0);
    for (int i = 0; i < numDynamicLights && i < 8; ++i) {
        vec3 toLight = dynLightPos[i] - vWorld;
        float range = max(dynLightParams[i].x, 1.0);
        float falloff = clamp(1.0 - length(toLight) / range, 0.0, 1.0);
        light += dynLightColor[i] * falloff * max(dot(normal, normalize(toLight)), 0.0);
    }
    return light;
}

vec3 lighting(vec3 normal)
{
    vec2 cellUV = (vec2(terrainCell(vWorld.xz)) + terrainTileLocal(vWorld.xz) + 0.5) / vec2(terrainWidth, terrainHeight);
    if (enableClassicLightmap && classicLightmapFull) {
        return vec3(texture(classicLightmap, cellUV).r * 2.0);
    }
    float sun = max(dot(normal, normalize(sunWorldDir)), 0.0) * sunStrength;
    if (enableClassicLightmap) sun *= texture(classicLightmap, cellUV).r;
    float cloud = 1.0 - cloudShadowStrength * 0.2;
    vec3 light = (airlightEnabled ? sunColor : vec3(1.0)) * sun * cloud * terrainCloudExposure;
    light += vec3(0.45 * ambientScale);
    light += lightningColor * lightningFlash * max(dot(normal, normalize(lightningDir)), 0.0);
    light += dynamicLight(normal);
    if (lightAmplificationMode > 0) light = vec3(dot(light, vec3(0.333))) * vec3(0.4, 1.0, 0.4) * 2.0;
    return light;
}

void main()
{
    vec3 normal = normalize(vNormal);
    bool perTile = !slimGeometry || groundMesh;
    vec3 albedo = perTile ? layerColour(int(vTextureIds.x), vUV) : sharedGridAlbedo();
    float detail = texture(uDetailTexture, vWorld.xz / 64.0).r;
    albedo *= 0.9 + 0.2 * detail;
    albedo *= 1.0 - 0.3 * rainIntensity;
    vec3 colour = albedo * lighting(normal);
    colour = mix(colour, weatherVeilTint, clamp(weatherVeil, 0.0, 1.0));
    float distance = length(vWorld - cameraPos);
    float fade = clamp(distance / max(view_distance * visibilityMultiplier, 1.0), 0.0, 1.0);
    colour = mix(colour, distanceColor.rgb, fade * fade * (1.0 - 0.5 * dawnFogIntensity));
    colour = applyGroundFog(colour, vWorld, vec2(terrainWidth, terrainHeight) * tileWidth, time);
    if (!hdrEnabled) colour = clamp(colour, 0.0, 1.0);
    fragColor = vec4(colour, 1.0);
}
