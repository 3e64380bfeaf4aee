#version 410 core
// Generated clouds: for each view direction of the sky cube, the premultiplied colour and cover of
// the whole layer stack, so the sky box shows through untouched where there is no cloud. Flat
// layers are evaluated once on their shell; slab layers (heaped cloud with a density tile) are
// marched through their depth and lit by short taps toward the sun.
#include "lib/atmospherics.glsl"
#include "lib/legacy_sky.glsl"

#define KR_MAX_CLOUD_LAYERS 8
#define KR_MAX_MARCH 32

const float PLANET_RADIUS = 20000.0;
const vec3 LUMA = vec3(0.299, 0.587, 0.114);

struct CloudLayer {
    float altitude, featureSize, streak;
    vec2 seed;
    int octaves;
    float coverStart, coverFull, opacity, weatherFade, driftFactor, beamGone, beamFull, ambientShare, beamShare,
        aerialDensity, patchSize, patchStart, patchFull, patchStreak, intensityVariation, intensitySize, fibreSize,
        fibreStreak, fibreAmount, warp, forwardScatter, coreShade;
    bool hasDensity;
    float tileSize, repeatBreak, slabDepth;
    int marchSteps;
    float erosion, weatherGrow, shadowStep, halo, horizonMerge, amount;
};

in vec3 vDirection;

uniform CloudLayer layers[KR_MAX_CLOUD_LAYERS];
uniform int layerCount = 0;
uniform sampler2D density0;
uniform sampler2D density1;
uniform sampler2D density2;
uniform sampler2D density3;
uniform sampler2D density4;
uniform sampler2D density5;
uniform sampler2D density6;
uniform sampler2D density7;
uniform sampler3D noiseVolume;
uniform sampler2D blueNoise;
uniform int blueNoiseSize = 0;

uniform vec4 sky_color;
uniform vec3 horizonColor = vec3(0.7, 0.8, 0.9);
uniform float time = 0.0;
uniform float visibilityMultiplier = 1.0;
uniform float dawnFogIntensity = 0.0;
uniform int timeOfDay = 0;
uniform float todPosition = 2.0;
uniform bool todContinuous = false;
uniform float rainIntensity = 0.0;
uniform float weatherCover = 0.0;
uniform float snowShare = 0.0;
uniform float lightningFlash = 0.0;
uniform vec3 sunWorldDir = vec3(0.0, 1.0, 0.0);
uniform vec3 sunColor = vec3(1.0, 0.95, 0.85);
uniform bool hdrEnabled = false;
uniform vec2 windDir = vec2(1.0, 0.3);
uniform float windSpeed = 1.0;
uniform vec2 driftOffset = vec2(0.0);
uniform vec2 windHeading = vec2(1.0, 0.3);

out vec4 fragColor;

// The light of the hour, the same for every layer of a pixel.
struct HourLight {
    vec3 toSun;
    vec3 beamBase;
    vec3 moonLight;
    vec3 ambient;
    float moonDim;
    float aboveHorizon;
    vec3 overcast;
    float glow;
    vec3 duskAmbient;
    vec3 afterglow;
};

float luminance(vec3 c) { return dot(c, LUMA); }

// ---- geometry and noise -------------------------------------------------------------------

float shellDistance(vec3 rd, float h)
{
    float b = PLANET_RADIUS * rd.y;
    float r = PLANET_RADIUS + h;
    return -b + sqrt(b * b + r * r - PLANET_RADIUS * PLANET_RADIUS);
}

float heightOf(vec3 p) { return length(p + vec3(0.0, PLANET_RADIUS, 0.0)) - PLANET_RADIUS; }

