#version 410 core
// The procedural sky: gradient and sun glow from the sky colour, a ray-marched cloud layer,
// grading for the hour and the rain, the horizon band, lightning and the aureole.
#include "lib/atmospherics.glsl"

in vec2 screenUV;
out vec4 FragColor;

uniform mat4 inverseViewProjection;
uniform vec4 skyColor;
uniform vec3 horizonColor;
uniform vec3 sunDirection;
uniform vec3 sunColor;
uniform bool hdrEnabled;
uniform float time;
uniform vec2 windDirection;
uniform float windSpeed;
uniform float cloudCoverage;
uniform int cloudType;
uniform float rainIntensity;
uniform float visibilityMultiplier;
uniform int timeOfDay;
uniform float todPosition;
uniform bool todContinuous;
uniform float lightningFlash;

const float PI = 3.14159265;

float luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

float hash13(vec3 p)
{
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

float valueNoise(vec3 p)
{
    vec3 i = floor(p);
    vec3 f = fract(p);
    vec3 w = f * f * (3.0 - 2.0 * f);
    float n000 = hash13(i), n100 = hash13(i + vec3(1, 0, 0)), n010 = hash13(i + vec3(0, 1, 0)), n110 = hash13(i + vec3(1, 1, 0));
    float n001 = hash13(i + vec3(0, 0, 1)), n101 = hash13(i + vec3(1, 0, 1)), n011 = hash13(i + vec3(0, 1, 1)), n111 = hash13(i + vec3(1, 1, 1));
    return mix(mix(mix(n000, n100, w.x), mix(n010, n110, w.x), w.y), mix(mix(n001, n101, w.x), mix(n011, n111, w.x), w.y), w.z);
}

float fbm(vec3 q, int octaves)
{
    float sum = 0.0;
    for (int i = 0; i < octaves; ++i) sum += pow(0.5, float(i + 1)) * valueNoise(q * pow(2.0, float(i)));
    return sum;
}

struct Layer {
    float base;
    float thickness;
    float noiseScale;
    float densityFactor;
};

Layer cloudLayer()
{
    if (cloudType == 1) return Layer(600.0, 150.0, 0.0004, 0.8);
    if (cloudType == 2) return Layer(2500.0, 60.0, 0.0006, 0.4);
    return Layer(1000.0, 700.0, 0.0006, 1.0);
}

float cloudDensity(vec3 p, Layer layer, bool cheap)
{
    vec3 q = (p + vec3(windDirection.x, 0.0, windDirection.y) * time * windSpeed * 50.0) * layer.noiseScale;
    float h = clamp((p.y - layer.base) / layer.thickness, 0.0, 1.0);
    float envelope;
    if (cloudType == 1) envelope = smoothstep(0.0, 0.05, h) * krSmoothstep(1.0, 0.95, h);
    else if (cloudType == 2) envelope = exp(-pow((h - 0.5) * 4.0, 2.0));
    else envelope = smoothstep(0.0, 0.15, h) * krSmoothstep(1.0, 0.4, h);
    float n;
    if (cheap) {
        n = fbm(q, 2);
    } else if (cloudType == 2) {
        vec3 stretched = vec3(q.x, q.y, q.z / 3.0);
        n = fbm(stretched, 4) + 0.2 * fbm(stretched * 3.0, 2);
    } else {
        n = fbm(q, 4) - 0.25 * fbm(q * 3.0 + vec3(1.7, 3.2, 0.5), 3);
    }
    return max(smoothstep(1.0 - cloudCoverage, 1.35 - cloudCoverage, n) * envelope * layer.densityFactor, 0.0);
}

float henyeyGreenstein(float c, float g)
{
    return (1.0 - g * g) / (4.0 * PI * pow(1.0 + g * g - 2.0 * g * c, 1.5));
}

// Cloud colour (rgb) and opacity (a) along the view ray.
vec4 clouds(vec3 rd, vec3 s)
{
    Layer layer = cloudLayer();
    if (abs(rd.y) < 0.001) return vec4(0.0);
    float tBottom = layer.base / rd.y;
    float tTop = (layer.base + layer.thickness) / rd.y;
    float near = min(tBottom, tTop);
    float far = max(tBottom, tTop);
    if (far < 0.0) return vec4(0.0);
    near = max(near, 0.0);
    far = min(far, 15000.0);
    if (near >= far) return vec4(0.0);
    float stepLength = (far - near) / 32.0;
    float jitter = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453);
    float cosine = dot(rd, s);
    float phase = mix(henyeyGreenstein(cosine, -0.3), henyeyGreenstein(cosine, 0.6), 0.7);
    float transmittance = 1.0;
    vec3 light = vec3(0.0);
    for (int i = 0; i < 32 && transmittance >= 0.01; ++i) {
        vec3 p = rd * (near + (float(i) + jitter) * stepLength);
        float d = cloudDensity(p, layer, false);
        if (d <= 0.001) continue;
        float toSun = 0.0;
        for (int j = 0; j < 4; ++j) toSun += cloudDensity(p + s * layer.thickness / 4.0 * float(j + 1), layer, true);
        vec3 direct = sunColor * exp(-toSun * (layer.thickness / 4.0) * 0.45) * phase * 2.5;
        vec3 ambient = mix(skyColor.rgb, vec3(0.7, 0.8, 1.0), 0.3) * 0.5;
        float ts = exp(-d * stepLength * 0.45);
        light += transmittance * (direct + ambient) * (1.0 - ts);
        transmittance *= ts;
    }
    vec3 colour = mix(light, skyColor.rgb * 0.8, 0.5 * (1.0 - exp(-near * 0.00008)));
    return vec4(colour, 1.0 - transmittance);
}

