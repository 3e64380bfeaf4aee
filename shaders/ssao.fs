#version 410 core
// Ambient occlusion from the depth buffer: 32 hemisphere samples rotated per pixel by the tiled
// noise; sky and far pixels are unoccluded, and the darkening is capped.
in vec2 TexCoords;
out float FragColor;

uniform sampler2D depthTexture;
uniform sampler2D noiseTexture;
uniform vec3 samples[32];
uniform mat4 projection;
uniform mat4 invProjection;
uniform float nearPlane = 0.1;
uniform float farPlane = 10000.0;
uniform float radius = 0.5;
uniform float bias = 0.025;
uniform float intensity = 1.0;
uniform vec2 noiseScale;

float linearDepth(float d)
{
    return 2.0 * nearPlane * farPlane / (farPlane + nearPlane - (2.0 * d - 1.0) * (farPlane - nearPlane));
}

bool isSky(float d) { return d >= 1.0 - (0.01 * nearPlane) / (0.99 * (farPlane - nearPlane)); }

void main()
{
    float d = texture(depthTexture, TexCoords).r;
    if (isSky(d)) {
        FragColor = 1.0;
        return;
    }
    float z = linearDepth(d);
    float fade = 1.0 - smoothstep(300.0, 600.0, z);
    if (fade < 0.01) {
        FragColor = 1.0;
        return;
    }
    float screenRadius = clamp(radius * 300.0 / z, 0.005, 0.1);
    vec2 rotation = normalize(texture(noiseTexture, TexCoords * noiseScale).rg + vec2(1e-6, 0.0));
    mat2 rotate = mat2(vec2(rotation.x, -rotation.y), vec2(rotation.y, rotation.x));
    float occlusion = 0.0;
    for (int i = 0; i < 32; ++i) {
        vec2 offset = rotate * samples[i].xy;
        vec2 at = clamp(TexCoords + offset * screenRadius, vec2(0.001), vec2(0.999));
        float delta = z - linearDepth(texture(depthTexture, at).r);
        float rangeCheck = smoothstep(0.0, 1.0, radius * 100.0 / (abs(delta) + 0.001));
        occlusion += step(bias, delta) * step(delta, radius * 300.0 / z) * rangeCheck;
    }
    occlusion = min(occlusion / 32.0 * intensity * fade, 0.35);
    FragColor = clamp(1.0 - occlusion, 0.0, 1.0);
}
