#version 410 core
// Water surface: the body's water texture, the planar reflection (or the environment probe, or the
// sky) by a Fresnel term, the sun's glint, refraction of the scene behind when a snapshot is given,
// shallow water by the terrain height below, sun, local, creature and flashlight shadows, the death
// focus turning the water see-through around a body, foam along the shore, then distance fade,
// ground fog and the weather veil. Debug modes paint single terms opaque.
#define KR_FOG_NOISE_TEXTURES 1
#include "lib/terrain_fog.glsl"
#include "lib/torch_shadow_map.glsl"
#include "lib/shadow_lookup.glsl"

in vec3 vWorld;
in float vBorderBlend;
flat in int vTextureId;
flat in int vDanger;
out vec4 fragColor;

uniform float time;
uniform float tileWidth;
uniform float terrainWidth;     // cells
uniform float terrainHeight;
uniform vec3 cameraPos;
uniform int cameraUnderwater;
uniform float view_distance;
uniform float visibilityMultiplier;
uniform vec4 distanceColor;
uniform float dawnFogIntensity;
uniform float sunStrength;
uniform float ambientScale;
uniform vec3 sunWorldDir;
uniform vec3 sunColor;
uniform float rainIntensity;
uniform float weatherVeil;
uniform vec3 weatherVeilTint;
uniform float cloudShadowStrength;

// The body being drawn.
uniform vec3 waterFogColor;
uniform float minSurfaceOpacity;
uniform float waterSeeThrough;
uniform vec3 deathFocusPos;
uniform float deathFocusStrength;

uniform sampler2DArray basic_texture;      // the terrain textures, water layers among them
uniform sampler2D skyTexture;
uniform sampler2D heightmapTexture;        // world height per height point (R32F)
uniform int hasHeightmap;
uniform sampler2D shoreDistanceTexture;    // cells to the nearest dry cell / 255
uniform sampler2D reflectionTexture;
uniform int hasReflection;
uniform mat4 reflectionVP;
uniform samplerCube envCubemap;
uniform samplerCube envCubemapPrev;
uniform float envCubemapMix;
uniform int hasEnvCubemap;
uniform float reflectionBlend;
uniform int reflectionIsUnderside;
uniform float reflectionLodBias;
uniform int waterDebugMode;
uniform int hasRefraction;
uniform int hasSceneDepth;
uniform sampler2D sceneColorTex;
uniform sampler2D sceneDepthTex;
uniform sampler2D flowMapTexture;
uniform int hasFlowMap;

uniform bool enableShadows;
uniform sampler2D shadowMap;
uniform mat4 lightSpaceMatrix;
uniform bool enableDynamicShadows;
uniform sampler2D dynamicShadowMap;
uniform mat4 dynamicLightSpaceMatrix;
uniform float localShadowReplacesStatic;
uniform sampler2D creatureShadowMap;
uniform bool enableCreatureShadows;
uniform mat4 creatureShadowMatrix;

uniform bool enableFlashlight;
uniform vec3 flashlightPosition;
uniform vec3 flashlightDirection;
uniform float flashlightConeAngle;
uniform float flashlightOuterAngle;
uniform float flashlightRange;
uniform float flashlightBrightness;
uniform vec3 flashlightColor;

uniform sampler2DArray surfaceMaterialTex;
uniform int hasSurfaceMaterials;
uniform int surfaceMaterialSlot[128];

vec2 mapWorldSize()
{
    return max(vec2(terrainWidth, terrainHeight), vec2(1.0)) * tileWidth;
}

// Texture coordinate of a per-height-point map (texel i centred on height point i).
vec2 cellUV()
{
    return vWorld.xz / mapWorldSize();
}

vec2 flowOffset()
{
    if (hasFlowMap == 0) return vec2(0.0);
    vec2 flow = texture(flowMapTexture, cellUV()).rg * 2.0 - 1.0;
    return flow * fract(time * 0.05);
}

// The fraction of light a depth map lets through at the fragment.
float litBy(sampler2D depthMap, mat4 matrix)
{
    return krShadowLit(depthMap, matrix, vWorld);
}

float sunLight()
{
    float light = enableShadows ? litBy(shadowMap, lightSpaceMatrix) : 1.0;
    if (enableDynamicShadows) {
        float local = litBy(dynamicShadowMap, dynamicLightSpaceMatrix);
        light = localShadowReplacesStatic > 0.5 ? local : min(light, local);
    }
    if (enableCreatureShadows) light = min(light, litBy(creatureShadowMap, creatureShadowMatrix));
    return light * (1.0 - 0.2 * cloudShadowStrength);
}

vec3 flashlight()
{
    if (!enableFlashlight) return vec3(0.0);
    vec3 toFragment = vWorld - flashlightPosition;
    float distance = length(toFragment);
    float cosAngle = dot(toFragment / max(distance, 1e-4), normalize(flashlightDirection));
    float cone = clamp((cosAngle - cos(flashlightOuterAngle)) / max(cos(flashlightConeAngle) - cos(flashlightOuterAngle), 1e-4),
                       0.0, 1.0);
    float reach = clamp(1.0 - distance / max(flashlightRange, 1.0), 0.0, 1.0);
    float blocked = krTorchShadowMap(vWorld, flashlightPosition);
    return flashlightColor * flashlightBrightness * cone * reach * (1.0 - blocked);
}

