// Ground fog zones: the zone table, the R8 fog map (0 none, n zone n - 1) and the smoothed
// per-zone weights, one R16F layer per zone over the half-resolution fog grid. The noise comes from
// the two-layer fog fields array, or, where KR_FOG_NOISE_TEXTURES is defined, from the separate
// noise and flow textures.
#define MAX_FOG_ZONES 16
uniform int numFogZones;
uniform sampler2D fogMapTexture;
uniform sampler2DArray fogWeightTexture;
uniform float heightmapScale;
uniform vec3 fogColors[MAX_FOG_ZONES];
uniform float fogLimits[MAX_FOG_ZONES];
uniform float fogTransparencies[MAX_FOG_ZONES];
uniform float fogMaxOpacities[MAX_FOG_ZONES];
uniform float fogAltitudes[MAX_FOG_ZONES];
uniform float fogGroundLevels[MAX_FOG_ZONES];
#ifdef KR_FOG_NOISE_TEXTURES
uniform sampler2D fogNoiseTexture;
uniform sampler2D fogFlowTexture;
#else
uniform sampler2DArray fogFields;
#endif
uniform bool useFogNoise;
uniform float fogNoiseStrength;
uniform float fogNoiseWorldScale;
uniform float fogCeilingVariance;
uniform float fogCeilingWorldScale;
uniform int cameraFogIndex;
uniform float cameraZoneDepth;

float krFogCeilingNoise(vec2 worldXZ)
{
#ifdef KR_FOG_NOISE_TEXTURES
    return texture(fogNoiseTexture, worldXZ / fogCeilingWorldScale).r;
#else
    return texture(fogFields, vec3(worldXZ / fogCeilingWorldScale, 0.0)).r;
#endif
}

float krFogFlow(vec2 worldXZ, float time)
{
#ifdef KR_FOG_NOISE_TEXTURES
    return texture(fogFlowTexture, worldXZ / fogNoiseWorldScale + time * 0.01).g;
#else
    return texture(fogFields, vec3(worldXZ / fogNoiseWorldScale + time * 0.01, 1.0)).g;
#endif
}

// The ground colour seen through every zone that covers the point below its ceiling.
vec3 applyGroundFog(vec3 colour, vec3 world, vec2 worldSize, float time)
{
    vec2 mapUV = world.xz / worldSize;
    for (int zone = 0; zone < numFogZones; ++zone) {
        float weight = texture(fogWeightTexture, vec3(mapUV, float(zone))).r;
        if (weight <= 0.0) continue;
        float ceiling = fogAltitudes[zone];
        if (useFogNoise) {
            ceiling += (krFogCeilingNoise(world.xz) - 0.5) * fogCeilingVariance;
            weight *= 1.0 - fogNoiseStrength * 0.5 * krFogFlow(world.xz, time);
        }
        float depthBelow = clamp((ceiling - world.y) / max(ceiling - fogGroundLevels[zone], 1.0), 0.0, 1.0);
        float cameraBoost = zone == cameraFogIndex ? cameraZoneDepth : 0.0;
        float opacity = clamp(weight * max(depthBelow, cameraBoost), 0.0, 1.0) * fogMaxOpacities[zone];
        colour = mix(colour, fogColors[zone], opacity);
    }
    return colour;
}
