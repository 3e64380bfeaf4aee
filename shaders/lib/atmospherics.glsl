#ifndef KR_ATMOSPHERICS_INCLUDED
#define KR_ATMOSPHERICS_INCLUDED
// The atmosphere shared by the sky, the sun and the fog: the horizon ring, the aureole of
// forward-scattered sunlight around the sun and the sun's extinction near the horizon.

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

// The colour sunlight keeps through the air at a sun elevation (sine): reddened and dimmed near
// the horizon, white high up.
vec3 krSunExtinction(float sinElevation)
{
    float airMass = 1.0 / max(sinElevation + 0.15, 0.05);
    vec3 transmittance = exp(-vec3(0.018, 0.045, 0.11) * airMass);
    return transmittance / exp(-vec3(0.018, 0.045, 0.11));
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