vec3 reflectedColour(vec3 viewDir, vec3 normal)
{
    if (hasReflection == 1) {
        vec4 clip = reflectionVP * vec4(vWorld, 1.0);
        vec2 uv = clip.xy / max(abs(clip.w), 1e-6) * 0.5 + 0.5;
        if (reflectionIsUnderside == 1) uv.y = 1.0 - uv.y;
        return texture(reflectionTexture, uv + normal.xz * 0.02, reflectionLodBias).rgb;
    }
    vec3 bounce = reflect(viewDir, normal);
    if (hasEnvCubemap == 1) {
        return mix(texture(envCubemapPrev, bounce).rgb, texture(envCubemap, bounce).rgb, clamp(envCubemapMix, 0.0, 1.0));
    }
    return texture(skyTexture, bounce.xz * 0.5 + 0.5).rgb;
}

float waterDepthBelow()
{
    if (hasHeightmap == 0) return 1e4;
    return vWorld.y - texture(heightmapTexture, cellUV()).r;
}

float surfaceGloss(vec2 uv)
{
    if (hasSurfaceMaterials == 0) return 1.0;
    int slot = surfaceMaterialSlot[clamp(vTextureId, 0, 127)];
    if (slot < 0) return 1.0;
    return 1.0 - texture(surfaceMaterialTex, vec3(uv, float(slot))).g;
}

void main()
{
    vec2 uv = vWorld.xz / (tileWidth * 4.0) + flowOffset() + vec2(time * 0.01, time * 0.007);
    float layers = float(textureSize(basic_texture, 0).z);
    float layer = clamp(float(vTextureId), 0.0, layers - 1.0);
    vec3 body = texture(basic_texture, vec3(uv, layer)).rgb;
    body = mix(body, waterFogColor, 0.35 * vBorderBlend);

    vec3 viewDir = normalize(vWorld - cameraPos);
    vec2 ripple = (texture(basic_texture, vec3(uv * 2.0, layer)).rg - 0.5) * 0.1;
    vec3 normal = normalize(vec3(ripple.x * vBorderBlend, 1.0, ripple.y * vBorderBlend));
    float facing = clamp(dot(-viewDir, normal), 0.0, 1.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - facing, 5.0);
    float reflectivity = clamp((0.4 + 0.6 * fresnel) * reflectionBlend, 0.0, 1.0) * surfaceGloss(uv);
    vec3 reflected = reflectedColour(viewDir, normal);

    float sun = sunLight();
    vec3 light = vec3(0.45 * ambientScale) + sunColor * sunStrength * sun * max(normalize(sunWorldDir).y, 0.0);
    vec3 colour = mix(body * light, reflected, reflectivity);
    vec3 glint = reflect(viewDir, normal);
    colour += sunColor * sunStrength * sun * pow(max(dot(glint, normalize(sunWorldDir)), 0.0), 64.0);
    colour += body * flashlight();
    float shore = texture(shoreDistanceTexture, cellUV()).r;   // 0 where no distances were made
    colour += vec3(0.12) * (shore > 0.0 ? 1.0 - smoothstep(1.0 / 255.0, 3.0 / 255.0, shore) : 0.0);
    if (vDanger == 1) colour = mix(colour, vec3(0.5, 0.1, 0.05), 0.15);

    float alpha = clamp(mix(0.9, 0.45, clamp(waterSeeThrough, 0.0, 1.0)), 0.0, 1.0);
    alpha *= clamp(waterDepthBelow() / 8.0, 0.3, 1.0);
    if (cameraUnderwater == 1) alpha = max(alpha, 0.85);
    float focus = 1.0 - smoothstep(0.0, 3.0 * tileWidth, length(vWorld.xz - deathFocusPos.xz));
    alpha *= 1.0 - 0.8 * clamp(deathFocusStrength, 0.0, 1.0) * focus;
    alpha = max(alpha, minSurfaceOpacity);

    if (hasRefraction == 1) {
        vec2 screen = gl_FragCoord.xy / vec2(textureSize(sceneColorTex, 0));
        vec3 behind = texture(sceneColorTex, screen + normal.xz * 0.01).rgb;
        if (hasSceneDepth == 1 && texture(sceneDepthTex, screen).r < gl_FragCoord.z) behind = texture(sceneColorTex, screen).rgb;
        colour = mix(behind * mix(vec3(1.0), waterFogColor, 0.5), colour, alpha);
        alpha = 1.0;
    }

    float distance = length(vWorld - cameraPos);
    float fade = clamp(distance / max(view_distance * visibilityMultiplier, 1.0), 0.0, 1.0);
    colour = mix(colour, distanceColor.rgb, fade * fade * (1.0 - 0.5 * dawnFogIntensity));
    colour = applyGroundFog(colour, vWorld, mapWorldSize(), time);
    colour *= 1.0 - 0.25 * rainIntensity;
    colour = mix(colour, weatherVeilTint, clamp(weatherVeil, 0.0, 1.0));

    if (waterDebugMode == 0) {
        fragColor = vec4(colour, alpha);
    } else if (waterDebugMode == 1) {
        fragColor = vec4(float(cameraUnderwater), float(facing > 0.66), float(reflectionIsUnderside), 1.0);
    } else if (waterDebugMode == 2) {
        fragColor = vec4(vec3(alpha), 1.0);
    } else if (waterDebugMode == 3) {
        fragColor = vec4(reflected, 1.0);
    } else if (waterDebugMode == 4) {
        fragColor = vec4(vec3(facing), 1.0);
    } else if (waterDebugMode == 6) {
        fragColor = vec4(vec3(vBorderBlend), 1.0);
    } else {
        fragColor = vec4(1.0, 0.0, 1.0, 1.0);
    }
}
