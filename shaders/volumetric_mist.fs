#version 410 core
// The map's fog zones marched along every sightline at half resolution: location 0 the fog
// colour times its density with the density in alpha, location 1 the distance fogged over.
#include "lib/area_fog.glsl"

in vec2 TexCoords;
layout(location = 0) out vec4 MistColour;
layout(location = 1) out float MistDistance;

uniform sampler2D depthTexture;
uniform sampler2DArray fogWeightTexture;
uniform sampler2DArray fogFields;
uniform bool useFogNoise;
uniform float fogNoiseStrength;
uniform float fogNoiseWorldScale = 1024.0;
uniform float fogCeilingVariance;
uniform float fogCeilingWorldScale = 2048.0;
uniform mat4 inverseViewProjection;
uniform vec3 cameraPos;
uniform float nearPlane = 0.1;
uniform float farPlane = 10000.0;
uniform float time;
uniform int numFogZones;
uniform vec3 fogColors[16];
uniform float fogLimits[16];
uniform float fogTransparencies[16];
uniform float fogAltitudes[16];
uniform float fogEmissive[16];
uniform float terrainWidth;
uniform float terrainHeight;
uniform float tileWidth;
uniform float heightmapScale = 4.0;
uniform float skyRayLength = 2000.0;
uniform float duskWeight;
uniform float nightWeight;
uniform int marchSteps;

const float kSkyDistance = 1.0e7;

bool isSky(float d) { return d >= 1.0 - (0.01 * nearPlane) / (0.99 * (farPlane - nearPlane)); }

vec3 worldAt(vec2 uv, float d)
{
    vec4 p = inverseViewProjection * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}

vec2 mapUV(vec3 p)
{
    return clamp(p.xz / max(vec2(terrainWidth, terrainHeight) * tileWidth, vec2(1.0)), 0.0, 1.0);
}

float zoneWeight(int zone, vec3 p) { return textureLod(fogWeightTexture, vec3(mapUV(p), float(zone)), 0.0).r; }

// The structure's extra fog along the segment below the ceiling, in legacy units.
float marchStructureDelta(vec3 rayDir, float rayLength, float ceiling, float pixelAngle)
{
    bool billows = useFogNoise && fogNoiseStrength > 0.001;
    bool rolling = useFogNoise && fogCeilingVariance > 0.001;
    if ((!billows && !rolling) || marchSteps < 1) return 0.0;
    float top = ceiling + (rolling ? fogCeilingVariance : 0.0);
    float start = 0.0;
    float end = rayLength;
    if (abs(rayDir.y) > 1e-5) {
        float crossing = (top - cameraPos.y) / rayDir.y;
        if (rayDir.y > 0.0) end = min(end, max(crossing, 0.0));
        else start = clamp(crossing, 0.0, end);
    } else if (cameraPos.y > top) {
        return 0.0;
    }
    if (end <= start) return 0.0;
    float stepLength = (end - start) / float(marchSteps);
    float sum = 0.0;
    for (int i = 0; i < marchSteps && i < 64; ++i) {
        float along = start + (float(i) + 0.5) * stepLength;
        vec3 p = cameraPos + rayDir * along;
        float footprint = max(max(stepLength, along * pixelAngle), 1.0);
        float lod = log2(footprint / max(fogCeilingWorldScale, 1.0) * 512.0);
        float offset = rolling ? krFogCeilingOffset(fogFields, true, fogCeilingVariance, fogCeilingWorldScale, p.xz, time, lod) : 0.0;
        float flatDepth = max(ceiling - p.y, 0.0);
        float rolled = max(ceiling + offset - p.y, 0.0);
        float structure = 1.0;
        if (billows && rolled > 0.0) {
            vec3 q = vec3(p.x + 0.6 * rolled, p.y, p.z - 0.35 * rolled);
            float field = krFogBillow(fogFields, true, fogNoiseStrength, fogNoiseWorldScale, q.xz, time, lod);
            structure = mix(field, mix(1.0, field, 0.3), smoothstep(0.0, 24.0, rolled));
        }
        sum += rolled * structure - flatDepth;
    }
    return sum * stepLength * 16.0 / heightmapScale;
}

