#version 410 core
// Lens glare around the sun: glow, rays, an anamorphic streak and ghosts along the line through
// the screen centre.
#include "lib/atmospherics.glsl"

in vec2 ndcPosition;
out vec4 FragColor;

uniform vec2 sunPosition;
uniform vec3 sunColor;
uniform float glareIntensity;
uniform float glareSize;
uniform float viewFactor;
uniform float aspectRatio;
uniform float time;
uniform float rainIntensity;
uniform float sunSinElevation;

float spotDistance(vec2 centre)
{
    vec2 d = ndcPosition - centre;
    return length(vec2(d.x * aspectRatio, d.y));
}

float spot(vec2 centre, float size, float softness)
{
    return krSmoothstep(size, size * softness, spotDistance(centre));
}

float hexagon(vec2 centre, float size)
{
    vec2 d = abs(ndcPosition - centre);
    d.x *= aspectRatio;
    return krSmoothstep(size, size * 0.8, max(0.866025 * d.x + 0.5 * d.y, d.y));
}

float ring(vec2 centre, float radius, float thickness)
{
    return krSmoothstep(thickness * 1.5, 0.0, abs(spotDistance(centre) - radius));
}

void main()
{
    vec2 q = ndcPosition - sunPosition;
    q.x *= aspectRatio;
    float D = length(q);
    float angle = atan(q.y, q.x);
    vec3 glare = sunColor * (exp(-4.5 * D / glareSize) * 0.20 + pow(abs(sin(6.0 * angle + 0.1 * time)), 8.0) * exp(-3.0 * D / glareSize) * 0.15
                             + exp(-15.0 * abs(q.y) / glareSize) * exp(-2.0 * abs(q.x) / glareSize) * 0.14);
    vec3 ghosts = vec3(1.0, 0.8, 0.6) * 0.3 * spot(sunPosition * 0.6, 0.08, 0.3)
                  + vec3(0.8, 0.9, 1.0) * 0.25 * spot(sunPosition * 0.3, 0.05, 0.4)
                  + vec3(0.6, 0.8, 1.0) * 0.2 * spot(sunPosition * -0.2, 0.12, 0.2)
                  + vec3(1.0, 0.7, 0.5) * 0.25 * spot(sunPosition * -0.5, 0.06, 0.3)
                  + vec3(0.7, 0.85, 1.0) * 0.15 * spot(sunPosition * -0.8, 0.15, 0.25)
                  + vec3(0.9, 0.95, 1.0) * 0.2 * hexagon(sunPosition * 0.4, 0.06)
                  + vec3(1.0, 0.9, 0.8) * 0.15 * hexagon(sunPosition * -0.6, 0.08)
                  + vec3(0.8, 0.9, 1.0) * 0.3 * ring(sunPosition * 0.7, 0.05, 0.01)
                  + vec3(1.0, 0.95, 0.9) * 0.2 * ring(sunPosition * -0.3, 0.08, 0.01);
    vec3 colour = (glare + ghosts * 0.7) * krSunExtinction(sunSinElevation) * viewFactor * glareIntensity * (1.0 - 0.9 * rainIntensity);
    float alpha = clamp((colour.r + colour.g + colour.b) / 3.0, 0.0, 1.0);
    if (alpha < 0.001) discard;
    FragColor = vec4(colour, alpha);
}
