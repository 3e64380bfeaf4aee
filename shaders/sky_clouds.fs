#version 410 core
// The classic cloud layer: the sky image's texels (optionally blended toward the next sky's),
// lightly tinted by the sky colour, fading into the horizon colour far away, in the weather and
// in the fog zone the eye stands in.
#include "lib/legacy_sky.glsl"

in vec3 vDirection;
in vec2 vUV;

uniform float time;
uniform vec4 sky_color;
uniform vec3 horizonColor;
uniform float rainIntensity;
uniform float lightningFlash;
uniform float visibilityMultiplier;
uniform float dawnFogIntensity;
uniform int timeOfDay;
uniform float todPosition;
uniform bool todContinuous;
uniform vec3 sunWorldDir;
uniform float sunsetGlow;
uniform vec3 cameraPos;
uniform sampler2D basic_texture;
uniform sampler2D cloudTextureB;
uniform float cloudBlend;

uniform int numFogZones;
uniform float terrainWidth;  // in tiles
uniform float terrainHeight; // in tiles
uniform float tileWidth;     // world units per tile
uniform sampler2D fogMapTexture; // zone number + 1 per texel, 0 outside every zone
uniform vec3 fogColors[16];
uniform float fogLimits[16];       // height of the fog's top
uniform float fogMaxOpacities[16];

out vec4 fragColor;

// Legacy images keep their red field in the third channel.
vec3 legacyTexel(sampler2D image, vec2 uv)
{
    return texture(image, uv).bgr;
}

// The fog zone under the eye, or -1.
int fogZoneAtEye()
{
    if (numFogZones <= 0 || tileWidth <= 0.0 || terrainWidth <= 0.0 || terrainHeight <= 0.0)
        return -1;
    vec2 uv = cameraPos.xz / (vec2(terrainWidth, terrainHeight) * tileWidth);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
        return -1;
    int zone = int(texture(fogMapTexture, uv).r * 255.0 + 0.5) - 1;
    return zone < min(numFogZones, 16) ? zone : -1;
}

void main()
{
    vec3 direction = normalize(vDirection);
    vec3 colour = legacyTexel(basic_texture, vUV);
    if (cloudBlend > 0.0)
        colour = mix(colour, legacyTexel(cloudTextureB, vUV), clamp(cloudBlend, 0.0, 1.0));
    colour = mix(colour, colour * sky_color.rgb, 0.2);
    colour *= 1.0 - 0.3 * krSkyNightShare(timeOfDay, todPosition, todContinuous);
    colour += krSkySunsetGlow(direction, sunWorldDir, vec3(1.0), sunsetGlow, 4.0) * 0.4;

    float distant = 1.0 - smoothstep(0.02, 0.35, direction.y);
    colour = mix(colour, horizonColor, max(distant, clamp(dawnFogIntensity, 0.0, 1.0) * 0.6));
    colour = krSkyWeather(colour, rainIntensity, lightningFlash, visibilityMultiplier);

    int zone = fogZoneAtEye();
    if (zone >= 0) {
        float inside = 1.0 - smoothstep(fogLimits[zone] - 50.0, fogLimits[zone] + 50.0, cameraPos.y);
        colour = mix(colour, fogColors[zone], clamp(fogMaxOpacities[zone], 0.0, 1.0) * inside);
    }
    fragColor = vec4(colour, 1.0);
}