vec3 hourColour(int zone)
{
    vec3 c = fogColors[zone];
    if (fogEmissive[zone] > 0.5) return c;
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    vec3 dusk = mix(c, vec3(l), 0.2) * 0.85 * vec3(1.12, 0.96, 0.82);
    vec3 night = (mix(c, vec3(l), 0.5) * 0.24 + vec3(0.012, 0.022, 0.045)) * vec3(0.92, 1.0, 1.05);
    return c * max(1.0 - duskWeight - nightWeight, 0.0) + dusk * duskWeight + night * nightWeight;
}

float zoneDensity(int zone, float ye, float L, float delta)
{
    float transp = max(fogTransparencies[zone], 1.0);
    float value = krLegacyFogValue(fogAltitudes[zone], cameraPos.y, ye, L, fogTransparencies[zone], heightmapScale);
    return clamp(value + 2.0 * delta / transp, 0.0, fogLimits[zone]) / 255.0;
}

void main()
{
    MistColour = vec4(0.0);
    MistDistance = 0.0;
    if (numFogZones < 1) return;
    float d = texture(depthTexture, TexCoords).r;
    bool sky = isSky(d);
    vec3 far = worldAt(TexCoords, sky ? 0.999 : d);
    vec3 rayDir = normalize(far - cameraPos);
    float rayLength = sky ? skyRayLength : distance(far, cameraPos);
    vec3 endpoint = cameraPos + rayDir * rayLength;
    MistDistance = sky ? kSkyDistance : rayLength;
    vec3 nearDir = normalize(worldAt(TexCoords, 0.0) - cameraPos);
    float pixelAngle = max(length(dFdx(nearDir)), length(dFdy(nearDir)));

    float endpointWeights[16];
    float cameraWeights[16];
    float endpointSum = 0.0;
    for (int i = 0; i < numFogZones && i < 16; ++i) {
        vec3 at = endpoint;
        if (endpoint.y > fogAltitudes[i] && cameraPos.y < fogAltitudes[i] && abs(rayDir.y) > 1e-5) {
            at = cameraPos + rayDir * ((fogAltitudes[i] - cameraPos.y) / rayDir.y);
        }
        endpointWeights[i] = zoneWeight(i, at);
        cameraWeights[i] = zoneWeight(i, cameraPos);
        endpointSum += endpointWeights[i];
    }
    float lookOut = clamp(1.0 - endpointSum, 0.0, 1.0);
    float ceilingSum = 0.0;
    float weightSum = 0.0;
    for (int i = 0; i < numFogZones && i < 16; ++i) {
        float w = endpointWeights[i] + lookOut * cameraWeights[i];
        ceilingSum += fogAltitudes[i] * w;
        weightSum += w;
    }
    if (weightSum < 0.001) return;
    float delta = marchStructureDelta(rayDir, rayLength, ceilingSum / weightSum, pixelAngle);

    vec3 colourSum = vec3(0.0);
    float densitySum = 0.0;
    for (int i = 0; i < numFogZones && i < 16; ++i) {
        if (endpointWeights[i] + cameraWeights[i] < 0.001) continue;
        float contribution = endpointWeights[i] * zoneDensity(i, endpoint.y, rayLength, delta)
                             + lookOut * cameraWeights[i] * 0.5 * zoneDensity(i, min(endpoint.y, fogAltitudes[i]), rayLength, delta);
        colourSum += hourColour(i) * contribution;
        densitySum += contribution;
    }
    if (densitySum < 0.0005) return;
    vec3 fogColour = colourSum / densitySum;
    float density = min(densitySum, 1.0);
    MistColour = vec4(fogColour * density, density);
}
