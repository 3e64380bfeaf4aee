#include "config/KRHostSessionRules.h"

#include <array>
#include <cmath>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

constexpr std::array<const char*, 4> kSkillKeys = {"varied", "novice", "advanced", "expert"};
constexpr std::array<const char*, 4> kTemperKeys = {"varied", "patient", "steady", "reckless"};
constexpr std::array<const char*, 4> kPlayerDamageKeys = {"off", "on", "share", "reflect"};
constexpr std::array<const char*, 4> kWeatherKeys = {"map", "clear", "rain", "snow"};

struct DensityLevel {
    const char* name;
    std::int32_t value;
};
constexpr std::array<DensityLevel, 4> kDensityLevels = {{{"low", 1024}, {"normal", 2048}, {"high", 3072}, {"extreme", 6144}}};

const json* member(const json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string textOf(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool boolOf(const json& object, const char* key, bool fallback)
{
    const json* value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

float numberOf(const json& object, const char* key, float fallback)
{
    const json* value = member(object, key);
    return value && value->is_number() ? KRConfigSection::toFloat(value->get<double>()) : fallback;
}

std::optional<bool> optionalBool(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
}

// The index of text in the table from entry `first` on, else 0.
template <std::size_t N>
std::uint8_t indexOf(const std::array<const char*, N>& table, const std::string& text, std::size_t first = 0)
{
    for (std::size_t i = first; i < N; ++i)
        if (text == table[i]) return static_cast<std::uint8_t>(i);
    return 0;
}

// The table entry at the value; values past the end name the last entry.
template <typename Enum, std::size_t N>
const char* keyOf(const std::array<const char*, N>& table, Enum value)
{
    return table[std::min<std::size_t>(static_cast<std::size_t>(value), N - 1)];
}

// The first level not below the density; the last one above them all.
const DensityLevel& densityLevel(std::int32_t density)
{
    for (const DensityLevel& level : kDensityLevels)
        if (density <= level.value) return level;
    return kDensityLevels.back();
}

// The table entry at the value; values past the end name the first entry.
template <typename Enum, std::size_t N>
const char* keyOrFirst(const std::array<const char*, N>& table, Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return table[index < N ? index : 0];
}

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float roundedTo(float value, double step)
{
    return static_cast<float>(std::round(static_cast<double>(value) / step) * step);
}

void clampBots(KRHostBotRules& bots)
{
    bots.count = krClamp(bots.count, 1, KRHostBotRules::kMaxCount);
    bots.damageDealt = krClamp(finiteOr(bots.damageDealt, 0.5f), 0.0f, DummyHunterSettings::kMaxDamageScale);
    bots.health = krClamp(finiteOr(bots.health, 1.0f), DummyHunterSettings::kMinSpawnHealth,
                          DummyHunterSettings::kMaxSpawnHealth);
}

template <typename Object>
void setOrErase(json& object, const char* key, const std::optional<Object>& value)
{
    if (value)
        object[key] = *value;
    else
        object.erase(key);
}

} // namespace

const char* KRHostBotRules::skillKey(DummyHunterSettings::SkillChoice skill)
{
    return keyOf(kSkillKeys, skill);
}

const char* KRHostBotRules::temperKey(DummyHunterSettings::Temper temper)
{
    return keyOf(kTemperKeys, temper);
}

const char* KRHostBotRules::mistypedText(const json& value)
{
    if (!value.is_object()) return nullptr;
    for (const char* key : {"poachers", "skill", "temper"})
        if (const json* text = member(value, key); text && !text->is_string()) return key;
    return nullptr;
}

KRHostBotRules KRHostBotRules::fromJson(const json& value)
{
    KRHostBotRules bots;
    if (!value.is_object()) return bots;
    const std::string poachers = textOf(value, "poachers");
    bots.poachers = poachers == "off" ? PoacherMode::Off : poachers == "fixed" ? PoacherMode::Fixed : PoacherMode::Roaming;
    if (const json* count = member(value, "count"); count && count->is_number())
        bots.count = KRConfigSection::toInt32(count->get<double>());
    bots.skill = static_cast<DummyHunterSettings::SkillChoice>(indexOf(kSkillKeys, textOf(value, "skill"), 1));
    bots.temper = static_cast<DummyHunterSettings::Temper>(indexOf(kTemperKeys, textOf(value, "temper"), 1));
    bots.damageDealt = numberOf(value, "damageDealt", bots.damageDealt);
    bots.health = numberOf(value, "health", bots.health);
    clampBots(bots);
    return bots;
}

json KRHostBotRules::toJson() const
{
    const char* mode = poachers == PoacherMode::Off ? "off" : poachers == PoacherMode::Fixed ? "fixed" : "roaming";
    return {{"poachers", mode},       {"count", count},
            {"skill", skillKey(skill)}, {"temper", temperKey(temper)},
            {"damageDealt", damageDealt}, {"health", health}};
}

const char* KRHostSessionRules::densityKey(std::int32_t density)
{
    return densityLevel(density).name;
}

KRHostSessionRules KRHostSessionRules::fromJson(const json& value, std::vector<std::string>* problems)
{
    KRHostSessionRules rules;
    if (!value.is_object()) return rules;
    rules.playerDamage = static_cast<PlayerDamage>(indexOf(kPlayerDamageKeys, textOf(value, "playerDamage")));
    rules.playerLocations = boolOf(value, "playerLocations", rules.playerLocations);
    rules.damageTracker = boolOf(value, "damageTracker", rules.damageTracker);
    rules.respawnSeconds = numberOf(value, "respawnSeconds", rules.respawnSeconds);
    rules.randomLanding = textOf(value, "respawnLanding") == "random";
    rules.spawnProtectionSeconds = numberOf(value, "spawnProtectionSeconds", rules.spawnProtectionSeconds);
    rules.weather = static_cast<WeatherChoice>(indexOf(kWeatherKeys, textOf(value, "weather")));
    rules.weatherIntensity = numberOf(value, "weatherIntensity", rules.weatherIntensity);
    rules.dayCycle = optionalBool(value, "dayCycle");
    rules.opening = boolOf(value, "opening", rules.opening);
    const std::string density = textOf(value, "density");
    for (const DensityLevel& level : kDensityLevels)
        if (density == level.name) rules.density = level.value;
    rules.bonusAnimals = boolOf(value, "bonusAnimals", rules.bonusAnimals);
    rules.animalCall = boolOf(value, "animalCall", rules.animalCall);
    if (const json* damage = member(value, "animalDamage"); damage && damage->is_number())
        rules.animalDamage = KRConfigSection::toFloat(damage->get<double>());
    if (const json* bots = member(value, "bots"); bots && bots->is_object()) {
        if (const char* key = KRHostBotRules::mistypedText(*bots)) {
            if (problems)
                problems->push_back(std::string("\"bots\".\"") + key + "\" must be a text; the computer hunter rules are left out");
        } else {
            rules.bots = KRHostBotRules::fromJson(*bots);
        }
    }
    if (const json* weapons = member(value, "startingWeapons"); weapons && weapons->is_array()) {
        rules.startingWeapons.emplace();
        for (const json& weapon : *weapons)
            if (weapon.is_string() && !weapon.get_ref<const std::string&>().empty())
                rules.startingWeapons->push_back(weapon.get<std::string>());
    }
    if (const json* carried = member(value, "maxCarried"); carried && carried->is_number())
        rules.maxCarried = KRConfigSection::toInt32(carried->get<double>());
    rules.playerAmmo = numberOf(value, "playerAmmo", rules.playerAmmo);
    rules.playerHealth = numberOf(value, "playerHealth", rules.playerHealth);
    rules.fallDamage = optionalBool(value, "fallDamage");
    rules.mission = textOf(value, "mission");
    if (const json* settings = member(value, "missionSettings"); settings && settings->is_object())
        rules.missionSettings = *settings;
    rules.clamp();
    return rules;
}

void KRHostSessionRules::clamp()
{
    if (static_cast<std::uint8_t>(playerDamage) >= 4) playerDamage = PlayerDamage::Off;
    respawnSeconds = krClamp(finiteOr(respawnSeconds, 10.0f), kMinRespawnSeconds, kMaxRespawnSeconds);
    respawnSeconds = roundedTo(respawnSeconds, respawnSeconds <= 25.5f ? 0.1 : 1.0);
    spawnProtectionSeconds = finiteOr(spawnProtectionSeconds, 0.0f);
    spawnProtectionSeconds = roundedTo(krClamp(spawnProtectionSeconds, 0.0f, kMaxSpawnProtectionSeconds), 0.1);
    if (static_cast<std::uint8_t>(weather) >= 4) weather = WeatherChoice::Map;
    weatherIntensity = krClamp(finiteOr(weatherIntensity, 0.6f), 0.05f, 1.0f);
    if (density != 0) density = densityLevel(density).value;
    if (animalDamage)
        animalDamage = krClamp(finiteOr(*animalDamage, 1.0f), 0.0f, DummyHunterSettings::kMaxDamageScale);
    if (bots) {
        if (static_cast<std::uint8_t>(bots->poachers) >= 3) bots->poachers = KRHostBotRules::PoacherMode::Roaming;
        if (static_cast<std::uint8_t>(bots->skill) >= 4) bots->skill = DummyHunterSettings::SkillChoice::Varied;
        if (static_cast<std::uint8_t>(bots->temper) >= 4) bots->temper = DummyHunterSettings::Temper::Varied;
        clampBots(*bots);
    }
    maxCarried = krClamp(maxCarried, 0, kMaxCarriedLimit);
    playerAmmo = krClamp(finiteOr(playerAmmo, 1.0f), kMinBoost, kMaxBoost);
    playerHealth = krClamp(finiteOr(playerHealth, 1.0f), kMinBoost, kMaxBoost);
    if (!missionSettings.is_object()) missionSettings = json::object();
}

void KRHostSessionRules::writeTo(json& object) const
{
    if (!object.is_object()) object = json::object();
    object["playerDamage"] = keyOrFirst(kPlayerDamageKeys, playerDamage);
    object["playerLocations"] = playerLocations;
    object["damageTracker"] = damageTracker;
    object["respawnSeconds"] = respawnSeconds;
    object["respawnLanding"] = randomLanding ? "random" : "choice";
    object["spawnProtectionSeconds"] = spawnProtectionSeconds;
    object["weather"] = keyOrFirst(kWeatherKeys, weather);
    object["weatherIntensity"] = weatherIntensity;
    setOrErase(object, "dayCycle", dayCycle);
    if (opening)
        object.erase("opening");
    else
        object["opening"] = false;
    if (density == 0)
        object.erase("density");
    else
        object["density"] = densityKey(density);
    object["bonusAnimals"] = bonusAnimals;
    object["animalCall"] = animalCall;
    setOrErase(object, "animalDamage", animalDamage);
    if (bots)
        object["bots"] = bots->toJson();
    else
        object.erase("bots");
    if (startingWeapons)
        object["startingWeapons"] = *startingWeapons;
    else
        object.erase("startingWeapons");
    object["maxCarried"] = maxCarried;
    object["playerAmmo"] = playerAmmo;
    object["playerHealth"] = playerHealth;
    setOrErase(object, "fallDamage", fallDamage);
    if (mission.empty())
        object.erase("mission");
    else
        object["mission"] = mission;
    if (missionSettings.empty())
        object.erase("missionSettings");
    else
        object["missionSettings"] = missionSettings;
}
