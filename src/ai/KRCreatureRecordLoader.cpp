// The creature record's top level and its small objects, in the order the loader reads them.
// The three large objects ("character", "behavior", "victimBody") are in KRCreatureRecordObjects.cpp.
#include "ai/KRCreatureRecordLoader.h"

#include "ai/KRCreatureDanger.h"
#include "config/core/KRConfigSection.h"

#include <algorithm>
#include <cfloat>
#include <iostream>
#include <mutex>
#include <set>

using nlohmann::json;

namespace {

// The creature's name for an error: its "name" when that is a string.
std::string creatureNameOf(const json& record)
{
    if (record.is_object()) {
        const auto it = record.find("name");
        if (it != record.end() && it->is_string()) return it->get<std::string>();
    }
    return "unnamed";
}

// An array of exactly `count` numbers.
bool isNumberArray(const json* value, std::size_t count)
{
    if (!value || !value->is_array() || value->size() != count) return false;
    return std::all_of(value->begin(), value->end(), [](const json& element) { return element.is_number(); });
}

glm::vec3 vec3Of(const json& array)
{
    return {KRConfigSection::toFloat(array[0].get<double>()), KRConfigSection::toFloat(array[1].get<double>()),
            KRConfigSection::toFloat(array[2].get<double>())};
}

// Whether the model's name was not reported before in this process (and now is).
bool firstReportOfModel(const std::string& modelName)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    return reported.insert(modelName).second;
}

} // namespace

KRCreatureRecordLoader::Result KRCreatureRecordLoader::load(const json& record, const Context& context)
{
    Result result;
    try {
        if (!record.is_object()) KRConfigSection::typeError("record", "object", record);
        KRCreatureRecord loaded;
        KRCreatureRecordLoader loader(record, context, loaded);
        loader.readAll();
        loader.openDebugWindow();
        result.record = std::move(loaded);
    } catch (const std::exception& error) {
        result.error = creatureNameOf(record) + ": " + error.what();
    }
    return result;
}

KRCreatureRecordLoader::KRCreatureRecordLoader(const json& record, const Context& context, KRCreatureRecord& out)
    : m_json(record), m_context(context), m_out(out), m_config(out.config)
{
}

void KRCreatureRecordLoader::readAll()
{
    readIdentity();
    readAnimations();
    readIdleLists();
    readAlertValues();
    readGlow();
    m_config.trail = KRMotionTrailStyle::fromArgs(m_json);
    readCoverAndTopLevelValues();
    readFlight();
    readOrbit();
    readPerch();
    readAudioAndKills();
    readVictimBody();
    readBloodColor();
    readCharacter();
    readBehavior();
    readChaseMaxDist();
    m_config.dangerous = creatureIsDangerous(m_json);
    if (m_config.behaviorType == BehaviorType::WATER_AMBIENT && m_config.waterMinDepth <= 0.0f) {
        m_config.waterMinDepth = 1.0f;
    }
    m_out.timeOfDay.capture(m_json, m_config);
    m_out.timeOfDay.apply(m_config, m_out.chaseMaxDistExplicit);
}

void KRCreatureRecordLoader::openDebugWindow()
{
    if (!m_config.DEBUG) return;
    m_out.debugWindow = KRAIDebugWindow::Link(KRAIDebugWindow::getOrCreateInstance(m_config.name + "_ClassicAI"));
    m_out.debugWindow.addMessage("ClassicAI controller initialized");
    std::cout << "[ClassicAI] Debug window created for " << m_config.name << "\n";
}

std::optional<KRConfigSection> KRCreatureRecordLoader::objectMember(const char* key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end()) return std::nullopt;
    KRConfigSection::requireObject(*it, key);
    return KRConfigSection(*it, key);
}

void KRCreatureRecordLoader::appendClips(const KRConfigSection& section, const char* key,
                                         std::vector<std::string>& list)
{
    const json* clips = section.get(key);
    if (!clips || !clips->is_array()) return;
    for (std::size_t i = 0; i < clips->size(); ++i) {
        list.push_back(KRConfigSection::stringOf((*clips)[i], section.pathOf(key) + "[" + std::to_string(i) + "]"));
    }
}

