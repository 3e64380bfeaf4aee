#version 410 core
// The sun disc with its limb darkening, chromosphere, corona and veil, or the moon's face.
#include "lib/atmospherics.glsl"

in vec2 ndcPosition;
out vec4 FragColor;

uniform vec2 sunPosition;
uniform vec2 sunSize;
uniform vec3 sunColor;
uniform float sunIntensity;
uniform float viewFactor;
uniform bool isMoon;
uniform float rainIntensity;
uniform float sunSinElevation;
uniform float discGlare;

// A dark dent with a thin bright rim: (depth lowered inside, rim raised at the edge).
float crater(vec2 p, vec2 centre, float radius, float depth, float rim)
{
    float d = distance(p, centre);
    float dent = depth * (1.0 - smoothstep(0.0, radius, d));
    float edge = rim * (1.0 - smoothstep(0.0, radius * 0.12, abs(d - radius)));
    return edge - dent;
}

// A straight trench from a to b with torn bright edges.
float gash(vec2 p, vec2 a, vec2 b, float depth)
{
    vec2 ab = b - a;
    float t = clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
    float d = distance(p, a + ab * t);
    return 0.25 * (1.0 - smoothstep(0.0, 0.02, abs(d - 0.0125))) - depth * (1.0 - smoothstep(0.0, 0.0125, d));
}

vec4 moon(vec2 offset)
{
    float d = length(offset);
    float alpha = clamp(1.0 - smoothstep(0.85, 1.0, d) + (1.0 - smoothstep(1.0, 2.5, d)) * 0.12, 0.0, 1.0);
    float limb = 1.0 - 0.35 * smoothstep(0.1, 0.95, d);
    float surface = 1.0;
    surface += crater(offset, vec2(-0.25, 0.12), 0.30, 0.50, 0.30);
    surface += crater(offset, vec2(0.28, -0.18), 0.25, 0.45, 0.25);
    surface += crater(offset, vec2(-0.08, -0.38), 0.20, 0.40, 0.20);
    surface += crater(offset, vec2(0.12, 0.35), 0.16, 0.35, 0.18);
    surface += crater(offset, vec2(0.52, 0.22), 0.11, 0.30, 0.12);
    surface += crater(offset, vec2(-0.55, -0.10), 0.09, 0.25, 0.10);
    surface += crater(offset, vec2(0.05, -0.05), 0.07, 0.20, 0.08);
    surface += crater(offset, vec2(-0.40, 0.50), 0.08, 0.22, 0.08);
    surface += crater(offset, vec2(0.40, -0.55), 0.06, 0.18, 0.06);
    surface += crater(offset, vec2(-0.30, -0.62), 0.05, 0.15, 0.05);
    for (int i = 0; i < 10; ++i) {
        vec2 centre = vec2(fract(sin(float(i) * 12.9898) * 43758.5453), fract(sin(float(i) * 78.233) * 24634.6345)) * 1.4 - 0.7;
        surface += crater(offset, centre, 0.018 + 0.004 * float(i % 4), 0.09 + 0.02 * float(i % 3), 0.03);
    }
    surface += gash(offset, vec2(-0.45, 0.40), vec2(0.10, -0.15), 0.55);
    surface += gash(offset, vec2(-0.38, 0.48), vec2(0.18, -0.08), 0.50);
    surface += gash(offset, vec2(-0.31, 0.56), vec2(0.26, -0.01), 0.45);
    surface = clamp(surface, 0.2, 1.3);
    return vec4(sunColor * limb * surface * sunIntensity * 2.5, alpha);
}

vec4 sun(vec2 offset)
{
    float r = length(offset);
    float theta = atan(offset.y, offset.x);
    float peak = mix(1.2, 2.2, smoothstep(0.087, 0.42, sunSinElevation));
    float aa = max(max(fwidth(r), 0.0001) * 0.75, 0.05 * discGlare);
    float disc = 1.0 - smoothstep(1.0 - aa, 1.0 + aa, r);
    float limb = 1.0 - 0.45 * (1.0 - sqrt(1.0 - min(r, 1.0) * min(r, 1.0)));
    vec3 photosphere = mix(sunColor, vec3(1.0), 0.65) * limb * disc;
    float outside = 1.0 - disc;
    float out_ = max(r - 1.0, 0.0);
    vec3 veil = mix(sunColor, vec3(1.0), 0.7) * 1.5 * discGlare * peak / 2.2 * exp(-out_ / 1.1);
    vec3 chromosphere = sunColor * vec3(1.0, 0.45, 0.35) * 0.6 * exp(-out_ / 0.12) * outside;
    vec3 innerCorona = mix(sunColor, vec3(1.0), 0.8) * 0.45 * exp(-out_ / 0.45) * outside;
    float streamers = mix(1.0, 0.45 + 0.9 * (0.5 + 0.30 * sin(7.0 * theta + 0.9) + 0.20 * sin(3.0 * theta - 1.3)),
                          smoothstep(1.3, 2.2, r));
    vec3 outerCorona = mix(sunColor, vec3(1.0), 0.5) * 0.45 * pow(max(r, 1.0), -1.8) * (1.0 - smoothstep(3.5, 5.5, r))
                       * streamers * outside;
    vec3 colour = (photosphere + veil + chromosphere + innerCorona + outerCorona) * sunIntensity * krSunExtinction(sunSinElevation);
    return vec4(colour, 1.0);
}

void main()
{
    vec2 offset = (ndcPosition - sunPosition) / sunSize;
    vec4 result = isMoon ? moon(offset) : sun(offset);
    result *= 1.0 - 0.85 * rainIntensity;
    if (result.a < 0.001 || max(max(result.r, result.g), result.b) < 0.001) discard;
    FragColor = result;
}
