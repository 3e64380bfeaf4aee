#ifndef KR_WET_SURFACE_INCLUDED
#define KR_WET_SURFACE_INCLUDED
// Rain-wet surfaces: darker and more saturated, with a water film that reflects the sky at grazing
// angles and glints the light.

vec3 krWetDiffuse(vec3 colour, float wet)
{
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    vec3 saturated = vec3(luma) + (colour - vec3(luma)) * (1.0 + 0.3 * wet);
    return saturated * (1.0 - 0.25 * wet);
}

float krWetFresnel(float cosine, float gloss)
{
    float f = pow(1.0 - clamp(cosine, 0.0, 1.0), 5.0);
    return (0.02 + 0.98 * f) * gloss;
}

vec3 krWetReflect(vec3 colour, vec3 N, vec3 L, vec3 V, float wet, float gloss, vec3 lightColour, float lightReach,
                  vec3 skyColour)
{
    float fresnel = krWetFresnel(dot(N, V), gloss) * wet;
    vec3 H = normalize(L + V);
    float glint = pow(max(dot(N, H), 0.0), mix(16.0, 256.0, gloss)) * gloss * wet * lightReach;
    return mix(colour, skyColour, fresnel) + lightColour * glint;
}
#endif
