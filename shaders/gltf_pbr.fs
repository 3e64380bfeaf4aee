#version 410 core
// Metallic-roughness surfaces of glTF meshes lit by the sun (Cook-Torrance), the sky (image-based
// or flat), the player's torch, other lights, light grids and lightning, then set in the world's
// fog, haze, rain, time-of-day grade, airlight and weather veil. LOW_QUALITY swaps the lighting and
// fog for cheaper forms.
#include "lib/atmospherics.glsl"
#include "lib/lightning.glsl"
#include "lib/dynamic_lights.glsl"
#include "lib/light_grid.glsl"
#include "lib/wet_surface.glsl"
#include "lib/torch_shadow_map.glsl"
#include "lib/viewer_torch.glsl"

in vec2 v_texCoord;
in vec3 v_worldPos;
in vec3 v_normal;
in vec3 v_tangent;
in vec3 v_bitangent;
in vec3 v_viewDir;
in vec2 v_fogMapCoord;
in vec4 v_fragPosLightSpace;
in float v_birthTime;

out vec4 outputColor;

// Material.
uniform sampler2D baseColorTexture;
uniform sampler2D metallicRoughnessTexture;
uniform sampler2D normalTexture;
uniform sampler2D occlusionTexture;
uniform sampler2D emissiveTexture;
uniform bool hasBaseColorTexture = false;
uniform bool hasMetallicRoughnessTexture = false;
uniform bool hasNormalTexture = false;
uniform bool hasOcclusionTexture = false;
uniform bool hasEmissiveTexture = false;
uniform vec4 baseColorFactor = vec4(1.0);
uniform float metallicFactor = 1.0;
uniform float roughnessFactor = 1.0;
uniform vec3 emissiveFactor = vec3(0.0);
uniform float normalScale = 1.0;
uniform float occlusionStrength = 1.0;
uniform int alphaMode = 0;
uniform float alphaCutoff = 0.5;
uniform float transmissionFactor = 0.0;
uniform vec3 attenuationColor = vec3(1.0);
uniform float worldMapped = 0.0;
uniform float triplanar = 0.0;
uniform float trimMapped = 0.0;
uniform float textureLodBias = 0.0;

// Scene.
uniform vec3 cameraPos;
uniform float view_distance = 100000.0;
uniform vec4 distanceColor = vec4(0.7, 0.8, 0.9, 1.0);
uniform vec3 lightDirection = vec3(-0.4, -0.85, -0.4); // the way the light travels
uniform float sunStrength = 1.0;
uniform float interiorLight = 1.0;
uniform float rainIntensity = 0.0;
uniform float visibilityMultiplier = 1.0;
uniform float dawnFogIntensity = 0.0;
uniform int timeOfDay = 0;
uniform float todPosition = 2.0;
uniform bool todContinuous = false;
uniform vec3 sunWorldDir = vec3(0.0, 1.0, 0.0); // towards the sun
uniform bool airlightEnabled = false;
uniform vec3 sunColor = vec3(1.0, 0.95, 0.85);
uniform float time;
uniform float weatherVeil = 0.0;
uniform vec3 weatherVeilTint = vec3(1.0);

// Sun shadow.
uniform sampler2D shadowMap;
uniform float shadowDepthRange = 20000.0;
uniform float shadowBiasWorldStatic = 0.6;
uniform bool enableShadows = false;

// Image-based light.
uniform samplerCube irradianceMap;
uniform samplerCube prefilteredMap;
uniform sampler2D brdfLUT;
uniform bool hasIBL = false;
uniform float maxReflectionLod = 4.0;

// Vegetation.
uniform float ambientBoost = 0.0;
uniform float grassFadeStart = 0.0;
uniform float grassFadeEnd = 0.0;
uniform float currentTime = 0.0;
uniform float grassFadeInDuration = 1.0;

