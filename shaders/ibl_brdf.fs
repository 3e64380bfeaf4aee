#version 410 core
// The split-sum BRDF table: scale and bias of F0 for (N.V, roughness).
#include "lib/hammersley.glsl"

in vec2 TexCoords;
out vec4 fragColor;

float smithTerm(float cosine, float k)
{
    return cosine / (cosine * (1.0 - k) + k);
}

void main()
{
    float NdotV = TexCoords.x;
    float roughness = TexCoords.y;
    vec3 V = vec3(sqrt(1.0 - NdotV * NdotV), 0.0, NdotV);
    vec3 N = vec3(0.0, 0.0, 1.0);
    float k = roughness * roughness / 2.0;
    const uint kSamples = 1024u;
    float A = 0.0;
    float B = 0.0;
    for (uint i = 0u; i < kSamples; ++i) {
        vec3 H = krImportanceSampleGGX(krHammersley(i, kSamples), N, roughness);
        vec3 L = normalize(2.0 * dot(V, H) * H - V);
        float NdotL = max(L.z, 0.0);
        float NdotH = max(H.z, 0.0);
        float VdotH = max(dot(V, H), 0.0);
        if (NdotL > 0.0) {
            float G = smithTerm(NdotV, k) * smithTerm(NdotL, k);
            float visibility = G * VdotH / (NdotH * NdotV);
            float Fc = pow(1.0 - VdotH, 5.0);
            A += (1.0 - Fc) * visibility;
            B += Fc * visibility;
        }
    }
    fragColor = vec4(A / float(kSamples), B / float(kSamples), 0.0, 1.0);
}
