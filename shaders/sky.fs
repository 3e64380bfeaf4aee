#version 410 core
// The legacy sky box: the sky colour (blended toward the next sky's during a time-of-day change),
// lighter toward the horizon, stars at night, a glow around a setting sun, and the weather.
#include "lib/srgb.glsl"
#include "lib/legacy_sky.glsl"

in vec3 vDirection;

uniform float time;
uniform vec4 sky_color;
uniform vec4 sky_colorB;
uniform vec3 horizonColor;
uniform float rainIntensity;
uniform float lightningFlash;
uniform float visibilityMultiplier;
uniform float visibilityMultiplierB;
uniform int timeOfDay;
uniform int timeOfDayB;
uniform float todBlend;
uniform float todPosition;
uniform bool todContinuous;
uniform vec3 sunWorldDir;
uniform float sunsetGlow;
uniform vec3 sunColor;
uniform bool hdrEnabled;
uniform float weatherCover;
uniform sampler2D starfield;
uniform samplerCube skybox; // bound for the legacy binding set; the colour comes from sky_color

out vec4 fragColor;

// The starfield image spread over the upper hemisphere, turning slowly.
vec3 stars(vec3 direction)
{
    float turn = time * 0.002;
    mat2 rotation = mat2(cos(turn), sin(turn), -sin(turn), cos(turn));
    vec2 uv = rotation * (direction.xz / (1.0 + max(direction.y, 0.0))) * 1.5 + 0.5;
    return texture(starfield, uv).rgb * smoothstep(0.0, 0.15, direction.y);
}

void main()
{
    vec3 direction = normalize(vDirection);
    float blend = clamp(todBlend, 0.0, 1.0);
    vec3 colour = mix(sky_color.rgb, sky_colorB.rgb, blend);

    float nearHorizon = 1.0 - smoothstep(0.0, 0.3, direction.y);
    colour = mix(colour, horizonColor, nearHorizon * 0.5);

    float night = todContinuous ? krSkyNightShare(timeOfDay, todPosition, true)
                                : mix(krSkyNightShare(timeOfDay, todPosition, false),
                                      krSkyNightShare(timeOfDayB, todPosition, false), blend);
    float clearness = (1.0 - 0.5 * clamp(weatherCover, 0.0, 1.0)) * (1.0 - clamp(rainIntensity, 0.0, 1.0));
    colour += stars(direction) * night * clearness;
    colour += krSkySunsetGlow(direction, sunWorldDir, sunColor, sunsetGlow, 6.0) * (0.3 + 0.5 * nearHorizon);

    float visibility = mix(visibilityMultiplier, visibilityMultiplierB, blend);
    colour = krSkyWeather(colour, rainIntensity, lightningFlash, visibility);
    if (hdrEnabled)
        colour = krSrgbToLinear(colour);
    fragColor = vec4(colour, 1.0);
}
