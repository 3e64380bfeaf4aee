#ifndef KR_LEGACY_SKY_INCLUDED
#define KR_LEGACY_SKY_INCLUDED
// What the legacy sky box and its cloud layer share: the night share of the time of day, the
// weather's darkening and brightening, and the warm glow around a low sun.

// 0 by day, 1 at night. Continuous: position 0 night, 1 dusk, 2 day; else time of day 0 day, 1 dusk, 2 night.
float krSkyNightShare(int timeOfDay, float todPosition, bool todContinuous)
{
    if (todContinuous)
        return clamp(1.0 - todPosition, 0.0, 1.0);
    return timeOfDay == 2 ? 1.0 : (timeOfDay == 1 ? 0.35 : 0.0);
}

// Rain greys and darkens the colour.
vec3 krSkyRain(vec3 colour, float rainIntensity)
{
    float grey = dot(colour, vec3(0.299, 0.587, 0.114));
    return mix(colour, vec3(grey * 0.6), clamp(rainIntensity, 0.0, 1.0) * 0.7);
}

// The sky colour of the hour as the sky box paints it before the weather: the map's colour, darkened
// or brightened by the visibility multiplier.
vec3 krSkyLook(vec3 skyColour, int timeOfDay, float visibilityMultiplier, float todPosition, bool todContinuous)
{
    return skyColour * clamp(visibilityMultiplier, 0.25, 2.0);
}

// Rain greys and darkens, the visibility multiplier darkens or brightens, lightning flashes blue-white.
vec3 krSkyWeather(vec3 colour, float rainIntensity, float lightningFlash, float visibilityMultiplier)
{
    colour = krSkyRain(colour, rainIntensity);
    colour *= clamp(visibilityMultiplier, 0.25, 2.0);
    return colour + vec3(0.8, 0.85, 1.0) * clamp(lightningFlash, 0.0, 1.0);
}

// Warm light toward the sun, as strong as the sunset glow; spread sharpens it around the sun.
vec3 krSkySunsetGlow(vec3 direction, vec3 sunWorldDir, vec3 sunColor, float sunsetGlow, float spread)
{
    float sunLength = length(sunWorldDir);
    if (sunLength < 1e-4 || sunsetGlow <= 0.0)
        return vec3(0.0);
    float toward = max(dot(direction, sunWorldDir / sunLength), 0.0);
    return sunColor * vec3(1.0, 0.55, 0.25) * clamp(sunsetGlow, 0.0, 1.0) * pow(toward, spread);
}
#endif
