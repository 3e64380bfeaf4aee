#ifndef KR_AREA_FOG_INCLUDED
#define KR_AREA_FOG_INCLUDED
// The area fog shared by the air and the ground: the legacy fog level of a zone along a
// sightline, and the structure fields (drifting billows, a rolling ceiling) laid over it.

// Legacy fog value (0..limit on the 0..255 scale, uncapped) for a sightline from a camera at
// height yc to an endpoint at height ye over distance L below a zone ceiling.
float krLegacyFogValue(float ceiling, float yc, float ye, float L, float transparency, float heightScale)
{
    float a = (ceiling - ye) / heightScale;
    float b = (ceiling - yc) / heightScale;
    if (a < 0.0 && b < 0.0) return 0.0;
    float D = L * 16.0;
    if (a < 0.0) {
        D *= b / (b - a);
        a = 0.0;
    }
    if (b < 0.0) {
        D *= a / (a - b);
        b = 0.0;
    }
    float transp = max(transparency, 1.0);
    return (a + b) * (D + transp * 0.5) / transp;
}

const vec2 kFogWind = vec2(1.0, 0.35);
const float kFogWindSpeed = 0.006;

vec4 krFogFieldAt(sampler2DArray fields, vec2 p, float layer, float scale, float lod)
{
    return textureLod(fields, vec3(p * scale, layer), lod + log2(scale));
}

vec2 krFogFlow(sampler2DArray fields, vec2 uv, float t, float lod)
{
    return (krFogFieldAt(fields, uv + kFogWind * t * 0.2, 1.0, 0.5, lod).rg - 0.5) * 2.0;
}

float krFogBillow(sampler2DArray fields, bool on, float strength, float worldScale, vec2 xz, float time, float lod)
{
    if (!on || strength <= 0.001) return 1.0;
    float t = time * kFogWindSpeed;
    vec2 uv = xz / max(worldScale, 1.0);
    vec2 p = uv + kFogWind * t + krFogFlow(fields, uv, t, lod) * 0.04;
    float big = krFogFieldAt(fields, p, 0.0, 1.0, lod).r;
    float alt = krFogFieldAt(fields, p + kFogWind * t * 0.35, 0.0, 0.55, lod).a;
    float mid = krFogFieldAt(fields, p - kFogWind * t * 0.55, 0.0, 2.2, lod).g;
    float grain = krFogFieldAt(fields, p, 0.0, 2.0, lod).b;
    float d = (0.55 * big + 0.45 * alt) * (0.55 + 0.75 * mid) * (0.88 + 0.22 * grain);
    return mix(1.0, 2.5 * smoothstep(0.10, 0.95, d), clamp(strength, 0.0, 1.0));
}

float krFogCeilingOffset(sampler2DArray fields, bool on, float variance, float worldScale, vec2 xz, float time, float lod)
{
    if (!on || variance <= 0.001) return 0.0;
    float t = time * kFogWindSpeed;
    vec2 uv = xz / max(worldScale, 1.0);
    vec2 p = uv + kFogWind * t * 0.5 + krFogFlow(fields, uv, t, lod) * 0.05;
    float f = 0.5 * (krFogFieldAt(fields, p, 0.0, 1.0, lod).r - 0.5) + 0.25 * (krFogFieldAt(fields, p, 0.0, 2.03, lod).a - 0.5)
              + 0.125 * (krFogFieldAt(fields, p, 0.0, 4.01, lod).g - 0.5)
              + 0.0625 * (krFogFieldAt(fields, p, 0.0, 8.05, lod).b - 0.5);
    return f / 0.47 * variance;
}
#endif