void main()
{
    vec4 w = inverseViewProjection * vec4(screenUV * 2.0 - 1.0, 1.0, 1.0);
    vec3 rd = normalize(w.xyz / w.w);
    vec3 s = sunDirection;

    vec3 c = skyColor.rgb;
    vec3 zenith = clamp(mix(vec3(luminance(c)), c, 1.4), 0.0, 1.0);
    vec3 horizon = mix(c, vec3(0.75, 0.82, 0.92), 0.3);
    vec3 colour = mix(horizon, zenith, 1.0 - exp(-6.0 * max(rd.y, 0.0)));
    float k = max(dot(rd, s), 0.0);
    colour += sunColor * vec3(1.0, 0.9, 0.7) * pow(k, 8.0) * 0.15 + sunColor * pow(k, 64.0) * 0.25;
    if (rd.y < 0.0) colour = mix(colour, horizon * 0.5, krSmoothstep(0.0, -0.25, rd.y));

    float cloudOpacity = 0.0;
    if (rd.y > -0.02 && cloudCoverage > 0.0) {
        vec4 cloud = clouds(rd, s);
        cloudOpacity = cloud.a;
        colour = mix(colour, cloud.rgb, cloud.a);
    }

    float dusk = todContinuous ? clamp(1.0 - abs(todPosition - 1.0), 0.0, 1.0) : (timeOfDay == 1 ? 1.0 : 0.0);
    float night = todContinuous ? clamp(1.0 - todPosition, 0.0, 1.0) : (timeOfDay == 2 ? 1.0 : 0.0);
    if (dusk > 0.0 || night > 0.0) {
        float e = 1.0 - visibilityMultiplier;
        colour *= 1.0 - e * (0.4 * dusk + 0.75 * night);
        colour = mix(colour, vec3(luminance(colour)), e * (0.25 * dusk + 0.6 * night));
        colour = mix(colour, colour * vec3(1.4, 0.75, 0.45), e * 0.5 * dusk);
        colour = mix(colour, vec3(0.25, 0.12, 0.06), e * 0.4 * dusk);
        colour = mix(colour, vec3(0.04, 0.05, 0.09), e * 0.7 * night);
    }
    if (rainIntensity > 0.0) {
        float r = rainIntensity;
        colour *= 1.0 - 0.55 * r;
        colour = mix(colour, vec3(0.35, 0.38, 0.42), 0.7 * r);
        colour = mix(colour, vec3(luminance(colour)), 0.6 * r);
    }
    colour = mix(colour, horizonColor, krHorizonRingSky(rd.y));
    if (lightningFlash > 0.0) {
        float boost = 1.0 + lightningFlash * mix(1.5, 4.0, cloudOpacity);
        boost = mix(1.0, boost, mix(0.5, 1.0, smoothstep(-0.1, 0.3, rd.y)));
        colour *= boost;
    }
    vec3 u = normalize(s);
    colour += krSolarAureole(dot(rd, u), u.y, sunColor) * (1.0 - 0.9 * rainIntensity);
    FragColor = vec4(clamp(colour, 0.0, hdrEnabled ? KR_AUREOLE_MAX : 1.0), 1.0);
}
