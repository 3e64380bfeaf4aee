#ifndef KR_RAY_SHADOWS_INCLUDED
#define KR_RAY_SHADOWS_INCLUDED
// The ray scene's reading side for light (USE_RAY_QUERY; the including shader enables
// GL_EXT_ray_query). "uScene" holds the terrain (custom index 0, mask 1) and every model
// placement (custom index = the model's first record, mask 2); "uCreatures" the bodies near the
// viewer. "RayCutouts" holds the hit records in pairs: record r is rayCutouts[2r] and [2r + 1],
// a triangle's three texture coordinates, then its mask or colour layer and whether it sways.
// A model's header pair sits just before its first record: (cutout triangles, 1 when it has
// opaque triangles, colour layer, 0).
uniform accelerationStructureEXT uScene;
uniform accelerationStructureEXT uCreatures;
layout(std430) readonly buffer RayCutouts {
    vec4 rayCutouts[];
};
uniform sampler2DArray uRayAlphaMasks;   // 255 where a model's texel is solid
uniform sampler2DArray uRayColours;      // layer 0 mid-grey, one layer per textured model
uniform bool rayTracedShadows = false;
uniform bool rayCreatures = false;
uniform float rayShadowSunRadius = 0.012;        // the sun disc's angular radius
uniform bool raySoftShadows = true;
uniform float rayLeafOpacity = 0.7;              // share of the light a solid leaf texel stops
uniform vec3 rayLightDirection = vec3(-0.4, -0.85, -0.4); // the direction the light travels
uniform vec3 rayLiveFoliageCenter = vec3(0.0);   // where the creature shadow pass casts swaying leaves itself
uniform float rayLiveFoliageRadius = 0.0;

const float KR_RAY_SUN_REACH = 100000.0;

// The texture coordinates of a record's triangle at barycentrics (b1, b2).
vec2 krRayRecordUV(uint record, vec2 bary)
{
    vec4 first = rayCutouts[2u * record];
    vec4 second = rayCutouts[2u * record + 1u];
    return first.xy * (1.0 - bary.x - bary.y) + first.zw * bary.x + second.xy * bary.y;
}

// How solid the cut-out texel under a candidate hit is, 0 cut away to 1 solid.
float krRayCutoutAlpha(uint record, vec2 bary)
{
    float layer = rayCutouts[2u * record + 1u].z;
    return textureLod(uRayAlphaMasks, vec3(krRayRecordUV(record, bary), layer), 0.0).r;
}

// The light that passes along a ray, 1 clear to 0 blocked. Leaves let part of it through; a lamp
// ray ends 8 units short among the creatures, where the lamp's holder stands.
float krRayTransmission(vec3 origin, vec3 direction, float reach, bool lampRay)
{
    float transmission = 1.0;
    rayQueryEXT query;
    rayQueryInitializeEXT(query, uScene, gl_RayFlagsTerminateOnFirstHitEXT, 0xFF, origin, 0.01, direction, reach);
    while (rayQueryProceedEXT(query)) {
        if (rayQueryGetIntersectionTypeEXT(query, false) != gl_RayQueryCandidateIntersectionTriangleEXT)
            continue;
        uint record = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(query, false) +
                           rayQueryGetIntersectionPrimitiveIndexEXT(query, false));
        float alpha = krRayCutoutAlpha(record, rayQueryGetIntersectionBarycentricsEXT(query, false));
        bool sways = rayCutouts[2u * record + 1u].w > 0.5;
        if (!lampRay && sways && rayLiveFoliageRadius > 0.0) {
            vec3 hit = origin + direction * rayQueryGetIntersectionTEXT(query, false);
            float apart = length(hit.xz - rayLiveFoliageCenter.xz);
            alpha *= smoothstep(0.75 * rayLiveFoliageRadius, rayLiveFoliageRadius, apart);
        }
        transmission *= 1.0 - alpha * rayLeafOpacity;
        if (transmission < 0.02)
            rayQueryConfirmIntersectionEXT(query);
    }
    if (rayQueryGetIntersectionTypeEXT(query, true) != gl_RayQueryCommittedIntersectionNoneEXT)
        return 0.0;
    if (rayCreatures) {
        float creatureReach = lampRay ? max(reach - 8.0, 0.02) : reach;
        rayQueryEXT bodies;
        rayQueryInitializeEXT(bodies, uCreatures, gl_RayFlagsTerminateOnFirstHitEXT | gl_RayFlagsOpaqueEXT, 0xFF, origin,
                              0.01, direction, creatureReach);
        while (rayQueryProceedEXT(bodies)) {
        }
        if (rayQueryGetIntersectionTypeEXT(bodies, true) != gl_RayQueryCommittedIntersectionNoneEXT)
            return 0.0;
    }
    return transmission;
}

// Two axes across a direction, to spread rays over a disc around it.
void krRayDiscBasis(vec3 d, out vec3 across, out vec3 up)
{
    across = abs(d.y) >= 0.99 ? normalize(cross(d, vec3(1.0, 0.0, 0.0))) : normalize(cross(d, vec3(0.0, 1.0, 0.0)));
    up = cross(d, across);
}

// The sun ray to a point of its disc at a radius (a share of the disc's) and angle.
float krRaySunDiscRay(vec3 origin, vec3 d, vec3 across, vec3 up, float radius, float angle)
{
    vec3 offset = (across * cos(angle) + up * sin(angle)) * radius * rayShadowSunRadius;
    return krRayTransmission(origin, normalize(d + offset), KR_RAY_SUN_REACH, false);
}

// The sun's shadow at a fragment of this program's own surface, 0 lit to 1 shadowed. Near the
// viewer two rays spread over the sun's disc, four where they disagree (a penumbra); far away
// one ray whose disc point turns from pixel to pixel.
float krRaySunShadow(vec3 worldPos, vec3 normal, float viewDepth, vec2 pixel)
{
    vec3 d = normalize(-rayLightDirection);
    vec3 face = dot(normal, d) < 0.0 ? -normal : normal;
    vec3 origin = worldPos + face * 0.25 + d * 0.25;
    if (!raySoftShadows)
        return 1.0 - krRayTransmission(origin, d, KR_RAY_SUN_REACH, false);
    vec3 across;
    vec3 up;
    krRayDiscBasis(d, across, up);
    float turn = 6.2831853 * fract(52.9829189 * fract(0.06711056 * pixel.x + 0.00583715 * pixel.y));
    const float quarter = 1.5707963;
    if (viewDepth > 400.0)
        return 1.0 - krRaySunDiscRay(origin, d, across, up, sqrt(0.5), turn);
    float a = krRaySunDiscRay(origin, d, across, up, sqrt(1.5 / 4.0), turn);
    float b = krRaySunDiscRay(origin, d, across, up, sqrt(3.5 / 4.0), turn + quarter);
    if (abs(a - b) < 0.1)
        return 1.0 - 0.5 * (a + b);
    float c = krRaySunDiscRay(origin, d, across, up, sqrt(0.5 / 4.0), turn + 2.0 * quarter);
    float e = krRaySunDiscRay(origin, d, across, up, sqrt(2.5 / 4.0), turn + 3.0 * quarter);
    return 1.0 - 0.25 * (a + b + c + e);
}
#endif
