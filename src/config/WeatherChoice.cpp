// The weather handed to the game (with the storm switch of test runs) and the session's intro.
#include "config/KRGameConfiguration.h"
#include "config/KRIntroLayers.h"
#include "render/core/KRStormSwitch.h"

const KRGameConfiguration::WeatherConfig& KRGameConfiguration::getWeather() const
{
    return weatherUnderStorm(krInsaneStorm());
}

const KRGameConfiguration::WeatherConfig& KRGameConfiguration::weatherUnderStorm(bool stormOn) const
{
    if (!stormOn) return weather;
    stormWeather = weather;
    stormWeather.type = WeatherConfig::Rain;
    stormWeather.intensity = 1.0f;
    stormWeather.windStrength = 1.0f;
    stormWeather.patterns.clear();
    return stormWeather;
}

nlohmann::json KRGameConfiguration::sessionCinematic() const
{
    if (cinematic.everyIntroOff) return nlohmann::json();
    return KRIntroLayers::resolve(cinematic.block, modCinematic, map.cinematic);
}
