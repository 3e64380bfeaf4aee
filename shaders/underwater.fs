#version 410 core
// The composite: every effect of the frame that is not a pass of its own, read from the scene
// at its own resolution and written at the window's, in linear colour with 1.0 as paper white.
#include "lib/water_caustics.glsl"

in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D screenTexture;
uniform sampler2D depthTexture;
uniform sampler2D fogMapTexture;
uniform sampler2D heightmapTexture;
uniform sampler2DArray fogWeightTexture;
uniform sampler2D bloomTexture;
uniform sampler2D ssaoTexture;
uniform sampler2D volumetricLightTexture;
uniform sampler2D scopeWarpTexture;
uniform sampler2D mistTexture;
uniform sampler2D mistDepthTexture;
uniform sampler2D hudTexture;
uniform sampler2D sunCloudCover;

uniform bool isUnderwater;
uniform float waterDepth;
uniform float time;
uniform float waterLevel;
uniform float cameraY;
uniform float underwaterFogDensity = 0.015;
uniform float underwaterFogEnd = 300.0;
uniform int aquaticEyes;
uniform float sunStrength = 1.0;
uniform float underwaterSightCap = 0.0;
uniform bool dofEnabled;
uniform float dofFocalDistance = 100.0;
uniform float dofFocalRange = 50.0;
uniform float dofMaxBlur = 4.0;
uniform float sceneScale = 1.0;
uniform float paniniD;
uniform vec2 paniniTanHalf = vec2(1.0);
uniform bool polarizedEnabled;
uniform float polarizedContrast = 1.3;
uniform float polarizedSaturation = 1.1;
uniform float polarizedBrightness = 0.85;
uniform vec3 polarizedTint = vec3(0.95, 0.92, 0.85);
uniform float ccGamma = 1.2;
uniform float ccBlackPoint = 0.088;
uniform float sdrBrightness = 1.0;
uniform float sunFill;
uniform bool sunFillCovered;
uniform vec2 sunFillUV;
uniform float crunchiness;
uniform int nightVisionMode;
uniform float nvGreenIntensity = 1.5;
uniform float nvGreenTint = 0.8;
uniform float nvGreenContrast = 1.4;
uniform float nvGreenBrightness = 1.8;
uniform vec3 nvGreenColor = vec3(0.1, 1.0, 0.2);
uniform float nvBWContrast = 1.6;
uniform float nvBWBrightness = 2.0;
uniform float nvNoiseFactor = 0.03;
uniform float nvVignetteStrength = 0.4;
uniform float nvScanlineIntensity = 0.05;
uniform float nvBloomStrength = 0.3;
uniform float nvTransitionProgress = -1.0;
uniform int nvPreviousMode;
uniform bool areaFogEnabled;
uniform int numFogZones;
uniform vec3 fogColors[16];
uniform float fogLimits[16];
uniform float fogTransparencies[16];
uniform float fogMaxOpacities[16];
uniform float fogAltitudes[16];
uniform float fogGroundLevels[16];
uniform float terrainWidth;
uniform float terrainHeight;
uniform float tileWidth;
uniform float heightmapScale = 4.0;
uniform vec3 cameraPos;
uniform float nearPlane = 0.1;
uniform float farPlane = 10000.0;
uniform mat4 inverseViewProjection;
uniform int cameraFogIndex = -1;
uniform float cameraZoneDepth = 0.0;
uniform bool scopeWarpActive;
uniform vec2 scopeRectCenterUV;
uniform vec2 scopeRectHalfUV;
uniform float scopeWarpMaxOffset = 0.14659;
uniform float scopeWarpCA = 0.35;
uniform float scopeEdgeStretch = 0.0;
uniform bool hdrEnabled;
uniform float hdrExposure = 1.0;
uniform float hdrPaperWhiteExposure = 1.0;
uniform float hdrPeakBrightness = 1000.0;
uniform float hdrShadowDetail = 0.5;
uniform bool hdrDisplayOutput;
uniform float hdrDisplayHeadroom = 5.0;
uniform bool bloomEnabled;
uniform float bloomIntensity = 0.8;
uniform bool ssaoEnabled;
uniform bool volumetricLightEnabled;
uniform bool hudLayerActive;
uniform bool volumetricMistEnabled;
uniform float lightningFlash;
uniform float lightningAfterglow;
uniform float stormFogIntensity;
uniform vec3 stormFogColor = vec3(0.05, 0.06, 0.10);
uniform float stormFogDensity;
uniform float stormFogSkyHorizon;
uniform float stormFogSkyZenith = 1.0;
uniform float visionFogEnd;
uniform vec3 visionFogColor = vec3(0.11, 0.10, 0.08);
uniform vec3 visionCenter;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);
const float kTile = 16.0;
const float kMistSkyDistance = 1.0e7;
const float kTwoPi = 6.2831853;
const float kParticleCells = 80.0;
const float kParticleSize = 0.012;

