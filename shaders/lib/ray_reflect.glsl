#ifndef KR_RAY_REFLECT_INCLUDED
#define KR_RAY_REFLECT_INCLUDED
// Reflection rays against the ray scene (USE_RAY_QUERY, after lib/ray_shadows.glsl): what a ray
// meets, coloured by the terrain's own textures or the model's colour layer, lit by the sky and
// by the sun where the sun reaches the hit.
uniform bool rayReflections = false;
uniform float rayTileWidth = 16.0;
uniform vec2 rayMapTiles = vec2(1024.0, 1024.0);
uniform vec3 raySunLight = vec3(0.75);
uniform vec3 raySkyLight = vec3(0.45);
uniform sampler2D rayTerrainIndexMap;        // per tile: texture layer (red + 256 green), quarter turns (blue)
uniform sampler2DArray rayTerrainTextures;

struct KRRayHit {
    bool found;
    vec3 colour;
    float distance;
};

const vec3 KR_RAY_CREATURE_ALBEDO = vec3(0.16, 0.13, 0.10);

vec3 krRayTerrainAlbedo(vec3 hit)
{
    vec2 tile = hit.xz / rayTileWidth - 0.5;
    ivec2 cell = clamp(ivec2(floor(tile)), ivec2(0), ivec2(rayMapTiles) - 1);
    vec4 index = texelFetch(rayTerrainIndexMap, cell, 0);
    float layer = round(index.r * 255.0) + round(index.g * 255.0) * 256.0;
    int turns = int(round(index.b * 255.0));
    vec2 f = fract(tile);
    if (turns == 1)
        f = vec2(1.0 - f.y, f.x);
    else if (turns == 2)
        f = vec2(1.0 - f.x, 1.0 - f.y);
    else if (turns == 3)
        f = vec2(f.y, 1.0 - f.x);
    return textureLod(rayTerrainTextures, vec3(f, layer), 2.0).rgb;
}

// A model hit's colour: its record follows the model's header, cut-out triangles first.
vec3 krRayModelAlbedo(uint customIndex, uint primitive, uint geometry, vec2 bary)
{
    vec4 header = rayCutouts[2u * (customIndex - 1u)];
    bool cutout = header.y == 0.0 || (header.y > 0.5 && geometry == 1u);
    uint record = cutout ? customIndex + primitive : customIndex + uint(round(header.x)) + primitive;
    return textureLod(uRayColours, vec3(krRayRecordUV(record, bary), header.z), 0.0).rgb;
}

KRRayHit krRayReflect(vec3 origin, vec3 direction, float reach)
{
    KRRayHit answer = KRRayHit(false, vec3(0.0), reach);
    vec3 albedo = vec3(0.0);
    rayQueryEXT query;
    rayQueryInitializeEXT(query, uScene, gl_RayFlagsNoneEXT, 0xFF, origin, 0.05, direction, reach);
    while (rayQueryProceedEXT(query)) {
        if (rayQueryGetIntersectionTypeEXT(query, false) != gl_RayQueryCandidateIntersectionTriangleEXT)
            continue;
        uint record = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(query, false) +
                           rayQueryGetIntersectionPrimitiveIndexEXT(query, false));
        if (krRayCutoutAlpha(record, rayQueryGetIntersectionBarycentricsEXT(query, false)) >= 0.5)
            rayQueryConfirmIntersectionEXT(query);
    }
    if (rayQueryGetIntersectionTypeEXT(query, true) != gl_RayQueryCommittedIntersectionNoneEXT) {
        answer.found = true;
        answer.distance = rayQueryGetIntersectionTEXT(query, true);
        uint customIndex = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(query, true));
        if (customIndex == 0u) {
            albedo = krRayTerrainAlbedo(origin + direction * answer.distance);
        } else {
            albedo = krRayModelAlbedo(customIndex, uint(rayQueryGetIntersectionPrimitiveIndexEXT(query, true)),
                                      uint(rayQueryGetIntersectionGeometryIndexEXT(query, true)),
                                      rayQueryGetIntersectionBarycentricsEXT(query, true));
        }
    }
    if (rayCreatures) {
        rayQueryEXT bodies;
        rayQueryInitializeEXT(bodies, uCreatures, gl_RayFlagsOpaqueEXT, 0xFF, origin, 0.05, direction, answer.distance);
        while (rayQueryProceedEXT(bodies)) {
        }
        if (rayQueryGetIntersectionTypeEXT(bodies, true) != gl_RayQueryCommittedIntersectionNoneEXT) {
            answer.found = true;
            answer.distance = rayQueryGetIntersectionTEXT(bodies, true);
            albedo = KR_RAY_CREATURE_ALBEDO;
        }
    }
    if (!answer.found)
        return answer;
    vec3 p = origin + direction * (answer.distance - 0.5);
    float sun = krRayTransmission(p, normalize(-rayLightDirection), 20000.0, false);
    answer.colour = albedo * (raySkyLight + raySunLight * sun);
    return answer;
}
#endif