float hash2(vec2 p)
{
    vec3 p3 = fract(p.xyx * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float noise2(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash2(i);
    float b = hash2(i + vec2(1.0, 0.0));
    float c = hash2(i + vec2(0.0, 1.0));
    float d = hash2(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 p, int octaves)
{
    const mat2 turn = mat2(0.8, 0.6, -0.6, 0.8);
    float sum = 0.0;
    float amplitude = 0.5;
    float total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise2(p);
        total += amplitude;
        amplitude *= 0.5;
        p = turn * p * 2.03 + vec2(17.1, 9.7);
    }
    return total > 0.0 ? sum / total : 0.0;
}

float coarseNoise(vec3 p) { return texture(noiseVolume, p / 4.0).r; }
float fineNoise(vec3 p) { return texture(noiseVolume, p / 16.0).g; }

vec2 densityAt(int slot, vec2 uv, float lod)
{
    if (slot == 0) return textureLod(density0, uv, lod).rg;
    if (slot == 1) return textureLod(density1, uv, lod).rg;
    if (slot == 2) return textureLod(density2, uv, lod).rg;
    if (slot == 3) return textureLod(density3, uv, lod).rg;
    if (slot == 4) return textureLod(density4, uv, lod).rg;
    if (slot == 5) return textureLod(density5, uv, lod).rg;
    if (slot == 6) return textureLod(density6, uv, lod).rg;
    return textureLod(density7, uv, lod).rg;
}

float tileSide(int slot)
{
    if (slot == 0) return float(textureSize(density0, 0).x);
    if (slot == 1) return float(textureSize(density1, 0).x);
    if (slot == 2) return float(textureSize(density2, 0).x);
    if (slot == 3) return float(textureSize(density3, 0).x);
    if (slot == 4) return float(textureSize(density4, 0).x);
    if (slot == 5) return float(textureSize(density5, 0).x);
    if (slot == 6) return float(textureSize(density6, 0).x);
    return float(textureSize(density7, 0).x);
}

float bodyAt(int slot, vec2 uv, float lod) { return densityAt(slot, uv, lod).r; }

// The two-tap field: the tile and a half-scale, mirrored copy that breaks its repetition.
float twoTap(int slot, CloudLayer L, vec2 tuv, float lod)
{
    float a = bodyAt(slot, tuv + L.seed * 0.01, lod);
    float b = bodyAt(slot, vec2(tuv.x * 0.5, -tuv.y * 0.5) + L.seed * 0.037 + vec2(0.5, 0.25), lod);
    return max(a, b * L.repeatBreak);
}

mat2 windRotation()
{
    vec2 w = normalize(windHeading + vec2(0.0001, 0.0));
    return mat2(w.x, -w.y, w.y, w.x);
}

// ---- the light of the hour ----------------------------------------------------------------

HourLight hourLight(vec3 rd)
{
    HourLight h;
    float wDusk = krDuskWeight(todPosition, timeOfDay, todContinuous);
    float wNight = krNightWeight(todPosition, timeOfDay, todContinuous);
    float wDay = max(1.0 - wDusk - wNight, 0.0);
    h.toSun = normalize(sunWorldDir);
    float beamOn = smoothstep(-0.07, 0.03, h.toSun.y);
    h.beamBase = mix(sunColor, vec3(luminance(sunColor)), 0.35);
    h.beamBase = mix(h.beamBase, luminance(h.beamBase) * vec3(0.82, 0.90, 1.06), 0.85 * wNight);
    bool fixedNight = !todContinuous && timeOfDay == 2;
    float moonShare = todContinuous ? 1.0 - beamOn : 0.0;
    vec3 skyNow = krSkyLook(sky_color.rgb, timeOfDay, visibilityMultiplier, todPosition, todContinuous);
    skyNow = krSkyRain(skyNow, max(rainIntensity, weatherCover * snowShare * 0.8));
    h.moonLight = h.beamBase * 0.28 * moonShare;
    h.ambient = mix(skyNow, vec3(luminance(skyNow)), mix(0.35, 0.08, wNight)) * mix(1.45, 0.75, wNight) +
                vec3(0.06, 0.05, 0.04) * beamOn * wDay;
    h.moonDim = fixedNight ? 0.28 : 1.0;
    h.aboveHorizon = smoothstep(0.0, 0.025, rd.y);
    h.overcast = mix(skyNow, vec3(luminance(skyNow)), 0.5) * mix(0.80, 1.05, snowShare);
    h.glow = fixedNight ? 0.0 : (1.0 - smoothstep(0.087, 0.259, abs(h.toSun.y))) * (1.0 - wNight);
    h.duskAmbient = mix(h.ambient, luminance(h.ambient) * vec3(0.62, 0.66, 1.0) * 0.45, 0.8 * wDusk);
    float y = h.toSun.y;
    float under = smoothstep(-0.12, -0.03, y) * (1.0 - smoothstep(0.0, 0.12, y));
    float excess = min(krSunAirmass(max(y, 0.0)) - 1.0, 8.0);
    vec3 redden = exp(-KR_SUN_EXTINCTION * KR_SUN_EXTINCTION_RGB * excess);
    h.afterglow = fixedNight ? vec3(0.0) : h.beamBase * redden * under * (1.0 - wNight);
    return h;
}

float towardSun(vec3 rd, vec3 toSun)
{
    float a = length(rd.xz);
    float b = length(toSun.xz);
    if (a <= 1e-4 || b <= 1e-4) return 0.5;
    return dot(rd.xz / a, toSun.xz / b) * 0.5 + 0.5;
}

vec3 sunsetHaze(vec3 rd, HourLight h)
{
    if (h.glow <= 0.0) return horizonColor;
    float toward = towardSun(rd, h.toSun);
    float lowSky = smoothstep(-0.04, 0.10, rd.y) * (1.0 - smoothstep(0.06, 0.60, rd.y));
    float core = pow(toward, 10.0) * lowSky;
    float wash = toward * toward * lowSky;
    float counter = pow(1.0 - toward, 3.0) * lowSky;
    vec3 c = horizonColor;
    c = mix(c, vec3(0.30, 0.25, 0.45), 0.40 * counter * h.glow);
    c = mix(c, vec3(0.85, 0.40, 0.24), 0.55 * wash * h.glow);
    return mix(c, vec3(1.00, 0.62, 0.28), 0.80 * core * h.glow);
}

vec3 hueOf(vec3 c) { return min(c / max(luminance(c), 0.001), vec3(2.5)); }

vec3 hotHue(float glow)
{
    return hueOf(mix(mix(horizonColor, vec3(0.85, 0.40, 0.24), 0.55 * glow), vec3(1.00, 0.62, 0.28), 0.80 * glow));
}

vec3 pinkHue(float glow)
{
    return hueOf(mix(mix(horizonColor, vec3(0.85, 0.40, 0.24), 0.35 * glow), vec3(0.85, 0.38, 0.52), 0.65 * glow));
}

vec3 capped(vec3 rgb) { return min(rgb, vec3(hdrEnabled ? KR_AUREOLE_MAX : 1.0)); }

// ---- layer gates shared by both kinds -----------------------------------------------------

float patchPresence(CloudLayer L, vec2 pos)
{
    if (L.patchSize <= 0.0) return 1.0;
    vec2 uvp = pos / L.patchSize;
    uvp.x *= L.patchStreak;
    float coarse = fbm(uvp + L.seed * 0.37, 2);
    float g = (1.0 - L.amount) * 0.5;
    return smoothstep(L.patchStart + g, L.patchFull + g, coarse);
}

float intensityAt(CloudLayer L, vec2 pos)
{
    if (L.intensityVariation <= 0.0) return 1.0;
    float v = fbm(pos / L.intensitySize + L.seed * 2.1, 2);
    return mix(1.0 - L.intensityVariation, 1.0 + L.intensityVariation, v);
}

vec3 beamLight(CloudLayer L, HourLight h)
{
    float beamOn = smoothstep(L.beamGone, L.beamFull, h.toSun.y) * h.moonDim;
    return h.beamBase * krSunExtinction(h.toSun.y) * beamOn + h.moonLight;
}

// ---- flat layer ---------------------------------------------------------------------------

// The lit-lump terms of a tiled flat layer: the field stepped back toward the sun.
struct Lumps {
    float shadowed;
    float deep;
    float around;
};

Lumps lumpsAt(int slot, CloudLayer L, vec2 tuv, vec2 pos, mat2 rotation, HourLight h)
{
    vec2 sunFlat = rotation * h.toSun.xz;
    if (dot(sunFlat, sunFlat) > 1e-6) sunFlat = normalize(sunFlat);
    float wander = fbm(pos / (L.tileSize * 0.03) + L.seed * 3.1, 2);
    float turn = (wander - 0.5) * 0.9;
    vec2 dir = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * sunFlat;
    vec2 stepUV = -dir * L.shadowStep * (0.6 + 0.8 * wander);
    Lumps lumps;
    float s1 = twoTap(slot, L, tuv + stepUV, 0.0);
    float sHalf = twoTap(slot, L, tuv + stepUV * 0.5, 0.0);
    lumps.shadowed = smoothstep(L.coverStart, L.coverFull, (s1 + sHalf) * 0.5);
    lumps.deep = smoothstep(L.coverStart, L.coverFull, twoTap(slot, L, tuv + stepUV * 1.8, 0.0)) * lumps.shadowed;
    lumps.around = bodyAt(slot, tuv + L.seed * 0.01, 3.0);
    return lumps;
}

vec4 flatSample(int slot, CloudLayer L, vec3 rd, HourLight h)
{
    float open = 1.0 - weatherCover * L.weatherFade;
    if (open <= 0.001) return vec4(0.0);
    float dist = shellDistance(rd, L.altitude);
    mat2 rotation = windRotation();
    vec2 pos = rotation * ((rd * dist).xz + driftOffset * L.driftFactor);
    vec2 uv = pos / L.featureSize;
    uv.x *= L.streak;
    if (L.warp > 0.0) {
        vec2 q = vec2(fbm(uv * 0.5 + L.seed + vec2(13.0, 5.0), 2), fbm(uv * 0.5 + L.seed + vec2(29.0, 41.0), 2)) - 0.5;
        uv += q * L.warp * 1.5;
    }
    bool tiled = L.hasDensity;
    vec2 tuv = pos / max(L.tileSize, 1e-3);
    float field;
    Lumps lumps = Lumps(0.0, 0.0, 0.0);
    if (tiled) {
        field = twoTap(slot, L, tuv, 0.0);
        if (L.horizonMerge > 0.0) {
            float lowness = 1.0 - smoothstep(0.05, 0.45, rd.y);
            float avg = bodyAt(slot, tuv + L.seed * 0.01, 4.0 + 2.0 * lowness);
            field = max(field, avg * 1.6 * L.horizonMerge * lowness);
        }
        if (L.shadowStep > 0.0) lumps = lumpsAt(slot, L, tuv, pos, rotation, h);
    } else {
        field = fbm(uv + L.seed, L.octaves);
    }
    if (L.fibreSize > 0.0) {
        vec2 uvf = uv * L.featureSize / L.fibreSize;
        uvf.x *= L.fibreStreak;
        float ridge = 1.0 - abs(2.0 * fbm(uvf + L.seed * 1.7, 3) - 1.0);
        float near = clamp(4.0 * L.altitude / dist, 0.0, 1.0);
        if (tiled) field *= 1.0 + (ridge - 0.5) * L.fibreAmount * near;
        else field += (ridge - 0.5) * L.fibreAmount * near;
    }
    float presence = patchPresence(L, pos);
    if (L.patchSize > 0.0) field += (presence - 0.5) * 0.2;
    presence *= smoothstep(0.0, 0.15, L.amount);
    float density = intensityAt(L, pos);
    float grow = weatherCover * L.weatherGrow;
    presence = mix(presence, 1.0, grow);
    field = mix(field, max(field, 0.85), grow);
    float thick = smoothstep(L.coverStart, L.coverFull, field);
    float alpha = min(thick * presence * density * L.opacity * open * h.aboveHorizon, 1.0);

    float beamOn = smoothstep(L.beamGone, L.beamFull, h.toSun.y) * h.moonDim;
    vec3 beam = beamLight(L, h);
    float cosSun = dot(rd, h.toSun);
    if (L.forwardScatter > 0.0) beam *= mix(1.0, krHenyeyGreenstein(cosSun, 0.6) * 4.0 * KR_PI, L.forwardScatter);
    vec3 rgb = h.ambient * L.ambientShare + beam * L.beamShare;
    if (tiled && L.shadowStep > 0.0) {
        vec3 shade = h.ambient * L.ambientShare * 1.15 * vec3(0.92, 0.96, 1.05) * (1.0 - 0.22 * thick) * (1.0 - 0.18 * lumps.around);
        float occl = clamp((lumps.shadowed - thick) * 2.5, 0.0, 1.0) * L.coreShade * 2.2;
        float deepOccl = clamp((lumps.deep - thick) * 2.0, 0.0, 1.0) * 0.25;
        float shadeAmount = clamp(0.3 * thick + occl + deepOccl, 0.0, 1.0);
        rgb = mix(rgb, shade * (1.0 - 0.15 * deepOccl), shadeAmount);
        float rim = thick * (1.0 - thick) * 4.0 * clamp((thick - lumps.shadowed) * 2.0, 0.0, 1.0);
        rgb += beam * rim * 0.06 * min(krHenyeyGreenstein(cosSun, 0.5) * 4.0 * KR_PI, 3.0) * beamOn;
    } else {
        rgb *= 1.0 - L.coreShade * thick;
    }
    rgb = mix(rgb, h.overcast * (0.85 + 0.35 * field), 0.85 * grow);
    if (L.halo > 0.0 && beamOn > 0.0) {
        float ang = degrees(acos(clamp(cosSun, -1.0, 1.0)));
        float ring = ang < 22.0 ? exp(-pow((22.0 - ang) / 0.8, 2.0)) : exp(-pow((ang - 22.0) / 1.6, 2.0));
        vec3 tint = mix(vec3(1.0, 0.72, 0.55), vec3(0.92, 0.96, 1.0), smoothstep(21.8, 23.0, ang));
        rgb += beam * tint * ring * L.halo * 0.55;
        alpha = min(alpha + ring * L.halo * 0.18 * thick * open * h.aboveHorizon, 1.0);
    }
    float aerial = max(1.0 - exp(-dist * L.aerialDensity), krHorizonRingSky(rd.y));
    rgb = mix(rgb, sunsetHaze(rd, h), aerial);
    rgb = capped(rgb * (1.0 + 1.5 * lightningFlash));
    return vec4(max(rgb * alpha, vec3(0.0)), clamp(alpha, 0.0, 1.0));
}

// ---- slab layer ---------------------------------------------------------------------------

// What the march knows of a slab layer along one ray.
struct Slab {
    mat2 rotation;
    vec2 lean;
    float heightVariation;
    float presence;
    float density;
    float grow;
    float fineFade;
    float coarseFade;
    float stepMip;
};

// A point of the carved column: how far inside (in slab depths, negative outside), the top and
// the point's height in the slab.
struct Column {
    float inside;
    float top;
    float hrel;
};

Column columnAt(int slot, CloudLayer L, Slab s, vec3 p, bool cheap)
{
    Column c;
    c.hrel = (heightOf(p) - L.altitude) / L.slabDepth;
    vec2 pos = s.rotation * (p.xz + driftOffset) - s.lean * c.hrel;
    vec2 tuv = pos / L.tileSize;
    float bodyMip = min(s.stepMip, 2.0);
    vec2 uvA = tuv + L.seed * 0.01;
    vec2 uvB = vec2(tuv.x * 0.5, -tuv.y * 0.5) + L.seed * 0.037 + vec2(0.5, 0.25);
    float f = bodyAt(slot, uvA, bodyMip) * densityAt(slot, uvA, s.stepMip).g;
    f = max(f, bodyAt(slot, uvB, bodyMip) * densityAt(slot, uvB, max(s.stepMip - 1.0, 0.0)).g * L.repeatBreak);
    f *= s.presence * s.density;
    float top = sqrt(smoothstep(L.coverStart, L.coverFull, f));
    top *= smoothstep(0.0, 0.45, bodyAt(slot, uvA, 5.0));
    float turret = fbm(pos / (L.tileSize * 0.03) + L.seed * 3.7, 2);
    top *= (0.65 + 0.7 * turret) * s.heightVariation;
    top = mix(top, max(top, 0.85), s.grow);
    c.top = min(top * 0.9, 0.7);
    c.inside = c.top - c.hrel;
    if (c.top <= 0.02 || L.erosion <= 0.0) return c;
    float e = coarseNoise(p * (2.2 / L.slabDepth) + vec3(L.seed.x, 0.0, L.seed.y));
    float carve = (e - 0.45) * 0.6 * s.coarseFade;
    if (!cheap) {
        float e2 = fineNoise(p * (7.0 / L.slabDepth) + vec3(L.seed.y, 3.0, L.seed.x));
        carve += (e2 - 0.5) * 0.2 * s.fineFade;
    }
    float where = 0.35 + 0.85 * smoothstep(0.0, 0.5, c.hrel / max(c.top, 0.001));
    c.inside -= carve * L.erosion * where;
    return c;
}

// The density a sample stands for over its window of the step.
float stepDensity(Column c, float previous, float next, float fL, float fR, float dh)
{
    float ramp = 0.18 * max(c.top, 0.3);
    float wl = 0.5 * fL * abs(previous - c.inside);
    float cl = c.inside + 0.5 * fL * (previous - c.inside);
    float wr = 0.5 * fR * abs(next - c.inside);
    float cr = c.inside + 0.5 * fR * (next - c.inside);
    float d = (fL * smoothstep(-wl, ramp + wl, cl) + fR * smoothstep(-wr, ramp + wr, cr)) / max(fL + fR, 0.0001);
    float wH = 0.5 * (fL + fR) * dh;
    float cH = c.hrel + 0.5 * (fR - fL) * dh;
    return d * smoothstep(-0.03 - wH, 0.08 + wH, cH);
}

float plainDensity(Column c) { return stepDensity(c, c.inside, c.inside, 0.5, 0.5, 0.0); }

float pixelJitter(int slot)
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    if (blueNoiseSize > 0) return texelFetch(blueNoise, ivec2(pixel.x % blueNoiseSize, pixel.y % blueNoiseSize), 0).r;
    uint h = (uint(pixel.x) * 1664525u) ^ (uint(pixel.y) * 22695477u) ^ (uint(slot) * 747796405u);
    h ^= h >> 16;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xFFFFu) / 65536.0;
}

