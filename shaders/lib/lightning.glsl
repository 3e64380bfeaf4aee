#ifndef KR_LIGHTNING_INCLUDED
#define KR_LIGHTNING_INCLUDED
// A lightning flash lighting a surface, and how much of it survives the haze.
uniform float lightningFlash = 0.0;
uniform vec3 lightningDir = vec3(0.0, 1.0, 0.0);
uniform vec3 lightningColor = vec3(0.8, 0.85, 1.0);
uniform float lightningReveal = 0.0;

vec3 krLightningLight(vec3 albedo, vec3 normal, vec3 viewDir, float occlusion)
{
    if (lightningFlash <= 0.0)
        return vec3(0.0);
    float flash = clamp(lightningFlash, 0.0, 1.0);
    vec3 dir = normalize(lightningDir);
    float key = clamp(dot(normal, dir) * 0.75 + 0.25, 0.0, 1.0);
    key *= key;
    float fill = mix(0.35, 1.0, dot(normal, vec3(0.0, 1.0, 0.0)) * 0.5 + 0.5);
    float specular = pow(max(dot(reflect(-dir, normal), viewDir), 0.0), 42.0);
    float keyOcclusion = mix(1.0, clamp(occlusion, 0.0, 1.0), 0.5);
    vec3 lit = albedo * (key * 0.85 * keyOcclusion + fill * 0.16) + vec3(specular * 0.40 * keyOcclusion);
    if (lightningReveal > 0.0) {
        float edge = 1.0 - clamp(dot(normal, viewDir), 0.0, 1.0);
        lit = lit * (1.0 + 0.7 * lightningReveal) + vec3(edge * edge * edge * 0.30 * lightningReveal);
    }
    return lightningColor * lit * flash;
}

vec3 krLightningLight(vec3 albedo, vec3 normal, vec3 viewDir)
{
    return krLightningLight(albedo, normal, viewDir, 1.0);
}

float krLightningFogFade(float fogFactor)
{
    float f = clamp(fogFactor, 0.0, 1.0);
    return mix(1.0 - f, 1.0 - f * f, lightningReveal);
}
#endif
