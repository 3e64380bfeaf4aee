#version 410 core
// Specular light prefiltered for one roughness: GGX-importance-sampled reflections of the
// environment, weighted by N.L.
#include "lib/hammersley.glsl"

in vec3 localPos;
out vec4 fragColor;

uniform samplerCube environmentMap;
uniform float roughness;

void main()
{
    vec3 N = normalize(vec3(localPos.x, -localPos.y, localPos.z));
    vec3 V = N;
    const uint kSamples = 1024u;
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (uint i = 0u; i < kSamples; ++i) {
        vec3 H = krImportanceSampleGGX(krHammersley(i, kSamples), N, roughness);
        vec3 L = reflect(-V, H);
        float NdotL = dot(N, L);
        if (NdotL > 0.0) {
            sum += texture(environmentMap, L).rgb * NdotL;
            weight += NdotL;
        }
    }
    fragColor = vec4(sum / max(weight, 0.0001), 1.0);
}