const vec3 KR_SUN_TINT = vec3(1.0, 0.98, 0.92);
const vec3 KR_LIFT_TINT = vec3(1.0, 0.96, 0.86);

float ditherValue()
{
    return fract(sin(dot(floor(gl_FragCoord.xy * 0.5), vec2(12.9898, 78.233))) * 43758.5453);
}

float signOf(float value)
{
    return value >= 0.0 ? 1.0 : -1.0;
}

// ---- Texture coordinates: the mesh's own, or projected along the normal's dominant axis.

bool projected()
{
    return worldMapped > 0.0 || trimMapped > 0.0;
}

bool useTriplanar()
{
    return worldMapped > 0.0 && triplanar > 0.0;
}

vec2 projectAlong(int axis, vec3 p, vec3 n)
{
    if (axis == 1)
        return vec2(p.x, -p.z * signOf(n.y));
    if (axis == 0)
        return vec2(p.z * signOf(n.x), -p.y);
    return vec2(-p.x * signOf(n.z), -p.y);
}

int dominantAxis(vec3 n)
{
    vec3 a = abs(n);
    if (a.y >= a.x && a.y >= a.z)
        return 1;
    return a.x >= a.z ? 0 : 2;
}

vec2 surfaceUV(vec3 n)
{
    if (!projected())
        return v_texCoord;
    int axis = dominantAxis(n);
    vec2 uv = projectAlong(axis, v_worldPos, n) / (worldMapped > 0.0 ? worldMapped : trimMapped);
    if (worldMapped <= 0.0 && axis != 1)
        uv.y = v_texCoord.y;
    return uv;
}

vec3 triplanarWeights(vec3 n)
{
    vec3 w = pow(abs(n), vec3(triplanar));
    return w / max(w.x + w.y + w.z, 0.00001);
}

vec4 sampleSurface(sampler2D map, vec2 uv, vec3 n)
{
    if (!useTriplanar())
        return texture(map, uv, textureLodBias);
    vec3 w = triplanarWeights(n);
    vec4 sum = vec4(0.0);
    for (int axis = 0; axis < 3; ++axis)
        sum += texture(map, projectAlong(axis, v_worldPos, n) / worldMapped, textureLodBias) * w[axis];
    return sum;
}

// ---- Lighting.

vec3 cookTorrance(vec3 N, vec3 V, vec3 L, vec3 base, float metallic, float roughness, vec3 radiance)
{
    vec3 H = normalize(V + L);
    float NdotL = max(dot(N, L), 0.0);
    float NdotV = max(dot(N, V), 0.0);
    float NdotH = max(dot(N, H), 0.0);
    float HdotV = max(dot(H, V), 0.0);
    vec3 F0 = mix(vec3(0.04), base, metallic);
    float a = roughness * roughness;
    float a2 = a * a;
    float denom = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float D = a2 / max(KR_PI * denom * denom, 0.0001);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float G = NdotV / max(NdotV * (1.0 - k) + k, 0.0001) * NdotL / max(NdotL * (1.0 - k) + k, 0.0001);
    vec3 F = F0 + (1.0 - F0) * pow(clamp(1.0 - HdotV, 0.0, 1.0), 5.0);
    vec3 specular = D * G * F / (4.0 * NdotV * NdotL + 0.0001);
    vec3 kD = (vec3(1.0) - F) * (1.0 - metallic);
    return (kD * base / KR_PI + specular) * radiance * NdotL;
}

float sunShadow()
{
    if (!enableShadows)
        return 0.0;
    vec3 p = v_fragPosLightSpace.xyz / max(v_fragPosLightSpace.w, 0.0001) * 0.5 + 0.5;
    if (p.z > 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))))
        return 0.0;
    float bias = shadowBiasWorldStatic / max(shadowDepthRange, 1.0);
    vec2 texel = 1.0 / vec2(textureSize(shadowMap, 0));
    float blocked = 0.0;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            blocked += p.z - bias > texture(shadowMap, p.xy + vec2(x, y) * texel).r ? 1.0 : 0.0;
    return blocked / 25.0;
}