vec2 gDx;
vec2 gDy;

float luma(vec3 c) { return dot(c, kLumaWeights); }

vec3 readScene(vec2 uv) { return textureGrad(screenTexture, uv, gDx, gDy).rgb; }

float linearDepth(float d) { return nearPlane * farPlane / (farPlane - d * (farPlane - nearPlane)); }

bool isSky(float d) { return d >= 1.0 - (0.01 * nearPlane) / (0.99 * (farPlane - nearPlane)); }

vec3 worldAt(vec2 uv, float d)
{
    vec4 p = inverseViewProjection * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    return p.xyz / p.w;
}

vec3 viewRay(vec2 uv)
{
    vec4 p = inverseViewProjection * vec4(uv * 2.0 - 1.0, 0.999, 1.0);
    return normalize(p.xyz / p.w - cameraPos);
}

vec2 paniniRemap(vec2 uv)
{
    if (paniniD < 0.001) return uv;
    float D = paniniD;
    float D1 = D + 1.0;
    float phiMax = atan(paniniTanHalf.x);
    float xpMax = D1 * sin(phiMax) / (D + cos(phiMax));
    vec2 p = (uv * 2.0 - 1.0) * xpMax * vec2(1.0, paniniTanHalf.y / paniniTanHalf.x);
    float px2 = p.x * p.x;
    float cosPhi = (-px2 * D + D1 * sqrt(max(px2 * (1.0 - D * D) + D1 * D1, 0.0))) / (px2 + D1 * D1);
    float sinPhi = p.x * (D + cosPhi) / D1;
    float S = D1 / (D + cosPhi);
    vec2 rect = vec2(sinPhi, p.y / S) / cosPhi;
    return rect / paniniTanHalf * 0.5 + 0.5;
}

vec3 scopeGlass(vec2 uv, vec2 corrected, vec3 colour)
{
    vec2 local = (uv - scopeRectCenterUV) / max(scopeRectHalfUV, vec2(1e-5));
    if (any(greaterThan(abs(local), vec2(1.0)))) return colour;
    float radius = length(local);
    vec3 warp = texture(scopeWarpTexture, local * 0.5 + 0.5).rgb;
    float disc = 1.0 - smoothstep(0.94, 1.0, radius);
    vec2 offset = (warp.rg - 0.5) * 2.0 * scopeWarpMaxOffset * scopeRectHalfUV * disc;
    float split = warp.b * scopeWarpCA * disc;
    float t = clamp((radius - 0.35) / 0.53, 0.0, 1.0);
    vec2 pull = radius > 0.0 ? -local / radius * scopeEdgeStretch * 0.53 * t * t * t * disc * scopeRectHalfUV : vec2(0.0);
    vec2 base = corrected + pull;
    return vec3(readScene(base + offset * (1.0 + split)).r, readScene(base + offset).g, readScene(base + offset * (1.0 - split)).b);
}

vec3 depthOfField(vec2 uv, vec3 colour, float d)
{
    if (!dofEnabled || nightVisionMode != 0 || isSky(d)) return colour;
    float z = linearDepth(d);
    float coc = z < dofFocalDistance ? 0.0 : clamp((z - dofFocalDistance) / dofFocalRange, 0.0, 1.0) * dofMaxBlur;
    if (coc < 0.5) return colour;
    vec2 texel = 1.0 / vec2(textureSize(screenTexture, 0));
    vec3 sum = colour;
    float weight = 1.0;
    for (int k = 1; k <= 3; ++k) {
        float ringRadius = coc * float(k) / 3.0;
        float ringWeight = 1.0 - float(k - 1) / 3.0;
        for (int i = 0; i < 8; ++i) {
            float a = float(i) * 0.78539816 + 0.5 * float(k);
            sum += readScene(uv + vec2(cos(a), sin(a)) * ringRadius * texel) * ringWeight;
            weight += ringWeight;
        }
    }
    return sum / weight;
}

