// The readers of the small sections: "log", "debug", "system", "engagement", "audio", "voice",
// "discord", "cinematic", "equipment", "playerProfile", "difficulty", "objects",
// "creatureSpacing" and the hunter body tuning.
#include <iostream>
#include <tuple>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "config/KRInputSection.h"

using nlohmann::json;

void KRGameConfiguration::parseLogConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "log", "log");
    if (!section) return;
    const KRConfigSection& s = *section;
    logConfig.console = s.value("console", std::string());
    logConfig.errors = s.value("errors", std::string());
    logConfig.startup = s.value("startup", std::string());
    logConfig.network = s.value("network", std::string());
    if (const std::optional<KRConfigSection> detail = s.child("detail")) {
        detail->read("shots", logConfig.shots);
        detail->read("hits", logConfig.hits);
        detail->read("packets", logConfig.packets);
        detail->read("assets", logConfig.assets);
    }
}

void KRGameConfiguration::parseCinematicConfig(const json& document)
{
    cinematic.enabled = false;
    cinematic.block = json();
    if (const std::optional<KRConfigSection> section = KRConfigSection::find(document, "cinematic", "cinematic")) {
        cinematic.block = section->object();
        cinematic.enabled = section->value("enabled", true);
    }
    cinematic.everyIntroOff = staticConfig && !cinematic.block.empty() && !cinematic.enabled;
    std::cout << "[Cinematic] Game default: " << (cinematic.enabled ? "on" : "off")
              << (cinematic.everyIntroOff ? " (--config: every intro off)" : "") << std::endl;
}

void KRGameConfiguration::parseEquipmentConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "equipment", "equipment");
    if (!section) return;
    equipment = section->object();
    equipmentBase = equipment;
    std::cout << "[Config] Equipment configuration loaded" << std::endl;
}

void KRGameConfiguration::parsePlayerProfileConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "playerProfile", "playerProfile");
    if (!section) return;
    KRConfigSection::nameTypeErrors("playerProfile", [&] { playerProfile.loadFromJson(section->object()); });
    std::cout << "[Config] Loaded player profile: " << playerProfile.name << " (Score: " << playerProfile.getScore()
              << ", Trophies: " << playerProfile.trophies.size() << ")" << std::endl;
}

void KRGameConfiguration::parseDifficultyConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "difficulty", "difficulty");
    if (!section) return;
    aiSensitivity = krClamp(section->value("aiSensitivity", 1.0f), -2.0f, 2.0f);
    aiAggression = krClamp(section->value("aiAggression", 1.0f), -2.0f, 2.0f);
    std::cout << "[Config] Difficulty settings: AI Sensitivity=" << aiSensitivity << ", AI Aggression=" << aiAggression
              << std::endl;
}

void KRGameConfiguration::parseDebugConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "debug", "debug");
    if (!section) return;
    const KRConfigSection& s = *section;
    const std::pair<const char*, bool*> switches[] = {
        {"debugKeysEnabled", &debugKeysEnabled}, {"imguiDebug", &imguiDebug},   {"shadowDebug", &shadowDebug},
        {"renderDebug", &renderDebug},           {"audioDebug", &audioDebug},   {"aiSpawnerDebug", &aiSpawnerDebug},
        {"audioSourceDebug", &audioSourceDebug}, {"physicsDebug", &physicsDebug}, {"hitZoneDebug", &hitZoneDebug},
        {"aiRouteLog", &aiRouteLog}};
    for (const auto& [key, field] : switches) *field = s.value(key, false);
    profilerReportSeconds = s.value("profilerReportSeconds", 5.0);
    raycastDebug = s.value("raycastDebug", false);
    worldAreaFog = s.value("worldAreaFog", true);
    splatEdgeDebug = s.value("splatEdgeDebug", false);
    staticObjectTileDebug = s.value("staticObjectTileDebug", false);
    footContactDebug = s.value("footContactDebug", false);
}

void KRGameConfiguration::parseSystemConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "system", "system");
    if (!section) return;
    creatorsMode = section->value("creatorsMode", false);
    dayCycles = section->value("dayCycles", false);
    section->read("showTermsOnLaunch", showTermsOnLaunch);
    if (creatorsMode) std::cout << "[System] Creators mode ENABLED - config editor available from menu" << std::endl;
}