vec4 slabSample(int slot, CloudLayer L, vec3 rd, HourLight h)
{
    float open = 1.0 - weatherCover * L.weatherFade;
    if (open <= 0.001) return vec4(0.0);
    Slab s;
    s.grow = weatherCover * L.weatherGrow;
    float t0 = shellDistance(rd, L.altitude);
    float t1 = shellDistance(rd, L.altitude + L.slabDepth);
    float span = min(t1 - t0, 5.0 * L.slabDepth);
    float dt = span / float(max(L.marchSteps, 1));
    s.fineFade = clamp((L.slabDepth / 14.0) / dt, 0.0, 1.0);
    s.coarseFade = clamp((L.slabDepth / 4.4) / dt, 0.0, 1.0);
    float sigma = L.opacity * 5.0 / L.slabDepth;
    float texel = L.tileSize / tileSide(slot);
    s.stepMip = max(log2(max(dt * length(rd.xz), texel) / texel), 0.0);
    s.rotation = windRotation();
    vec2 sunFlat = h.toSun.xz;
    if (dot(sunFlat, sunFlat) > 1e-6) sunFlat = normalize(sunFlat);

    float beamOn = smoothstep(L.beamGone, L.beamFull, h.toSun.y) * h.moonDim;
    vec3 beam = beamLight(L, h);
    vec3 hot = vec3(1.0);
    vec3 pink = vec3(1.0);
    vec3 afterglow = vec3(0.0);
    if (h.glow > 0.0) {
        hot = hotHue(h.glow);
        pink = pinkHue(h.glow);
        beam *= 1.0 + h.glow;
        afterglow = mix(h.afterglow, luminance(h.afterglow) * pink, 0.7);
    }
    float phase = min(krHenyeyGreenstein(dot(rd, h.toSun), 0.45) * 4.0 * KR_PI, 2.5);
    float toward = dot(normalize(rd.xz + vec2(0.00001, 0.0)), sunFlat) * 0.5 + 0.5;

    vec2 posEntry = s.rotation * ((rd * t0).xz + driftOffset);
    s.presence = patchPresence(L, posEntry) * smoothstep(0.0, 0.15, L.amount);
    s.presence = mix(s.presence, 1.0, s.grow);
    if (s.presence <= 0.002) return vec4(0.0);
    s.density = intensityAt(L, posEntry);
    s.heightVariation = mix(0.45, 1.3, fbm(posEntry / (L.tileSize * 0.12) + L.seed * 5.3, 2));
    vec2 leanNoise = vec2(fbm(posEntry / (L.tileSize * 0.15) + L.seed * 7.1, 2),
                          fbm(posEntry / (L.tileSize * 0.15) + L.seed * 9.7 + vec2(41.0, 3.0), 2));
    s.lean = (leanNoise - 0.5) * 2.0 * L.slabDepth * 0.7 + vec2(0.25, 0.0) * L.slabDepth;

    float jitter = pixelJitter(slot);
    float t = t0 + dt * jitter;
    float dh = dt * abs(rd.y) / L.slabDepth;
    Column here = columnAt(slot, L, s, rd * t, false);
    float previous = here.inside;
    vec3 acc = vec3(0.0);
    float T = 1.0;
    for (int i = 0; i < KR_MAX_MARCH; ++i) {
        if (i >= L.marchSteps || T < 0.02) break;
        vec3 p = rd * t;
        bool last = i == L.marchSteps - 1;
        Column ahead = here;
        float next = last ? 2.0 * here.inside - previous : 0.0;
        if (!last) {
            ahead = columnAt(slot, L, s, rd * (t + dt), false);
            next = ahead.inside;
        }
        if (i == 0) previous = 2.0 * here.inside - next;
        float fL = i == 0 ? jitter : 0.5;
        float fR = last ? 1.0 - jitter : 0.5;
        float d = stepDensity(here, previous, next, fL, fR, dh);
        if (d > 0.002) {
            float dA = plainDensity(columnAt(slot, L, s, p + h.toSun * (0.10 * L.slabDepth), true));
            float dB = plainDensity(columnAt(slot, L, s, p + h.toSun * (0.25 * L.slabDepth), true));
            float dC = plainDensity(columnAt(slot, L, s, p + h.toSun * (0.50 * L.slabDepth), true));
            float near = (0.15 * dA + 0.20 * dB + 0.25 * dC) * L.slabDepth;
            float above = max(here.top - here.hrel - 0.5 * max(h.toSun.y, 0.0), 0.0) * L.slabDepth * smoothstep(0.0, 0.5, h.toSun.y);
            vec2 shift = sunFlat * above / max(h.toSun.y, 0.25);
            vec2 topUV = (s.rotation * (p.xz + shift + driftOffset)) / L.tileSize + L.seed * 0.01;
            float topS = smoothstep(L.coverStart, L.coverFull, bodyAt(slot, topUV, min(s.stepMip, 2.0)) * s.presence * s.density);
            float occl = smoothstep(0.0, 0.5, topS - here.hrel);
            float path = near + above * (0.5 + 0.7 * occl) * 0.6;
            float litF = exp(-path * sigma * 0.55);
            vec3 sunLit = beam * litF * (0.75 + 0.3 * phase) * L.beamShare;
            if (h.glow > 0.0) {
                float up = clamp(here.hrel / max(here.top, 0.1), 0.0, 1.0);
                float hotShare = clamp(toward * (0.35 + 0.65 * up), 0.0, 1.0) * (0.55 + 0.45 * litF);
                sunLit = mix(sunLit, luminance(sunLit) * mix(pink, hot, hotShare), 0.6 * h.glow);
                float rim = max(clamp((phase - 1.0) / 1.5, 0.0, 1.0), (1.0 - smoothstep(0.1, 0.6, d)) * litF);
                sunLit = mix(sunLit, luminance(sunLit) * vec3(1.0, 0.96, 0.90), 0.4 * rim * h.glow);
            }
            vec3 glowLit = afterglow * exp(-max(here.hrel, 0.0) * L.slabDepth * sigma * 0.8) * exp(-near * sigma * 0.35) *
                           (0.35 + 0.65 * toward) * (0.75 + 0.3 * phase) * L.beamShare;
            float depthIn = max(here.top - here.hrel, 0.0) * L.slabDepth * sigma;
            vec3 skyLit = h.duskAmbient * L.ambientShare * (0.5 + 0.5 * exp(-0.5 * depthIn)) +
                          vec3(0.09, 0.075, 0.06) * luminance(h.ambient) * (1.0 - smoothstep(0.0, 0.25, here.hrel)) * beamOn;
            vec3 col = sunLit + glowLit + skyLit;
            col = mix(col, h.overcast * (0.85 + 0.35 * here.top), 0.85 * s.grow);
            float a = 1.0 - exp(-d * sigma * dt * (fL + fR));
            acc += T * a * col;
            T *= 1.0 - a;
        }
        previous = here.inside;
        here = ahead;
        t += dt;
    }
    float alpha = (1.0 - T) * open * h.aboveHorizon * smoothstep(0.03, 0.30, s.presence);
    vec3 rgb = alpha > 0.0001 ? acc / (1.0 - T) : vec3(0.0);
    float aerial = max(1.0 - exp(-t0 * L.aerialDensity * (1.0 - 0.7 * h.glow)), krHorizonRingSky(rd.y));
    rgb = mix(rgb, sunsetHaze(rd, h), aerial);
    rgb = capped(rgb * (1.0 + 2.5 * lightningFlash));
    return vec4(max(rgb * alpha, vec3(0.0)), clamp(alpha, 0.0, 1.0));
}

