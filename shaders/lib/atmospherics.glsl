#ifndef KR_ATMOSPHERICS_INCLUDED
#define KR_ATMOSPHERICS_INCLUDED
// The air as the sky, the sun and every lit surface see it: fog, desaturation and haze with
// distance, the time-of-day tint of a target colour, the sky's fill light, the horizon ring,
// the sun's aureole and its extinction near the horizon.

const float KR_PI = 3.14159265;

// How much of the fog colour covers a surface at distance d and world height y.
float krFogFactor(float d, float y)
{
    return clamp(1.0 - exp(-0.0002 * d), 0.0, 0.85) + 0.15 * clamp((200.0 - y) / 300.0, 0.0, 0.4);
}

float krDesaturation(float d, float viewDistance)
{
    return pow(clamp(d / max(0.75 * viewDistance, 1.0), 0.0, 1.0), 1.4) * 0.78;
}

float krAerialBlend(float d, float viewDistance)
{
    return pow(clamp(d / max(0.9 * viewDistance, 1.0), 0.0, 1.0), 1.3) * 0.80;
}

// The colour as dusk and night tint it, applied by k.
vec3 krTimeOfDayTargetW(vec3 colour, float dusk, float night, float k)
{
    vec3 tinted = colour * max(1.0 - dusk - night, 0.0) + vec3(0.25, 0.12, 0.06) * dusk + vec3(0.04, 0.05, 0.09) * night;
    return mix(colour, tinted, clamp(k, 0.0, 1.0));
}

// The sky's light on a surface: brighter where it faces the sun more than the sun stands high.
float krSkyKey(float cosToSun, float sunY)
{
    return max(1.0 + 0.30 * (clamp(cosToSun, -1.0, 1.0) - clamp(sunY, -1.0, 1.0)), 0.0);
}

// Shadowed surfaces keep half of the sky's fill.
float krShadowSkyFill(float shadow)
{
    return 1.0 - 0.5 * clamp(shadow, 0.0, 1.0);
}

float krLuma(vec3 colour)
{
    return dot(colour, vec3(0.299, 0.587, 0.114));
}

// The sun's aureole scattered towards the eye by the air in front of a surface: strongest looking
// towards the sun, fading as the sun sets, scaled by the optical depth (the fog factor).
vec3 krSurfaceAirlight(vec3 viewDir, vec3 sunDir, float sunY, vec3 sunColour, float opticalDepth)
{
    float towards = max(dot(normalize(viewDir), sunDir), 0.0);
    float aureole = 0.25 + 0.75 * pow(towards, 8.0);
    float daylight = smoothstep(-0.1, 0.2, sunY);
    return sunColour * aureole * daylight * clamp(opticalDepth, 0.0, 1.0) * 0.35;
}

// The aureole's ceiling in HDR; the sky never exceeds it.
const float KR_AUREOLE_MAX = 2.0;

// smoothstep with the edges in either order: falling from 1 to 0 when edge0 > edge1 (GLSL leaves
// smoothstep undefined for edge0 >= edge1).
float krSmoothstep(float edge0, float edge1, float x)
{
    if (edge0 == edge1) return x < edge0 ? 0.0 : 1.0;
    float t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// How much of the horizon colour a view ray takes, for the sine of its elevation.
float krHorizonRingSky(float s)
{
    float ring = 1.0 - smoothstep(0.0, 0.30, s);
    return max(1.0 - smoothstep(0.0, 0.14, s), ring * ring);
}

// Dusk and night weights 0..1 of the time-of-day inputs (continuous: position 0 night, 1 dusk, 2 day).
float krDuskWeight(float todPosition, int timeOfDay, bool todContinuous)
{
    if (todContinuous) return clamp(1.0 - abs(todPosition - 1.0), 0.0, 1.0);
    return timeOfDay == 1 ? 1.0 : 0.0;
}

float krNightWeight(float todPosition, int timeOfDay, bool todContinuous)
{
    if (todContinuous) return clamp(1.0 - todPosition, 0.0, 1.0);
    return timeOfDay == 2 ? 1.0 : 0.0;
}

// The sun's beam loses KR_SUN_EXTINCTION x KR_SUN_EXTINCTION_RGB per air mass.
const float KR_SUN_EXTINCTION = 1.0;
const vec3 KR_SUN_EXTINCTION_RGB = vec3(0.018, 0.045, 0.11);

// Air masses the beam crosses at a sun elevation (sine); about 1 with the sun high.
float krSunAirmass(float sinElevation)
{
    return 1.0 / max(sinElevation + 0.15, 0.05);
}

// The colour sunlight keeps through the air at a sun elevation (sine): reddened and dimmed near
// the horizon, white high up.
vec3 krSunExtinction(float sinElevation)
{
    vec3 perMass = KR_SUN_EXTINCTION * KR_SUN_EXTINCTION_RGB;
    return exp(-perMass * krSunAirmass(sinElevation)) / exp(-perMass);
}

// The Henyey-Greenstein phase function (per steradian) of the cosine to the light and asymmetry g.
float krHenyeyGreenstein(float cosAngle, float g)
{
    float g2 = g * g;
    return (1.0 - g2) / (4.0 * KR_PI * pow(max(1.0 + g2 - 2.0 * g * cosAngle, 1e-4), 1.5));
}

// HDR radiance of the halo of forward-scattered sunlight around the sun, for the cosine of the
// angle to the sun and the sine of the sun's elevation; at most KR_AUREOLE_MAX.
vec3 krSolarAureole(float cosAngle, float sinSunElevation, vec3 sunColour)
{
    float c = clamp(cosAngle, -1.0, 1.0);
    float forward = max(c, 0.0);
    float halo = pow(forward, 256.0) * 1.2 + pow(forward, 24.0) * 0.25;
    float height = krSmoothstep(-0.10, 0.05, sinSunElevation);
    vec3 radiance = sunColour * krSunExtinction(max(sinSunElevation, 0.0)) * halo * height;
    return min(radiance, vec3(KR_AUREOLE_MAX));
}
#endif