void KRCreatureRecordLoader::readIdentity()
{
    const KRConfigSection root(m_json, "");
    root.read("name", m_config.name);
    root.read("displayName", m_config.displayName);
    if (m_config.displayName.empty()) m_config.displayName = m_config.name;
    std::string text;
    if (root.readIfString("__spawnId", text)) m_out.spawnId = text;
    if (root.readIfString("__spawnMod", text)) m_out.spawnMod = text;
    root.read("DEBUG", m_config.DEBUG);
    std::cout << "[ClassicAI] " << m_config.name << " DEBUG=" << (m_config.DEBUG ? "true" : "false") << "\n";
    if (!root.has("behaviorType")) return;
    const std::string type = root.value("behaviorType", std::string("AGGRESSIVE_PREDATOR"));
    const std::optional<BehaviorType> known = behaviorTypeNamed(type);
    if (!known) std::cout << "[ClassicAI] Unknown behaviorType: " << type << ", defaulting to AGGRESSIVE_PREDATOR\n";
    m_config.behaviorType = known.value_or(BehaviorType::AGGRESSIVE_PREDATOR);
    std::cout << "[ClassicAI] " << m_config.name << " behaviorType=" << type << "\n";
}

void KRCreatureRecordLoader::readAnimations()
{
    const std::optional<KRConfigSection> clips = objectMember("animations");
    if (!clips) return;
    m_config.walkAnim = clips->value("WALK", std::string("walk"));
    m_config.runAnim = clips->value("RUN", m_config.walkAnim);
    m_config.dieAnim = clips->value("DIE", std::string("die"));
    clips->read("SPAWN", m_config.spawnAnim);
    clips->read("EAT", m_config.eatAnim);
    clips->read("JUMP", m_config.jumpAnim);
    m_config.travelJumpAnim = clips->value("TRAVELJUMP", clips->value("travelJump", std::string()));
    clips->read("CARRY", m_config.carryAnim);
    clips->read("SWIM", m_config.swimAnim);
    clips->read("SLIDE", m_config.slideAnim);
    clips->read("CHARGE", m_config.chargeAnim);
    clips->read("SLEEP", m_config.sleepAnim);
    clips->read("STUN", m_config.stunAnim);
    const KRConfigSection root(m_json, "");
    root.read("eatAnimOnce", m_config.eatAnimOnce);
    root.read("takedownAnim", m_config.takedownAnim);
    root.read("takedownCooldown", m_config.takedownCooldown);
    clips->read("FLY", m_config.flyUpAnim);
    clips->read("GLIDE", m_config.flyDownAnim);
    clips->read("LEVEL", m_config.flyLevelAnim);
    clips->read("FALL", m_config.fallAnim);
}

void KRCreatureRecordLoader::readIdleLists()
{
    const KRConfigSection root(m_json, "");
    appendClips(root, "idleAnims", m_config.idleAnims);
    const std::optional<KRConfigSection> clips = objectMember("animations");
    if (m_config.idleAnims.empty() && clips) {
        for (char digit = '1'; digit <= '9'; ++digit) {
            const std::string key = std::string("IDLE") + digit;
            const std::string clip = clips->value(key.c_str(), std::string());
            if (!clip.empty()) m_config.idleAnims.push_back(clip);
        }
        if (!m_config.idleAnims.empty()) {
            std::cout << "[ClassicAI] " << m_config.name << ": extracted " << m_config.idleAnims.size()
                      << " idle anims from animations block\n";
        }
    }
    appendClips(root, "dayIdleAnims", m_config.dayIdleAnims);
    appendClips(root, "nightIdleAnims", m_config.nightIdleAnims);
    appendClips(root, "dawnIdleAnims", m_config.dawnIdleAnims);
    const bool predator = m_config.behaviorType == BehaviorType::AGGRESSIVE_PREDATOR ||
                          m_config.behaviorType == BehaviorType::APEX_PREDATOR;
    m_config.idleOdds = root.value("idleOdds", 0.0625f);
    m_config.idleStayChance = root.value("idleStayChance", predator ? 0.0f : 0.75f);
    m_config.idleCooldown = root.value("idleCooldown", 8.0f);
    m_config.agitationRadius = root.value("agitationRadius", 160.0f);
    m_config.agitationIdleBoost = root.value("agitationIdleBoost", 0.3f);
    m_config.agitationIdleOddsBoost = root.value("agitationIdleOddsBoost", 0.15f);
    m_config.agitatedAnimChance = root.value("agitatedAnimChance", 0.6f);
    appendClips(root, "agitatedIdleAnims", m_config.agitatedIdleAnims);
    appendClips(root, "sightDetectAnims", m_config.sightDetectAnims);
    appendClips(root, "smellDetectAnims", m_config.smellDetectAnims);
    m_config.roarAnim = root.value("roarAnim", std::string());
    appendClips(root, "trophyAnims", m_config.trophyAnims);
    if (!clips) return;
    const auto fallback = [&](const char* key, std::vector<std::string>& list) {
        const std::string clip = clips->value(key, std::string());
        if (list.empty() && !clip.empty()) list.push_back(clip);
    };
    fallback("DETECT_SIGHT", m_config.sightDetectAnims);
    fallback("DETECT_SMELL", m_config.smellDetectAnims);
    if (m_config.roarAnim.empty()) m_config.roarAnim = clips->value("ROAR", std::string());
}