#ifndef LOW_QUALITY
vec3 mappedNormal(vec3 N, vec2 uv, bool backFace)
{
    vec3 t = sampleSurface(normalTexture, uv, normalize(v_normal)).xyz * 2.0 - 1.0;
    t.xy *= normalScale;
    vec3 T;
    vec3 B;
    if (projected()) {
        // The frame of the projection: u and v along the projected world axes.
        int axis = dominantAxis(normalize(v_normal));
        T = axis == 0 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
        B = axis == 1 ? vec3(0.0, 0.0, -1.0) : vec3(0.0, -1.0, 0.0);
    } else {
        T = v_tangent;
        B = v_bitangent;
    }
    T = normalize(T - N * dot(N, T));
    B = normalize(B - N * dot(N, B) - T * dot(T, B));
    if (backFace)
        B = -B;
    return normalize(mat3(T, B, N) * t);
}
#endif

vec3 torchLight(vec3 N, vec3 V, vec3 base, float metallic, float roughness)
{
    float d;
    float beam = krTorchBeam(v_worldPos, d);
    if (d > flashlightRange || beam <= 0.0)
        return vec3(0.0);
    float reach = d / flashlightRange;
    float attenuation = max(1.0 - reach * reach, 0.0) * (1.0 - smoothstep(0.85, 1.0, reach));
    float shadow = krTorchShadowMap(v_worldPos, flashlightPosition);
    vec3 L = normalize(flashlightPosition - v_worldPos);
    vec3 radiance = flashlightColor * flashlightBrightness * beam * attenuation;
    return cookTorrance(N, V, L, base, metallic, roughness, radiance) * (1.0 - shadow);
}

