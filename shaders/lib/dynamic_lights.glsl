#ifndef KR_DYNAMIC_LIGHTS_INCLUDED
#define KR_DYNAMIC_LIGHTS_INCLUDED
// The frame's selected dynamic lights (at most eight): params are (range, cos inner, cos outer,
// kind) with kind 0 a point light, 1 a spot light and 2 a gridded point light.
uniform int numDynamicLights = 0;
uniform vec3 dynLightPos[8];
uniform vec3 dynLightDir[8];
uniform vec3 dynLightColor[8];
uniform vec4 dynLightParams[8];
uniform int lightGridOn = 0;

vec3 krDynamicLights(vec3 worldPos, vec3 N, vec3 V, vec3 albedo, float roughness)
{
    vec3 total = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= numDynamicLights)
            break;
        vec4 params = dynLightParams[i];
        // Gridded point lights reach the surface through the light grid instead while it is on.
        if (params.w > 1.5 && lightGridOn != 0)
            continue;
        vec3 toLight = dynLightPos[i] - worldPos;
        float d = length(toLight);
        if (d >= params.x || d <= 0.0001)
            continue;
        vec3 L = toLight / d;
        float falloff = 1.0 - d / params.x;
        falloff *= falloff;
        if (params.w > 0.5 && params.w < 1.5) {
            float cosAngle = dot(-L, normalize(dynLightDir[i]));
            falloff *= smoothstep(params.z, params.y, cosAngle);
        }
        float NdotL = max(dot(N, L), 0.0);
        vec3 H = normalize(L + V);
        float shine = mix(64.0, 4.0, clamp(roughness, 0.0, 1.0));
        float specular = pow(max(dot(N, H), 0.0), shine) * (1.0 - roughness) * 0.5;
        total += dynLightColor[i] * falloff * (albedo * NdotL + vec3(specular * NdotL));
    }
    return total;
}
#endif