vec3 mistComposite(vec2 uv, vec3 colour, float d)
{
    vec2 size = vec2(textureSize(mistTexture, 0));
    vec2 pos = uv * size - 0.5;
    vec2 base = floor(pos);
    vec2 f = pos - base;
    float pixelDistance = isSky(d) ? kMistSkyDistance : linearDepth(d);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    vec4 closest = vec4(0.0);
    float closestErr = 1e30;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 texel = clamp(ivec2(base) + ivec2(i, j), ivec2(0), ivec2(size) - 1);
            vec4 mist = texelFetch(mistTexture, texel, 0);
            float stored = texelFetch(mistDepthTexture, texel, 0).r;
            float err = abs(stored - pixelDistance) / max(min(stored, pixelDistance), 1.0);
            float bilinear = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            float w = bilinear / (1.0 + 400.0 * err * err);
            sum += mist * w;
            total += w;
            if (err < closestErr) {
                closestErr = err;
                closest = mist;
            }
        }
    }
    vec4 mist = total > 1e-6 ? sum / total : closest;
    return colour * (1.0 - mist.a) + mist.rgb;
}

vec3 zoneFog(vec2 uv, vec3 colour, float d)
{
    if (isSky(d)) return colour;
    vec3 world = worldAt(uv, d);
    vec2 mapUV = world.xz / (vec2(terrainWidth, terrainHeight) * tileWidth);
    if (any(lessThan(mapUV, vec2(0.0))) || any(greaterThan(mapUV, vec2(1.0)))) return colour;
    float distanceToPixel = length(world - cameraPos);
    vec3 fogColour = vec3(0.0);
    float totalDensity = 0.0;
    for (int i = 0; i < numFogZones && i < 16; ++i) {
        float weight = texture(fogWeightTexture, vec3(mapUV, float(i))).r;
        if (weight < 0.001) continue;
        float ceiling = fogAltitudes[i];
        if (ceiling < world.y && ceiling < cameraPos.y) continue;
        float ground = fogGroundLevels[i];
        float column = max(ceiling - ground, 1.0);
        float h = clamp((world.y - ground) / column, 0.0, 1.0);
        float transp = max(fogTransparencies[i], 1.0);
        float vertical = pow(1.0 - h, 1.0 + transp / 200.0);
        float distanceFactor = clamp(distanceToPixel / clamp(480.0 * transp / 600.0, 100.0, 2000.0), 0.0, 1.0);
        float value = min(distanceFactor * vertical * 255.0 / (transp / 600.0), fogLimits[i]);
        float above = max(cameraPos.y - ceiling, 0.0);
        float cameraFactor = above > 0.0 ? max(0.2, 1.0 - above / (2.0 * column)) : 1.0;
        float density = clamp(value / 255.0 * cameraFactor, 0.0, fogLimits[i] / 255.0) * weight;
        fogColour += fogColors[i] * density;
        totalDensity += density;
    }
    if (totalDensity <= 0.0) return colour;
    fogColour /= totalDensity;
    float sceneLuma = luma(colour);
    float fogLuma = luma(fogColour);
    if (sceneLuma < fogLuma) {
        fogColour *= max(sceneLuma / max(fogLuma, 1e-4), 0.15);
    }
    return mix(colour, fogColour, clamp(totalDensity, 0.0, 1.0));
}

vec3 areaFog(vec2 uv, vec3 colour, float d)
{
    if (!areaFogEnabled || numFogZones < 1) return colour;
    if (volumetricMistEnabled) return mistComposite(uv, colour, d);
    return zoneFog(uv, colour, d);
}

vec3 stormFog(vec2 uv, vec3 colour, float d)
{
    if (stormFogIntensity <= 0.0) return colour;
    float amount;
    if (isSky(d)) {
        amount = stormFogSkyHorizon * mix(1.0, stormFogSkyZenith, smoothstep(0.03, 0.42, viewRay(uv).y));
    } else {
        amount = 1.0 - exp(-linearDepth(d) * stormFogDensity);
    }
    return mix(colour, stormFogColor, min(amount * stormFogIntensity, 0.97));
}

vec3 airEffects(vec2 uv, vec3 colour, float d)
{
    return stormFog(uv, areaFog(uv, depthOfField(uv, colour, d), d), d);
}

float eyeDepthFactor() { return smoothstep(0.0, 3.0 * kTile, max(waterLevel - cameraY, 0.0)); }

// The world position seen through a screen position, at its own depth.
vec3 worldThrough(vec2 corrected)
{
    return worldAt(corrected, texture(depthTexture, corrected).r);
}

