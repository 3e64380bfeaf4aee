#version 410 core
// Light shafts: 96 samples marched from the pixel toward the sun or moon, each radiating when it
// is open sky or very bright; a body hidden behind terrain radiates nothing.
in vec2 TexCoords;
out vec4 FragColor;

uniform sampler2D depthTexture;
uniform sampler2D colorTexture;
uniform sampler2D cloudCover;
uniform vec2 sunScreenPos;
uniform vec3 sunColor;
uniform float intensity;
uniform float fogBoost;
uniform bool hasCloudCover = false;
uniform float skyOpen = 1.0;

const int kSamples = 96;

float openSky(vec2 p)
{
    return hasCloudCover ? 1.0 - clamp(texture(cloudCover, p).a, 0.0, 1.0) : 1.0;
}

float radiance(vec2 p)
{
    p = clamp(p, vec2(0.0), vec2(1.0));
    float sky = smoothstep(0.9990, 0.9999, texture(depthTexture, p).r) * openSky(p);
    float bright = smoothstep(1.5, 3.0, dot(texture(colorTexture, p).rgb, vec3(0.299, 0.587, 0.114)));
    return max(sky, bright);
}

float bodyVisibility()
{
    float sum = radiance(sunScreenPos);
    for (int k = 0; k < 8; ++k) {
        float inner = 6.28318531 * float(k) / 8.0;
        float outer = 6.28318531 * (float(k) + 0.5) / 8.0;
        sum += radiance(sunScreenPos + vec2(cos(inner), sin(inner)) * 0.012);
        sum += radiance(sunScreenPos + vec2(cos(outer), sin(outer)) * 0.026);
    }
    return sum / 17.0 * skyOpen;
}

void main()
{
    float visibility = bodyVisibility();
    if (visibility < 0.001) {
        FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 step = (TexCoords - sunScreenPos) / float(kSamples) * 1.4;
    vec2 p = TexCoords;
    float decay = 1.0;
    float illumination = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        p -= step;
        illumination += radiance(p) * 0.0095 * decay;
        decay *= 0.992;
    }
    illumination *= 0.95 * intensity * (1.0 + 1.4 * fogBoost);
    illumination *= 1.0 - smoothstep(0.05, mix(0.85, 1.20, fogBoost), distance(TexCoords, sunScreenPos));
    float c = 1.0 - smoothstep(0.18, 0.65, distance(sunScreenPos, vec2(0.5)));
    illumination *= mix(mix(0.40, 0.70, fogBoost), 1.0, c * c);
    illumination *= visibility;
    FragColor = vec4(sunColor * illumination, 1.0);
}