void main()
{
    // 1. Hour weights.
    float dusk = 0.0;
    float night = 0.0;
    if (todContinuous) {
        dusk = clamp(1.0 - abs(todPosition - 1.0), 0.0, 1.0);
        night = clamp(1.0 - todPosition, 0.0, 1.0);
    } else {
        dusk = timeOfDay == 1 ? 1.0 : 0.0;
        night = timeOfDay == 2 ? 1.0 : 0.0;
    }
    float dither = ditherValue();

    // 2. Grass fade-in.
    if (v_birthTime > 0.0 && currentTime > 0.0) {
        float age = currentTime - v_birthTime;
        if (age < grassFadeInDuration && dither > age / grassFadeInDuration)
            discard;
    }

    // 3. Texture coordinates, base colour, mask.
    vec3 geometricNormal = normalize(v_normal);
    vec2 uv = surfaceUV(geometricNormal);
    vec4 base = baseColorFactor;
    if (hasBaseColorTexture)
        base *= sampleSurface(baseColorTexture, uv, geometricNormal);
    if (alphaMode == 1 && base.a < alphaCutoff)
        discard;

    // 4. Sun shadow; 5/6. lighting.
    float shadow = sunShadow();
    float metallic = metallicFactor;
    float roughness = roughnessFactor;
    bool backFace = !gl_FrontFacing;
    vec3 N = backFace ? -geometricNormal : geometricNormal;
    vec3 V = normalize(v_viewDir);
    vec3 L = normalize(-lightDirection);
    vec3 colour;
    vec3 emitted = emissiveFactor;
#ifdef LOW_QUALITY
    float NdotL = max(dot(N, L), 0.0);
    colour = ((0.35 + ambientBoost) * base.rgb * krSkyKey(dot(N, L), L.y) * krShadowSkyFill(shadow) +
              base.rgb * NdotL * 0.55 * (1.0 - shadow)) * interiorLight;
#else
    if (hasMetallicRoughnessTexture) {
        vec4 mr = sampleSurface(metallicRoughnessTexture, uv, geometricNormal);
        roughness *= mr.g;
        metallic *= mr.b;
    }
    roughness = clamp(roughness, 0.04, 1.0);
    if (hasNormalTexture)
        N = mappedNormal(N, uv, backFace);
    float NdotL = max(dot(N, L), 0.0);
    vec3 Lo = cookTorrance(N, V, L, base.rgb, metallic, roughness, KR_SUN_TINT);
    vec3 lift = base.rgb * KR_LIFT_TINT * smoothstep(0.0, 0.55, NdotL) * mix(0.85, 1.15, roughness) *
                (0.16 + 0.12 * (1.0 - metallic)) * sunStrength;
    vec3 ambient;
    if (hasIBL) {
        float NdotV = max(dot(N, V), 0.0);
        vec3 F0 = mix(vec3(0.04), base.rgb, metallic);
        vec3 F = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(clamp(1.0 - NdotV, 0.0, 1.0), 5.0);
        vec3 irradiance = texture(irradianceMap, vec3(N.x, -N.y, N.z)).rgb;
        vec3 R = reflect(-V, N);
        vec3 prefiltered = textureLod(prefilteredMap, vec3(R.x, -R.y, R.z), roughness * maxReflectionLod).rgb;
        vec2 brdf = texture(brdfLUT, vec2(NdotV, roughness)).rg;
        ambient = (1.0 - F) * (1.0 - metallic) * irradiance * base.rgb + prefiltered * (F * brdf.x + brdf.y) +
                  ambientBoost * base.rgb;
    } else {
        ambient = (0.35 + ambientBoost) * base.rgb * krSkyKey(dot(N, L), L.y);
    }
    ambient *= krShadowSkyFill(shadow);
    colour = (ambient + (Lo + lift) * (1.0 - shadow)) * interiorLight;
    if (hasOcclusionTexture)
        colour = mix(colour, colour * sampleSurface(occlusionTexture, uv, geometricNormal).r, occlusionStrength);
    if (hasEmissiveTexture)
        emitted *= texture(emissiveTexture, uv, textureLodBias).rgb;
#endif

    // 7. Torch.
    float torchDim = 1.0;
    if (enableFlashlight) {
        torchDim = 0.02;
        colour *= torchDim;
        colour += torchLight(N, V, base.rgb, metallic, clamp(roughness, 0.04, 1.0));
    }

    // 8. Artificial light.
    vec3 artificial = krDynamicLights(v_worldPos, N, V, base.rgb, roughness) +
                      krLightGrid(v_worldPos, N, V, base.rgb, roughness);

    // 9/10. Fog.
    float d = length(v_worldPos - cameraPos);
    float viewDistance = view_distance;
    float visibilityLoss = 1.0 - visibilityMultiplier;
    float fog;
#ifdef LOW_QUALITY
    fog = clamp((d - 0.3 * viewDistance) / (0.65 * viewDistance), 0.0, 1.0);
    if (dawnFogIntensity > 0.0)
        fog = mix(fog, clamp(1.0 - exp(-0.00065 * d), 0.0, 0.88), dawnFogIntensity);
    colour = mix(colour, distanceColor.rgb * torchDim, fog);
#else
    fog = krFogFactor(d, v_worldPos.y);
    float desaturation = krDesaturation(d, viewDistance);
    vec3 hazeColour = krTimeOfDayTargetW(vec3(0.6, 0.75, 0.9), dusk, night, visibilityLoss);
    float hazeBlend = krAerialBlend(d, viewDistance);
    if (dawnFogIntensity > 0.0) {
        float dawn = min(clamp(1.0 - exp(-0.00065 * d), 0.0, 0.88) +
                         0.3 * clamp((280.0 - v_worldPos.y) / 400.0, 0.0, 0.55), 0.90);
        fog = mix(fog, dawn, dawnFogIntensity);
        hazeColour = mix(hazeColour, vec3(0.78, 0.58, 0.32), 0.85 * dawnFogIntensity);
        hazeBlend = mix(hazeBlend, clamp(d / 3000.0, 0.0, 0.55), dawnFogIntensity);
    }
    colour = mix(colour, vec3(krLuma(colour)), desaturation);
    colour = mix(colour, hazeColour * torchDim, hazeBlend);
    colour = mix(colour, krTimeOfDayTargetW(distanceColor.rgb, dusk, night, visibilityLoss) * torchDim, fog);
    if (d > 0.2 * viewDistance) {
        float grey = 0.2 * clamp((d - 0.2 * viewDistance) / (0.75 * viewDistance), 0.0, 0.3);
        colour = mix(colour, krTimeOfDayTargetW(vec3(0.5), dusk, night, visibilityLoss) * torchDim, grey);
    }
#endif

    // 11. Rain.
    if (rainIntensity > 0.0) {
        colour *= 1.0 - 0.35 * rainIntensity;
        colour = mix(colour, colour * vec3(0.85, 0.88, 1.0), 0.4 * rainIntensity);
#ifndef LOW_QUALITY
        colour = krWetDiffuse(colour, rainIntensity);
        colour = krWetReflect(colour, N, L, V, rainIntensity, mix(0.5, 0.15, roughness), sunColor * sunStrength,
                              1.0 - shadow, distanceColor.rgb);
#endif
    }

    // 12. Time-of-day grade.
    if (dusk > 0.0 || night > 0.0) {
        float e = visibilityLoss;
        colour *= 1.0 - e * (0.50 * dusk + 0.78 * night);
        colour = mix(colour, vec3(krLuma(colour)), e * (0.30 * dusk + 0.50 * night));
        colour = mix(colour, colour * vec3(1.3, 0.85, 0.55), 0.7 * e * dusk);
        if (night > 0.0) {
            colour += vec3(0.02, 0.04, 0.08) * e * (1.0 - smoothstep(0.15 * viewDistance, 0.5 * viewDistance, d)) *
                      night * (0.5 + krLuma(colour));
            colour.r *= mix(1.0, 0.92, night);
            colour.b *= mix(1.0, 1.05, night);
        }
    }

    // 13. Own and artificial light through the fog; lightning.
    colour += (artificial + emitted) * (1.0 - fog);
    if (lightningFlash > 0.0)
        colour += krLightningLight(base.rgb, geometricNormal, V) * krLightningFogFade(fog);

    // 14. Hard edge at the view distance.
    colour = mix(colour, distanceColor.rgb, smoothstep(0.70 * viewDistance, 0.95 * viewDistance, d));

    // 15. Transmission and alpha.
    float alpha = alphaMode == 2 ? base.a : 1.0;
    if (transmissionFactor > 0.0) {
        colour *= attenuationColor;
        alpha = 1.0 - transmissionFactor;
    }

    // 16. Grass dissolve.
    if (grassFadeEnd > 0.0 && dither < smoothstep(grassFadeStart, grassFadeEnd, d))
        discard;

    // 17. Airlight.
    if (airlightEnabled) {
        vec3 sun = normalize(sunWorldDir);
        vec3 air = krSurfaceAirlight(v_worldPos - cameraPos, sun, sun.y, sunColor, krFogFactor(d, v_worldPos.y));
        colour += air * (enableFlashlight ? 0.02 : 1.0) * (1.0 - 0.9 * rainIntensity) * interiorLight;
    }

    // 18. Weather veil.
    if (weatherVeil > 0.0) {
        float halfTiles = 400.0 * pow(20.0 / 400.0, weatherVeil);
        float range = halfTiles * 16.0 / log(2.0);
        float veil = (1.0 - exp(-d / range)) * weatherVeil * 0.88;
        colour = mix(colour, distanceColor.rgb * weatherVeilTint, clamp(veil, 0.0, 0.88));
    }

    outputColor = vec4(colour, alpha);
}
