#include "world/core/KRSprayConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

// Holds to [low, high]: values above high are lowered first, then values below low raised.
template <typename T>
T clampHigh(T value, T low, T high)
{
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
}

void readNumber(const json& object, const char* key, float& field, float low, float high)
{
    if (auto it = object.find(key); it != object.end()) field = it->get<float>();
    field = clampHigh(field, low, high);
}

// Counts are held to their range as doubles before they become integers.
std::int32_t clampedInt(const json& value, std::int32_t low, std::int32_t high)
{
    return static_cast<std::int32_t>(clampHigh(value.get<double>(), double(low), double(high)));
}

void readInt(const json& object, const char* key, std::int32_t& field, std::int32_t low, std::int32_t high)
{
    if (auto it = object.find(key); it != object.end()) field = clampedInt(*it, low, high);
    field = clampHigh(field, low, high);
}

void readColor(const json& object, const char* key, glm::vec3& color)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() < 3) return;
    for (int i = 0; i < 3; ++i) color[i] = clampHigh((*it)[i].get<float>(), 0.0f, 1.0f);
}

bool readPair(const json& object, const char* key, glm::vec2& pair)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() < 2) return false;
    pair = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return true;
}

void parseArt(const json& value, KRSprayConfig::Art& art)
{
    if (value.is_string()) {
        art.sheet = value.get<std::string>();
        return;
    }
    if (!value.is_object()) return;
    art.sheet = value.value("sheet", std::string());
    if (auto grid = value.find("grid"); grid != value.end() && grid->is_array() && grid->size() >= 2) {
        art.columns = clampedInt((*grid)[0], 1, 32);
        art.rows = clampedInt((*grid)[1], 1, 32);
    }
    if (auto frames = value.find("frames"); frames != value.end())
        art.frames = clampedInt(*frames, 0, art.columns * art.rows);
    art.frames = clampHigh(art.frames, 0, art.columns * art.rows);
    const std::string packing = value.value("packing", std::string("color"));
    art.packing = packing == "heat" ? KRSprayConfig::ArtPacking::Heat
                : packing == "density" ? KRSprayConfig::ArtPacking::Density
                                       : KRSprayConfig::ArtPacking::Color;
    readNumber(value, "fps", art.fps, 0.0f, 120.0f);
}

void parseLayer(const json& value, KRSprayConfig::Layer& layer)
{
    if (!value.is_object()) return;
    readNumber(value, "cone", layer.cone, 0.0f, 60.0f);
    readInt(value, "count", layer.count, 1, 128);
    readPair(value, "size", layer.size);
    layer.size = {clampHigh(layer.size.x, 0.02f, 64.0f), clampHigh(layer.size.y, 0.02f, 128.0f)};
    readNumber(value, "opacity", layer.opacity, 0.0f, 1.0f);
    readPair(value, "speed", layer.speed);
    layer.speed.x = clampHigh(layer.speed.x, 0.0f, 1.0f);
    layer.speed.y = clampHigh(layer.speed.y, layer.speed.x, 1.0f);
    readNumber(value, "life", layer.life, 0.0f, 20.0f);
    if (auto art = value.find("art"); art != value.end()) parseArt(*art, layer.art);
}

void parseScorch(const json& value, KRSprayConfig::Fire& fire)
{
    if (value.is_boolean()) {
        if (!value.get<bool>()) fire.scorchSeconds = 0.0f;
        return;
    }
    if (!value.is_object()) return;
    readNumber(value, "seconds", fire.scorchSeconds, 0.0f, 600.0f);
    readNumber(value, "size", fire.scorchSize, 0.1f, 10.0f);
    readNumber(value, "opacity", fire.scorchOpacity, 0.0f, 1.0f);
    readNumber(value, "ember", fire.scorchEmber, 0.0f, 60.0f);
    readColor(value, "color", fire.scorchColor);
    readColor(value, "singe", fire.scorchSinge);
    readColor(value, "emberColor", fire.scorchEmberColor);
    if (auto art = value.find("art"); art != value.end()) parseArt(*art, fire.scorchArt);
}