// The caustic pattern's change per world unit from here toward the world seen through there.
float causticSlope(vec3 here, float pattern, vec2 there)
{
    vec3 world = worldThrough(there);
    return (krWaterCaustics(world.xz, time) - pattern) / max(distance(world, here), 1e-3);
}

// A world-anchored pull toward the caustic lines: the pattern's gradient toward the next pixels
// right and up (each at its own depth), limited to 1.5, fading out between 40 and 120 units away.
vec2 causticBend(vec2 corrected, float d)
{
    const vec2 kStep = vec2(1.5 / 1280.0, 1.5 / 720.0);
    vec3 here = worldAt(corrected, d);
    float pattern = krWaterCaustics(here.xz, time);
    vec2 gradient = vec2(causticSlope(here, pattern, corrected + vec2(kStep.x, 0.0)),
                         causticSlope(here, pattern, corrected + vec2(0.0, kStep.y)));
    float size = length(gradient);
    if (size > 1.5) gradient *= 1.5 / size;
    return gradient * 0.012 * (1.0 - smoothstep(40.0, 120.0, length(here - cameraPos)));
}

// Three travelling sine octaves per axis, stronger in deeper, darker water and only over the
// submerged part of the sightline.
vec2 refractionWobble(vec2 uv, float lightFactor, float share)
{
    const float kWeights[3] = float[](0.55, 0.30, 0.15);
    const float kRates[3] = float[](0.5, 0.815, 0.235);
    const float kWaves[3] = float[](9.0, 17.0, 31.0);
    vec2 wobble = vec2(0.0);
    for (int i = 0; i < 3; ++i) {
        float phase = time * kRates[i] * kTwoPi;
        wobble.x += kWeights[i] * sin(uv.y * kWaves[i] * kTwoPi + phase);
        wobble.y += kWeights[i] * cos(uv.x * kWaves[i] * kTwoPi + phase);
    }
    return wobble * 0.008 * mix(0.5, 1.0, lightFactor) * share;
}

// The scene through the moving surface: displaced, its red and blue split apart.
vec3 refractedScene(vec2 corrected, vec2 wobble, float share)
{
    vec2 base = corrected + wobble;
    vec2 split = vec2(0.002 * share, 0.0);
    return vec3(readScene(base + split).r, readScene(base).g, readScene(base - split).b);
}

float cellHash(ivec2 cell, uint salt)
{
    uint h = uint(cell.x) * 1664525u ^ uint(cell.y) * 22695477u ^ salt * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xffffu) / 65535.0;
}

// Specks of silt drifting up through the water: three layers of cells, one speck in a few of them.
float driftingParticles(vec2 uv)
{
    const float kWeights[3] = float[](0.4, 0.35, 0.25);
    float specks = 0.0;
    for (int layer = 0; layer < 3; ++layer) {
        vec2 drifted = uv + vec2(0.31 * float(layer), -time * 0.08 * (1.0 + 0.5 * float(layer)));
        vec2 cells = drifted * kParticleCells;
        ivec2 cell = ivec2(floor(cells));
        uint salt = uint(layer) * 3u;
        if (cellHash(cell, salt) > 0.12) continue;
        vec2 centre = (vec2(cell) + 0.2 + 0.6 * vec2(cellHash(cell, salt + 1u), cellHash(cell, salt + 2u))) / kParticleCells;
        float dist = length(drifted - centre);
        specks += kWeights[layer] * (1.0 - smoothstep(0.25 * kParticleSize, 0.5 * kParticleSize, dist));
    }
    return specks;
}