void KRGameConfiguration::parseEngagementConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "engagement", "engagement");
    if (!section) return;
    const KRConfigSection& s = *section;
    EngagementConfig& e = engagement;
    s.readIfBool("enabled", e.enabled);
    s.readIfNumber("mergeTiles", e.mergeTiles, 1.0f, 200.0f);
    s.readIfNumber("splitTiles", e.splitTiles, e.mergeTiles, 300.0f);
    s.readIfNumber("perCluster", e.perCluster, 0.0f, 100.0f);
    s.readIfNumber("perExtraPlayer", e.perExtraPlayer, 0.0f, 100.0f);
    s.readIfNumber("holdMinTiles", e.holdMinTiles, 2.0f, 60.0f);
    s.readIfNumber("holdMaxTiles", e.holdMaxTiles, e.holdMinTiles, 60.0f);
    s.readIfNumber("engageTiles", e.engageTiles, e.holdMaxTiles, 200.0f);
    s.readIfNumber("stallSeconds", e.stallSeconds, 1.0f, 120.0f);
    const std::tuple<const char*, float*, float, float> rest[] = {
        {"packJoinShare", &e.packJoinShare, 0.0f, 1.0f},   {"killGain", &e.killGain, 0.0f, 1.0f},
        {"damageGain", &e.damageGain, 0.0f, 10.0f},        {"knockdownGain", &e.knockdownGain, 0.0f, 1.0f},
        {"deathGain", &e.deathGain, 0.0f, 1.0f},           {"closeGainPerSecond", &e.closeGainPerSecond, 0.0f, 1.0f},
        {"closeTiles", &e.closeTiles, 0.0f, 20.0f},        {"quietSeconds", &e.quietSeconds, 0.0f, 120.0f},
        {"decayPerSecond", &e.decayPerSecond, 0.0f, 1.0f}, {"peakAt", &e.peakAt, 0.05f, 1.0f},
        {"peakSeconds", &e.peakSeconds, 0.0f, 300.0f},     {"relaxSeconds", &e.relaxSeconds, 0.0f, 600.0f},
        {"relaxUntil", &e.relaxUntil, 0.0f, 1.0f},         {"relaxBudget", &e.relaxBudget, 0.0f, 1.0f},
        {"mercyHealth", &e.mercyHealth, 0.0f, 100.0f},     {"mercySeconds", &e.mercySeconds, 0.0f, 60.0f},
        {"logSeconds", &e.logSeconds, 0.0f, 600.0f}};
    for (const auto& [key, field, low, high] : rest) s.readIfNumber(key, *field, low, high);
    std::cout << "[Config] Engagement director " << (e.enabled ? "on" : "off") << ": budget " << e.perCluster << " + "
              << e.perExtraPlayer << " a player, clusters " << e.mergeTiles << "/" << e.splitTiles << " tiles" << std::endl;
}

void KRGameConfiguration::parseAudioConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "audio", "audio");
    if (!section) return;
    const KRConfigSection& s = *section;
    for (auto [key, field] : {std::pair{"master", &audio.master}, std::pair{"ambient", &audio.ambient},
                              std::pair{"creatures", &audio.creatures}, std::pair{"weapons", &audio.weapons},
                              std::pair{"player", &audio.player}, std::pair{"effects", &audio.effects},
                              std::pair{"interface", &audio.interface}})
        s.read(key, *field, 0.0f, 1.0f);
    std::string mode;
    if (s.readIfString("spatialMode", mode)) audio.headphones = mode == "headphones";
    s.readIfBool("occlusion", audio.occlusion);
    s.readIfBool("surroundingReverb", audio.surroundingReverb);
}

void KRGameConfiguration::parseVoiceConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "voice", "voice");
    if (!section) return;
    const KRConfigSection& s = *section;
    s.read("enabled", voice.enabled);
    std::string mode;
    if (s.readIfString("mode", mode)) voice.pushToTalk = mode != "voiceActivation";
    s.read("vadThreshold", voice.vadThreshold, 0.001f, 0.5f);
    s.read("inputDevice", voice.inputDevice);
    s.read("volume", voice.volume, 0.0f, 1.0f);
}

void KRGameConfiguration::parseInputConfig(const json& document)
{
    KRInputSection::read(document, input);
}

void KRGameConfiguration::parseDiscordConfig(const json& document)
{
    if (const std::optional<KRConfigSection> section = KRConfigSection::find(document, "discord", "discord"))
        section->read("richPresence", richPresence);
}