void parseFire(const json& value, KRSprayConfig::Fire& fire)
{
    fire.enabled = value.value("enabled", true);
    readColor(value, "color", fire.color);
    readNumber(value, "ignite", fire.ignite, 0.0f, 0.9f);
    readNumber(value, "buoyancy", fire.buoyancy, 0.0f, 200.0f);
    if (auto flame = value.find("flame"); flame != value.end()) parseLayer(*flame, fire.flame);
    if (auto smoke = value.find("smoke"); smoke != value.end()) parseLayer(*smoke, fire.smoke);
    readColor(value, "smokeColor", fire.smokeColor);
    if (auto scorch = value.find("scorch"); scorch != value.end()) parseScorch(*scorch, fire);
    if (auto glow = value.find("glow"); glow != value.end() && glow->is_object()) {
        readInt(*glow, "lights", fire.glow.lights, 0, 3);
        readNumber(*glow, "intensity", fire.glow.intensity, 0.0f, 20.0f);
        readNumber(*glow, "range", fire.glow.range, 1.0f, 512.0f);
        readNumber(*glow, "flicker", fire.glow.flicker, 0.0f, 1.0f);
        readColor(*glow, "color", fire.glow.color);
    }
    if (auto linger = value.find("linger"); linger != value.end() && linger->is_object()) {
        readNumber(*linger, "ground", fire.lingerGround, 0.0f, 30.0f);
        readNumber(*linger, "body", fire.lingerBody, 0.0f, 30.0f);
    }
}

} // namespace

void KRSprayConfig::parse(const json& weapon, KRSprayConfig& config)
{
    const KRConfigSection::SwitchOrBlock member = KRConfigSection::switchOrBlock(weapon, "spray");
    if (!member.present) return;
    config.present = true;
    if (member.enabled) {
        config.enabled = *member.enabled;
        return;
    }
    const json& spray = *member.block;
    config.enabled = spray.value("enabled", true);
    readColor(spray, "color", config.color);
    readNumber(spray, "reach", config.reach, 1.0f, 1024.0f);
    readNumber(spray, "life", config.life, 0.05f, 10.0f);
    readNumber(spray, "rise", config.rise, -64.0f, 64.0f);
    readNumber(spray, "wind", config.wind, 0.0f, 1.0f);
    readNumber(spray, "meander", config.meander, 0.0f, 30.0f);
    readNumber(spray, "meanderHz", config.meanderHz, 0.0f, 20.0f);
    readNumber(spray, "stain", config.stain, 0.0f, 300.0f);
    if (auto toxic = spray.find("toxic"); toxic != spray.end()) {
        if (toxic->is_boolean()) {
            config.toxicEnabled = toxic->get<bool>();
        } else if (toxic->is_object()) {
            config.toxicEnabled = toxic->value("enabled", true);
            readNumber(*toxic, "strength", config.toxicStrength, 0.0f, 100.0f);
            readNumber(*toxic, "life", config.toxicLife, 0.0f, 60.0f);
        }
    }
    readNumber(spray, "gravity", config.gravity, -64.0f, 256.0f);
    if (auto core = spray.find("core"); core != spray.end()) parseLayer(*core, config.core);
    if (auto mist = spray.find("mist"); mist != spray.end()) parseLayer(*mist, config.mist);
    auto fire = spray.find("fire");
    if (fire == spray.end()) return;
    if (fire->is_boolean()) config.fire.enabled = fire->get<bool>();
    else if (fire->is_object()) parseFire(*fire, config.fire);
}

void KRSprayConfig::resolvePaths(KRSprayConfig& config, const std::function<std::string(const std::string&)>& mapper)
{
    if (!mapper) return;
    for (Art* art : {&config.core.art, &config.mist.art, &config.fire.flame.art, &config.fire.smoke.art, &config.fire.scorchArt})
        if (!art->sheet.empty()) art->sheet = mapper(art->sheet);
}