vec3 underwaterEffects(vec2 uv, vec2 corrected, vec3 colour, float d)
{
    float eyeDepth = max(waterLevel - cameraY, 0.0);
    vec2 mapUV = cameraPos.xz / max(vec2(terrainWidth, terrainHeight) * tileWidth, vec2(1.0));
    float bed = textureLod(heightmapTexture, mapUV, 0.0).r;
    float columnDepth = max(waterLevel - bed, 0.0);
    float densityFactor = smoothstep(0.0, 3.0 * kTile, columnDepth);
    float lightFactor = smoothstep(0.0, 10.0 * kTile, eyeDepth);
    float aquatic = aquaticEyes != 0 ? 1.0 : 0.0;
    vec3 ray = viewRay(corrected);
    bool sky = isSky(d);
    float rayLength = linearDepth(d) / max(dot(ray, normalize(viewRay(vec2(0.5)))), 0.001);
    float submergedPath = rayLength;
    if (ray.y > 1e-4) submergedPath = min(rayLength, eyeDepth / ray.y);
    float share = submergedPath / max(rayLength, 1e-4);

    if (!scopeWarpActive) {
        vec2 wobble = refractionWobble(uv, lightFactor, share) + causticBend(corrected, d);
        colour = refractedScene(corrected, wobble, share);
    }
    float dry = 1.0 - share;
    if (dry > 0.001) colour = mix(colour, airEffects(corrected, colour, d), dry);

    vec3 tint = mix(vec3(0.65, 0.82, 0.93), vec3(0.4, 0.7, 0.9), lightFactor);
    colour = mix(colour, colour * tint, mix(0.30, 0.60, lightFactor) * share * mix(1.0, 0.7, aquatic));

    float path = min(0.30 * submergedPath + 0.25 * eyeDepth, 400.0);
    vec3 transmittance = exp(-path * vec3(0.030, 0.012, 0.006) * mix(1.0, 0.5, aquatic));
    colour *= transmittance / max(max(transmittance.r, transmittance.g), transmittance.b);

    vec3 world = worldAt(corrected, d);
    float pixelHeight = sky ? 1e9 : world.y - bed;
    float silt = 0.5 * ((sky ? 0.0 : 1.0 - smoothstep(0.0, 14.0, pixelHeight)) + (1.0 - smoothstep(0.0, 14.0, cameraY - bed)));
    float fogEnd = underwaterFogEnd * mix(1.0, 1.6, aquatic) * (1.0 - 0.1 * silt) * mix(1.25, 1.0, densityFactor);
    float density = underwaterFogDensity * mix(1.0, 0.5, aquatic) * (1.0 + 0.8 * silt) * mix(0.5, 1.0, densityFactor);
    float lookUp = smoothstep(0.05, 0.6, ray.y);
    float wallStart = fogEnd * mix(0.72, 0.45, lookUp);
    float wallEnd = fogEnd * mix(1.0, 1.5, lookUp);
    float throughEnd = 1.3 * fogEnd;
    if (underwaterSightCap > 0.0) {
        wallStart = min(wallStart, underwaterSightCap);
        wallEnd = min(wallEnd, underwaterSightCap);
        throughEnd = min(throughEnd, underwaterSightCap);
    }
    float haze = 1.0 - exp(-max(submergedPath - 5.0, 0.0) * density);
    float wall = smoothstep(wallStart, max(wallEnd, wallStart + 1e-3), submergedPath);
    float through = max(1.0 - exp(-max(rayLength - 5.0, 0.0) * density * 0.6), smoothstep(0.7 * throughEnd, throughEnd, rayLength));
    float fog = max(max(haze, wall), through * smoothstep(1.0, 6.0, eyeDepth));
    fog = clamp(max(fog, mix(0.02, 0.10, densityFactor) * share), 0.0, 1.0);
    float u = smoothstep(-0.35, 0.55, ray.y);
    vec3 fogColour = mix(vec3(0.2, 0.4, 0.5), vec3(0.06, 0.17, 0.28), lightFactor)
                     * (1.0 + (u * 0.45 - (1.0 - u) * 0.25) * mix(1.0, 0.55, lightFactor));
    fogColour = mix(fogColour, vec3(0.30, 0.28, 0.22) * mix(1.0, 0.5, lightFactor), 0.25 * silt);
    colour = mix(colour, fogColour, fog);

    if (!sky) {
        float strength = 6.0 * smoothstep(0.05, 0.25, sunStrength);
        colour += colour * krWaterCaustics(world.xz, time) * 0.05 * strength * (1.0 - fog);
    }

    colour *= 1.0 - fog * mix(0.1, 0.35, lightFactor) * mix(1.0, 0.4, aquatic);
    colour *= mix(1.0, mix(0.65, 0.85, aquatic), lightFactor);
    float keep = mix(mix(0.9, 0.6, lightFactor), 0.95, aquatic);
    colour = mix(vec3(luma(colour)), colour, keep);
    colour += vec3(0.8, 0.9, 1.0) * driftingParticles(uv) * 0.8 * (0.5 + 0.5 * fog);

    float v = pow(uv.x * (1.0 - uv.x) * uv.y * (1.0 - uv.y) * 15.0, 0.3);
    return colour * mix(mix(0.88, 0.7, eyeDepthFactor()), 1.0, clamp(v, 0.0, 1.0));
}