void KRCreatureRecordLoader::readAlertValues()
{
    const KRConfigSection root(m_json, "");
    m_config.detectFaceAngle = root.value("detectFaceAngle", 0.4f);
    m_config.passiveLookoutOdds = root.value("passiveLookoutOdds", 0.14f);
    m_config.runFaceAngle = root.value("runFaceAngle", 1.0f);
    m_config.headOffset = root.value("headOffset", 108.0f);
    m_config.apexKillDist = root.value("apexKillDist", 380.0f);
    m_config.apexZigzagMinDist = root.value("apexZigzagMinDist", 5648.0f);
}

void KRCreatureRecordLoader::readGlow()
{
    const std::optional<KRConfigSection> glow = KRConfigSection::find(m_json, "glow", "glow");
    if (!glow) return;
    m_config.glowEnabled = true;
    if (isNumberArray(glow->get("color"), 3)) m_config.glowColor = vec3Of(*glow->get("color"));
    if (isNumberArray(glow->get("offset"), 3)) m_config.glowOffset = vec3Of(*glow->get("offset"));
    if (const json* vertices = glow->get("vertices"); vertices && vertices->is_array()) {
        for (const json& vertex : *vertices) {
            if (vertex.is_number_integer()) m_config.glowVertices.push_back(static_cast<float>(vertex.get<double>()));
        }
    }
    glow->read("size", m_config.glowSize, 0.01f, FLT_MAX);
    glow->read("intensity", m_config.glowIntensity, 0.0f, FLT_MAX);
    glow->read("pulseHz", m_config.glowPulseHz, 0.0f, FLT_MAX);
    glow->read("pulseDepth", m_config.glowPulseDepth, 0.0f, 1.0f);
}

void KRCreatureRecordLoader::readCoverAndTopLevelValues()
{
    if (const std::optional<KRConfigSection> cover = objectMember("coverScan")) {
        m_config.coverScanEnabled = cover->value("enabled", false);
        m_config.coverRayCount = cover->value("rayCount", std::int32_t{24});
        m_config.coverFanAngleDeg = cover->value("fanAngleDeg", 90.0f);
        m_config.coverRange = cover->value("range", 200.0f);
        m_config.coverSampleStep = cover->value("sampleStep", 8.0f);
        m_config.coverRaysPerFrame = cover->value("raysPerFrame", std::int32_t{4});
        m_config.coverMinScore = cover->value("minScore", 0.15f);
        m_config.coverWaypointFraction = cover->value("waypointFraction", 0.6f);
    }
    const KRConfigSection root(m_json, "");
    m_config.chargeThresholdDist = root.value("chargeThresholdDist", 256.0f);
    m_config.trampleKillDist = root.value("trampleKillDist", 18.75f);
    m_config.panicTriggerDist = root.value("panicTriggerDist", 64.0f);
    m_config.panicDurationMin = root.value("panicDurationMin", 6.0f);
    m_config.panicDurationMax = root.value("panicDurationMax", 14.0f);
    m_config.fogDamagePerSecond = root.value("fogDamagePerSecond", 5.0f);
    m_config.fogCriticalHealthRatio = root.value("fogCriticalHealthRatio", 0.3f);
    m_config.afraidRefreshDist = root.value("afraidRefreshDist", 375.0f);
    m_config.afraidRefreshTime = root.value("afraidRefreshTime", 8.0f);
}