// ---- the stack ----------------------------------------------------------------------------

void main()
{
    vec3 rd = normalize(vDirection);
    float aboveHorizon = smoothstep(0.0, 0.025, rd.y);
    if (aboveHorizon <= 0.0 || layerCount <= 0) {
        fragColor = vec4(0.0);
        return;
    }
    HourLight h = hourLight(rd);
    vec4 acc = vec4(0.0);
    for (int i = 0; i < KR_MAX_CLOUD_LAYERS; ++i) {
        if (i >= layerCount) break;
        CloudLayer L = layers[i];
        vec4 layerSample = (L.slabDepth > 0.0 && L.hasDensity) ? slabSample(i, L, rd, h) : flatSample(i, L, rd, h);
        acc = layerSample + acc * (1.0 - layerSample.a);
    }
    float window = 1.0 - smoothstep(0.09, 0.26, abs(h.toSun.y));
    if (window > 0.0 && acc.a > 0.0) {
        float toward = towardSun(rd, h.toSun);
        float lowBand = 1.0 - smoothstep(0.03, 0.20, rd.y);
        acc *= 1.0 - 0.75 * window * lowBand * toward * toward * toward;
    }
    fragColor = vec4(max(acc.rgb, vec3(0.0)), clamp(acc.a, 0.0, 1.0));
}