// The screen height, at a column, where the view ray's elevation crosses zero; 2 when it never
// does.
float waterlineAt(float x)
{
    vec4 rowY = vec4(inverseViewProjection[0][1], inverseViewProjection[1][1], inverseViewProjection[2][1], inverseViewProjection[3][1]);
    vec4 rowW = vec4(inverseViewProjection[0][3], inverseViewProjection[1][3], inverseViewProjection[2][3], inverseViewProjection[3][3]);
    vec4 q = rowY - cameraPos.y * rowW;
    if (abs(q.y) < 1e-6) return 2.0;
    float ndcX = x * 2.0 - 1.0;
    return -(q.x * ndcX + q.z * 0.999 + q.w) / q.y * 0.5 + 0.5;
}

float rim(float offset, float width) { return exp(-(offset * offset) / (width * width)); }

// The waterline at a column, wobbled by three travelling sines.
float meniscusLine(float x)
{
    return waterlineAt(x) + 0.0130 * sin(x * 11.0 + time * 1.3) + 0.0052 * sin(x * 27.0 - time * 2.1)
           + 0.0021 * sin(x * 63.0 + time * 3.7);
}

// Ring-shaped bubbles clinging under the waterline: three rows of cells across the screen (26, 41
// and 56), some holding one bubble well inside its cell, each row a little lower than the last.
float meniscusBubbles(vec2 uv)
{
    const float kCells[3] = float[](26.0, 41.0, 56.0);
    float rings = 0.0;
    for (int row = 0; row < 3; ++row) {
        float cells = kCells[row];
        ivec2 cell = ivec2(int(floor(uv.x * cells)), row);
        uint salt = 11u + uint(row) * 3u;
        if (cellHash(cell, salt) > 0.45) continue;
        float x = (float(cell.x) + 0.35 + 0.3 * cellHash(cell, salt + 1u)) / cells;
        float radius = (0.12 + 0.14 * cellHash(cell, salt + 2u)) / cells;
        vec2 centre = vec2(x, meniscusLine(x) - 0.012 * float(row + 1) - radius);
        rings += 1.0 - smoothstep(0.0, 0.3 * radius, abs(distance(uv, centre) - radius));
    }
    return rings;
}

// The bright rims, the darker band and the bubbles of the water clinging to the lens at the
// surface, while the camera is within 6 units of it.
vec3 waterlineMeniscus(vec2 uv, vec3 colour)
{
    if (waterLevel <= 0.0) return colour;
    float weight = 1.0 - smoothstep(0.0, 6.0, abs(cameraY - waterLevel));
    if (weight <= 0.0) return colour;
    float below = meniscusLine(uv.x) - uv.y;
    float rims = rim(below, 0.0075) + 0.55 * rim(below - 0.0170, 0.0110) + 0.22 * rim(below - 0.0370, 0.0180);
    float band = smoothstep(0.0, 0.01, below) * (1.0 - smoothstep(0.05, 0.072, below));
    float behind = clamp(luma(colour), 0.05, 1.2);
    float light = rims + 0.5 * meniscusBubbles(uv);
    return colour * (1.0 - 0.18 * band * weight) + vec3(0.78, 0.93, 1.00) * light * behind * 0.6 * weight;
}

vec3 creatureVision(vec2 uv, vec3 colour, float d)
{
    if (visionFogEnd <= 0.0) return colour;
    float amount;
    if (isSky(d)) {
        amount = mix(1.0, 0.28, smoothstep(0.03, 0.42, viewRay(uv).y));
    } else {
        amount = smoothstep(0.7 * visionFogEnd, visionFogEnd, length(worldAt(uv, d) - visionCenter));
    }
    return mix(colour, visionFogColor, amount);
}

vec3 polarized(vec3 colour)
{
    colour *= polarizedBrightness;
    colour = (colour - 0.18) * polarizedContrast + 0.18;
    colour = mix(vec3(luma(colour)), colour, polarizedSaturation);
    colour *= polarizedTint;
    float peak = max(max(colour.r, colour.g), colour.b);
    if (peak > 0.8) colour *= (0.8 + (peak - 0.8) * 0.5) / peak;
    return max(colour, vec3(0.0));
}