void KRCreatureRecordLoader::readFlight()
{
    const std::optional<KRConfigSection> character = objectMember("character");
    const KRConfigSection root(m_json, "");
    // "character" first, then the top level, which wins.
    const auto flight = [&](const char* key, float fallback) {
        if (character) character->read(key, fallback);
        root.read(key, fallback);
        return fallback;
    };
    m_config.cruisingAltitude = flight("cruisingAltitude", 253.0f);
    m_config.altitudeUpperThreshold = flight("altitudeUpperThreshold", 175.0f);
    m_config.altitudeLowerThreshold = flight("altitudeLowerThreshold", 112.5f);
    m_config.ascentRate = flight("ascentRate", 6.0f);
    m_config.descentRate = flight("descentRate", 16.0f);
    m_config.minAltitude = flight("minAltitude", 16.0f);
    m_config.flySpeedMultiplier = flight("flySpeedMultiplier", 1.8f);
    m_config.flyUpSpeed = flight("flyUpSpeed", 1.5f) * m_config.flySpeedMultiplier;
    m_config.flyDownSpeed = flight("flyDownSpeed", 1.3f) * m_config.flySpeedMultiplier;
    m_config.flyOscillationPeriod = flight("flyOscillationPeriod", 8.0f);
    m_config.flyLevelFraction = std::clamp(flight("flyLevelFraction", 0.0f), 0.0f, 0.9f);
    m_config.homeRadius = std::max(flight("homeRadius", 0.0f), 0.0f);
}

void KRCreatureRecordLoader::readOrbit()
{
    m_config.orbitCenter = {0.0f, 0.0f};
    m_config.orbitRadius = 0.0f;
    m_config.orbitClockwise = true;
    const std::optional<KRConfigSection> orbit = KRConfigSection::find(m_json, "orbit", "orbit");
    if (orbit && isNumberArray(orbit->get("at"), 2)) {
        const json& at = *orbit->get("at");
        const float tile = m_context.tileLength;
        const float column = KRConfigSection::toFloat(at[0].get<double>());
        const float row = KRConfigSection::toFloat(at[1].get<double>());
        m_config.orbitCenter = {(column + 0.5f) * tile, (row + 0.5f) * tile};
        float radius = 0.0f;
        orbit->readIfNumber("radius", radius);
        m_config.orbitRadius = tile * std::max(radius, 0.0f);
        orbit->readIfBool("clockwise", m_config.orbitClockwise);
    }
    const KRConfigSection root(m_json, "");
    root.read("flyUpAnim", m_config.flyUpAnim);
    root.read("flyDownAnim", m_config.flyDownAnim);
    root.read("flyLevelAnim", m_config.flyLevelAnim);
    root.read("fallAnim", m_config.fallAnim);
}

void KRCreatureRecordLoader::readPerch()
{
    if (m_config.behaviorType != BehaviorType::FLYING_AMBIENT) return;
    locomotion::PerchTuning& perch = m_config.perch;
    perch = locomotion::PerchTuning::fromArgs(m_json);
    const locomotion::PerchTuning::ClipTest hasClip =
        m_context.modelHasClip ? m_context.modelHasClip : [](const std::string&) { return false; };
    const std::string dropped = perch.resolve(hasClip);
    if (!dropped.empty() && firstReportOfModel(m_context.modelName)) {
        std::cout << "[ClassicAI] '" << m_config.name << "' names landing clips its model (" << m_context.modelName
                  << ") does not have: " << dropped
                  << (perch.enabled() ? ". Landing without them." : ". It will not land.") << "\n";
    }
    for (float* speed : {&perch.landSpeed, &perch.takeoffSpeed, &perch.walkSpeed, &perch.swimSpeed}) {
        *speed *= m_config.flySpeedMultiplier;
    }
}

void KRCreatureRecordLoader::readAudioAndKills()
{
    const KRConfigSection root(m_json, "");
    m_config.audioCooldown = root.value("audioCooldown", 0.0f);
    m_config.movementAudioChance = root.value("movementAudioChance", 1.0f);
    m_config.audioMaxDistance = root.value("audioMaxDistance", 2000.0f);
    m_config.audioMaxDistanceSet = root.has("audioMaxDistance") && m_config.audioMaxDistance > 0.0f;
    m_config.killTypes = KRKillType::parse(m_json, m_config.name);
    if (m_config.eatAnim.empty() && !m_config.killTypes.empty()) m_config.eatAnim = m_config.killTypes.front().animation;
}

void KRCreatureRecordLoader::readBloodColor()
{
    const KRConfigSection root(m_json, "");
    const json* color = root.get("bloodColor");
    if (!color || !color->is_array() || color->size() < 3) return;
    glm::vec3 rgb;
    for (int i = 0; i < 3; ++i) {
        rgb[i] = KRConfigSection::toFloat(KRConfigSection::numberOf((*color)[i], "bloodColor[" + std::to_string(i) + "]"));
    }
    if (rgb.r > 1.0f || rgb.g > 1.0f || rgb.b > 1.0f) rgb /= 255.0f;
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0f, 1.0f);
    m_config.bloodColor = rgb;
    m_config.bloodColorSet = true;
}