void KRGameConfiguration::parseHunterSwimmingConfig(const json& document)
{
    hunterSwimming = HunterSwimmingConfig{};
    if (document.is_object() && document.contains("hunterSwimming")) hunterSwimming.applyJson(document["hunterSwimming"]);
}

void KRGameConfiguration::parseHunterMovementConfig(const json& document, bool fromBase)
{
    const json* section = document.is_object() && document.contains("hunterMovement") ? &document["hunterMovement"] : nullptr;
    hunterMovement = HunterMovementConfig{};
    if (section) hunterMovement.applyJson(*section);
    if (fromBase) {
        if (modHunterMovement.is_object()) hunterMovement.applyJson(modHunterMovement);
        return;
    }
    modHunterMovement = section ? *section : json();
}

void KRGameConfiguration::parseHunterFallDamageConfig(const json& document)
{
    hunterFallDamage = HunterFallDamageConfig{};
    if (document.is_object() && document.contains("hunterFallDamage"))
        hunterFallDamage.applyJson(document["hunterFallDamage"]);
}

void KRGameConfiguration::parseCreatureSpacingConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "creatureSpacing", "creatureSpacing");
    if (!section) return;
    section->readIfBool("enabled", creatureSpacing.enabled);
    section->readIfNumber("setback", creatureSpacing.setback, 0.0f, 2.0f);
}

void KRGameConfiguration::parseStaticObjectsConfig(const json& document)
{
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) return;
    staticObjects.clear();
    const json& entries = document["objects"];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const json& entry = entries[i];
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            std::cout << "[Config] Static object missing 'file' field, skipping" << std::endl;
            continue;
        }
        const KRConfigSection s(entry, "objects[" + std::to_string(i) + "]");
        ConfigStaticObject object;
        object.source = entry;
        object.file = constructPath(entry["file"].get<std::string>());
        if (const std::optional<KRConfigSection> position = s.child("position")) {
            const std::string type = position->value("type", std::string("xyz"));
            object.positionType = type == "water" ? ConfigStaticObject::Water
                                : type == "ground" ? ConfigStaticObject::Ground
                                                   : ConfigStaticObject::Xyz;
            object.position.x = position->value("x", 0.0f);
            if (object.positionType == ConfigStaticObject::Xyz) object.position.y = position->value("y", 0.0f);
            object.position.z = position->value("z", 0.0f);
        }
        auto readVector = [&](const char* key, glm::vec3& out, bool singleTurnsOnly) {
            const json* value = s.get(key);
            if (!value) return;
            if (value->is_number()) {
                const float number = value->get<float>();
                out = singleTurnsOnly ? glm::vec3(0.0f, number, 0.0f) : glm::vec3(number);
            } else if (value->is_array() && value->size() >= 3) {
                for (int c = 0; c < 3; ++c)
                    out[c] = KRConfigSection::toFloat(KRConfigSection::numberOf((*value)[c], s.pathOf(key)));
            }
        };
        readVector("scale", object.scale, false);
        readVector("rotation", object.rotation, true);
        s.read("windInfluence", object.windInfluence);
        s.read("heightOffset", object.heightOffset);
        s.read("animation", object.animation);
        if (const std::optional<KRConfigSection> collision = s.child("collision")) {
            collision->read("enabled", object.collisionEnabled);
            collision->read("blocksMovement", object.blocksMovement);
            collision->read("blocksShots", object.blocksShots);
            collision->read("blocksAI", object.blocksAI);
            collision->read("material", object.material);
            const std::string shape = collision->value("shape", std::string("mesh"));
            object.collisionShape = shape == "box" ? ConfigStaticObject::Box
                                  : shape == "solid" ? ConfigStaticObject::Solid
                                                     : ConfigStaticObject::Mesh;
        }
        std::cout << "[Config] Static object: " << object.file << " at (" << object.position.x << ", " << object.position.y
                  << ", " << object.position.z << ")";
        if (!object.animation.empty()) std::cout << " anim=" << object.animation;
        if (object.collisionEnabled) std::cout << " collision=" << object.material;
        std::cout << std::endl;
        staticObjects.push_back(std::move(object));
    }
    if (!staticObjects.empty()) std::cout << "[Config] Loaded " << staticObjects.size() << " static object(s)" << std::endl;
}