float hash12(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

vec3 nightVisionGlow(int mode, float strength)
{
    return mode == 1 ? vec3(0.2, 1.0, 0.3) * strength : vec3(strength);
}

vec3 nightVision(vec2 uv, vec2 corrected, vec3 colour)
{
    if (nightVisionMode == 0) {
        if (nvPreviousMode > 0 && nvTransitionProgress >= 0.0 && nvTransitionProgress < 1.0) {
            float fade = (1.0 - nvTransitionProgress) * (1.0 - nvTransitionProgress);
            colour += nightVisionGlow(nvPreviousMode, 0.6 * fade) * luma(colour);
        }
        return colour;
    }
    if (nightVisionMode == 3) return colour;
    float l = luma(colour);
    if (lightningAfterglow > 0.0) {
        vec2 texel = vec2(0.006 * lightningAfterglow);
        float around = 0.25 * (luma(readScene(corrected + vec2(texel.x, 0.0))) + luma(readScene(corrected - vec2(texel.x, 0.0)))
                               + luma(readScene(corrected + vec2(0.0, texel.y))) + luma(readScene(corrected - vec2(0.0, texel.y))));
        l = max(l, around * lightningAfterglow);
        l = mix(l, 1.0, 0.72 * lightningAfterglow);
    }
    bool green = nightVisionMode == 1;
    float brightness = green ? nvGreenBrightness : nvBWBrightness;
    float contrast = green ? nvGreenContrast : nvBWContrast;
    if (nvTransitionProgress >= 0.0 && nvTransitionProgress < 1.0) {
        float t = nvTransitionProgress;
        brightness *= nvPreviousMode == 0 ? 1.0 + 0.4 * (1.0 - t) * (1.0 - t)
                                          : 1.0 + 0.2 * sin(t * 12.566) * (1.0 - t);
    }
    float a = pow(max(l * brightness, 0.0), max(contrast, 0.5));
    float r = a / (a + 1.0);
    vec3 result;
    if (green) {
        vec3 phosphor = normalize(mix(vec3(1.0), nvGreenColor, nvGreenTint));
        phosphor.g *= nvGreenIntensity;
        result = mix(phosphor, vec3(1.0), 0.4 * r * r) * r * 0.9;
    } else {
        result = vec3(r * 0.75);
    }
    result += (hash12(uv * 1000.0 + fract(time)) * 2.0 - 1.0) * nvNoiseFactor;
    result *= mix(1.0, sin(uv.y * 800.0) * 0.5 + 0.5, nvScanlineIntensity);
    float v = pow(uv.x * (1.0 - uv.x) * uv.y * (1.0 - uv.y) * 15.0, 0.5);
    result *= mix(1.0 - nvVignetteStrength, 1.0, clamp(v, 0.0, 1.0));
    result += max(r - 0.7, 0.0) * nvBloomStrength * (green ? nvGreenColor : vec3(1.0));
    return clamp(result, 0.0, 1.0);
}

vec3 lightShafts(vec2 corrected, vec3 colour, float d, float hudCover, bool below)
{
    vec3 shafts = texture(volumetricLightTexture, corrected).rgb;
    if (below) {
        float eye = eyeDepthFactor();
        shafts *= vec3(0.6, 0.85, 1.0) * mix(0.55, 0.18, eye);
        shafts = min(shafts, vec3(mix(0.10, 0.04, eye)));
    } else if (!isSky(d)) {
        vec2 texel = 1.0 / vec2(textureSize(depthTexture, 0));
        float exposure = 0.0;
        float here = linearDepth(d);
        for (int i = 0; i < 4; ++i) {
            vec2 o = vec2(i == 0 ? 1.0 : (i == 1 ? -1.0 : 0.0), i == 2 ? 1.0 : (i == 3 ? -1.0 : 0.0));
            float n = texture(depthTexture, corrected + o * texel).r;
            exposure += isSky(n) ? 1.0 : smoothstep(10.0, 160.0, linearDepth(n) - here);
        }
        exposure *= 0.25;
        vec3 albedo = clamp(colour / max(max(max(colour.r, colour.g), colour.b), 0.18), 0.45, 1.35);
        colour += albedo * luma(shafts) * (0.015 + 0.025 * exposure) * (1.0 - smoothstep(0.9988, 0.9999, d));
    }
    return colour + shafts * (1.0 - hudCover);
}

vec3 acesFit(vec3 x)
{
    float scale = clamp(hdrPeakBrightness / 1000.0, 0.4, 2.0);
    float a = 2.51 * scale;
    float c = 2.43 * scale;
    return clamp(x * (a * x + 0.03) / (x * (c * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 huePreservingAces(vec3 colour)
{
    float peak = max(max(colour.r, colour.g), colour.b);
    if (peak <= 0.0) return vec3(0.0);
    return colour * (acesFit(vec3(peak)).r / peak);
}

vec3 toneMap(vec3 colour)
{
    colour *= hdrExposure * hdrPaperWhiteExposure;
    if (!hdrDisplayOutput) return huePreservingAces(colour);
    vec3 sdr = huePreservingAces(colour);
    float W = max(hdrDisplayHeadroom, 1.0);
    if (W <= 1.001) return sdr;
    vec3 expanded = huePreservingAces(colour / W) * W;
    return mix(sdr, expanded, smoothstep(0.7, 1.0, max(max(sdr.r, sdr.g), sdr.b)));
}

vec3 colourCorrection(vec3 colour)
{
    if (hdrEnabled) {
        float lift = hdrShadowDetail * 0.12 * (1.0 - smoothstep(0.0, 0.35, dot(colour, vec3(0.2126, 0.7152, 0.0722))));
        return colour + lift * (1.0 - colour);
    }
    if (ccBlackPoint > 0.0) colour = max((colour - ccBlackPoint) / (1.0 - ccBlackPoint), vec3(0.0));
    if (ccGamma != 1.0) colour = pow(max(colour, vec3(0.0)), vec3(1.0 / ccGamma));
    return colour;
}

void main()
{
    vec2 uv = TexCoords;
    gDx = dFdx(paniniRemap(uv));
    gDy = dFdy(paniniRemap(uv));
    if (crunchiness > 0.001) {
        vec2 block = vec2(mix(1.0, 6.0, crunchiness) * sceneScale) / vec2(textureSize(screenTexture, 0));
        uv = (floor(uv / block) + 0.5) * block;
    }
    vec2 corrected = paniniRemap(uv);
    float d = texture(depthTexture, corrected).r;
    vec3 colour = readScene(corrected);
    bool below = waterLevel > 0.0 && cameraY < waterLevel;
    if (scopeWarpActive) colour = scopeGlass(uv, corrected, colour);

    if (below) {
        colour = underwaterEffects(uv, corrected, colour, d);
    } else {
        colour = airEffects(corrected, colour, d);
    }
    colour = waterlineMeniscus(uv, colour);
    colour = creatureVision(corrected, colour, d);
    if (sunFill > 0.0) {
        float cover = sunFillCovered ? texture(sunCloudCover, sunFillUV).a : 0.0;
        colour = mix(colour, vec3(1.0, 1.0, 0.753), sunFill * (1.0 - cover));
    }
    float hudCover = 0.0;
    if (hudLayerActive) {
        vec4 hud = texture(hudTexture, TexCoords);
        colour = colour * (1.0 - hud.a) + hud.rgb;
        hudCover = hud.a;
    }
    if (polarizedEnabled) colour = polarized(colour);
    colour = nightVision(uv, corrected, colour);
    if (bloomEnabled) colour += texture(bloomTexture, corrected).rgb * bloomIntensity * (1.0 - hudCover);
    if (volumetricLightEnabled) colour = lightShafts(corrected, colour, d, hudCover, below);
    if (lightningFlash > 0.0) {
        colour *= 1.0 + 0.6 * lightningFlash;
        colour = mix(colour, vec3(luma(colour)), 0.15 * lightningFlash);
    }
    float chill = sqrt(clamp(lightningAfterglow, 0.0, 1.0)) * (1.0 - hudCover);
    if (chill > 0.0 && nightVisionMode == 0) {
        colour = colour * mix(vec3(1.0), vec3(0.50, 0.82, 1.48), 0.75 * chill) + vec3(0.010, 0.024, 0.080) * chill;
    }
    if (ssaoEnabled) {
        float ao = texture(ssaoTexture, corrected).r;
        colour *= mix(max(ao, 0.85), 1.0, hudCover);
    }
    if (hdrEnabled) colour = toneMap(colour);
    if (!hdrEnabled && abs(sdrBrightness - 1.0) > 0.001) {
        colour = 1.0 - pow(max(1.0 - colour, vec3(0.0)), vec3(sdrBrightness));
    }
    colour = colourCorrection(colour);
    if (crunchiness > 0.001) {
        float levels = mix(256.0, 24.0, crunchiness);
        colour = floor(colour * levels) / levels;
    } else if (!hdrDisplayOutput) {
        vec2 pixel = gl_FragCoord.xy;
        float r1 = fract(sin(dot(pixel, vec2(12.9898, 78.233))) * 43758.5453);
        float r2 = fract(sin(dot(pixel, vec2(39.3468, 11.1357))) * 24634.6345);
        colour += (r1 - r2) * 0.5 / 255.0;
    }
    FragColor = vec4(colour, 1.0);
}
