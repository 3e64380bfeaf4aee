#ifndef KR_ATMOSPHERICS_INCLUDED
#define KR_ATMOSPHERICS_INCLUDED
// The world's air as every lit surface sees it: fog, desaturation and haze with distance, the
// time-of-day tint of a target colour, the sky's fill light and the sun's aureole in the air.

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
#endif
