// The weather read from "map"."weather", the map sidecar's override, the completion of a weather
// record, the particle layers and the "wind" section.
#include <filesystem>
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::int32_t weatherTypeOf(const std::string& name)
{
    return name == "rain" ? 1 : name == "snow" ? 2 : 0;
}

// Colour of an array of at least three entries, read as numbers; other shapes keep white.
void readColor(const KRConfigSection& s, float& red, float& green, float& blue)
{
    const json* color = s.get("color");
    if (!color || !color->is_array() || color->size() < 3) return;
    const std::string path = s.pathOf("color");
    red = KRConfigSection::toFloat(KRConfigSection::numberOf((*color)[0], path + "[0]"));
    green = KRConfigSection::toFloat(KRConfigSection::numberOf((*color)[1], path + "[1]"));
    blue = KRConfigSection::toFloat(KRConfigSection::numberOf((*color)[2], path + "[2]"));
}

KRGameConfiguration::WeatherPatternConfig defaultPattern(const char* type, float weight, float intensity, const char* label)
{
    KRGameConfiguration::WeatherPatternConfig pattern;
    pattern.type = type;
    pattern.weight = weight;
    pattern.intensity = intensity;
    pattern.label = label;
    return pattern;
}

} // namespace

std::vector<WeatherParticleLayer> KRGameConfiguration::parseParticleLayers(const json& block)
{
    std::vector<WeatherParticleLayer> layers;
    if (!block.is_object() || !block.contains("particles") || !block["particles"].is_array()) return layers;
    const json& entries = block["particles"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].is_object()) continue;
        const KRConfigSection s(entries[i], "weather.particles[" + std::to_string(i) + "]");
        WeatherParticleLayer layer;
        s.read("count", layer.count);
        s.read("radius", layer.radius);
        s.read("fallSpeed", layer.fallSpeed);
        s.read("driftSpeed", layer.driftSpeed);
        s.read("alpha", layer.alpha);
        readColor(s, layer.red, layer.green, layer.blue);
        if (layer.count >= 1) layers.push_back(layer);
    }
    return layers;
}

void KRGameConfiguration::readPatterns(const KRConfigSection& block, WeatherConfig& record)
{
    record.patterns.clear();
    const json* patterns = block.get("patterns");
    if (patterns->is_string() && patterns->get<std::string>() == "default") {
        record.patterns = {defaultPattern("none", 95.0f, 0.0f, "clear"), defaultPattern("rain", 5.0f, 0.5f, "rain")};
    } else if (patterns->is_array()) {
        for (std::size_t i = 0; i < patterns->size(); ++i) {
            const std::string path = block.pathOf("patterns") + "[" + std::to_string(i) + "]";
            if (!(*patterns)[i].is_object())
                throw KRConfigTypeError(path + ": type must be object, but is " + std::string((*patterns)[i].type_name()));
            const KRConfigSection s((*patterns)[i], path);
            WeatherPatternConfig pattern;
            s.read("type", pattern.type);
            s.read("weight", pattern.weight);
            s.read("intensity", pattern.intensity);
            readColor(s, pattern.red, pattern.green, pattern.blue);
            pattern.label = s.value("label", pattern.type);
            record.patterns.push_back(std::move(pattern));
        }
    }
    record.minDuration = block.value("minDuration", 300.0f);
    record.maxDuration = block.value("maxDuration", 600.0f);
    record.transitionDuration = block.value("transitionDuration", 30.0f);
}

void KRGameConfiguration::readWeatherBlock(const KRConfigSection& block, WeatherConfig& record)
{
    std::string type;
    if (block.readIfString("type", type)) record.type = weatherTypeOf(type);
    record.intensity = block.value("intensity", 0.5f);
    record.fogEnabled = block.value("fogEnabled", true);
    record.particles = parseParticleLayers(block.object());
    record.rainAmbientVolume = block.value("rainAmbientVolume", 0.8f);
    record.hearingReductionAtMaxRain = block.value("hearingReductionAtMaxRain", 0.4f);
    if (block.has("patterns")) readPatterns(block, record);
}

void KRGameConfiguration::applyWeatherOverride(const KRConfigSection& block, WeatherConfig& record)
{
    std::string type;
    if (block.readIfString("type", type)) record.type = weatherTypeOf(type);
    block.read("intensity", record.intensity);
    block.read("fogEnabled", record.fogEnabled);
    if (block.has("particles")) record.particles = parseParticleLayers(block.object());
    if (block.has("patterns")) readPatterns(block, record);
}

void KRGameConfiguration::finishWeather(WeatherConfig& record) const
{
    if (record.patterns.empty() && record.type == WeatherConfig::None)
        record.patterns = {defaultPattern("none", 65.0f, 0.0f, "clear"), defaultPattern("rain", 35.0f, 0.5f, "rain")};
    const bool rainy = record.type == WeatherConfig::Rain ||
                       std::any_of(record.patterns.begin(), record.patterns.end(),
                                   [](const WeatherPatternConfig& p) { return p.type == "rain"; });
    if (rainy && record.rainAmbient.empty()) {
        const std::string rain = constructPath("game/audio/rain.wav");
        std::error_code error;
        if (fs::exists(rain, error)) record.rainAmbient = rain;
    }
}

void KRGameConfiguration::parseWeatherConfig(const json& document)
{
    weather = WeatherConfig{};
    mapWeatherJson = json();
    const std::optional<KRConfigSection> mapSection = KRConfigSection::find(document, "map", "map");
    const std::optional<KRConfigSection> block = mapSection ? mapSection->child("weather") : std::nullopt;
    if (block) {
        mapWeatherJson = block->object();
        readWeatherBlock(*block, weather);
        std::string rainAmbient;
        if (block->readIfString("rainAmbient", rainAmbient)) weather.rainAmbient = constructPath(rainAmbient);
    }
    configuredWeather = weather;
    if (sidecarWeatherJson.is_object() && !sidecarWeatherJson.empty()) {
        std::cout << "[Config] Applying map sidecar weather override" << std::endl;
        WeatherConfig next = weather;
        try {
            applyWeatherOverride(KRConfigSection(sidecarWeatherJson, "sidecar.weather"), next);
            weather = std::move(next);
        } catch (const KRConfigTypeError& e) {
            std::cout << "[Config] Map sidecar weather ignored: " << e.what() << std::endl;
        }
        sidecarWeatherJson = json::object();
    }
    finishWeather(weather);
    finishWeather(configuredWeather);
    modelWind = KRGeometrySettings{basePath};
    if (const std::optional<KRConfigSection> wind = KRConfigSection::find(document, "wind", "wind")) {
        readModelWind(*wind);
        const float strength = wind->value("strength", 0.3f);
        const float direction = wind->value("directionAngle", 0.0f);
        for (WeatherConfig* record : {&weather, &configuredWeather}) {
            record->windStrength = strength;
            record->windDirection = direction;
        }
    }
}

void KRGameConfiguration::readModelWind(const KRConfigSection& block)
{
    try {
        modelWind.wind = KRWindSettings::read(block);
        modelWind.windBlockPresent = true;
    } catch (const KRConfigTypeError& e) {
        std::cout << "Failed to load wind config: " << e.what() << std::endl;
    }
}
