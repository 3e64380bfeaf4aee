// The creature record's three large objects: "character" (body, gait, health, hit volumes, kill
// reach, body bend), "behavior" (senses, fear, aggression, zigzag, water, contact) and
// "victimBody" (how a carried victim hangs and dies). A missing object leaves the built-in values;
// a present one that lacks a key gives the key's default.
#include "ai/KRCreatureRecordLoader.h"

#include "config/core/KRConfigSection.h"

#include <algorithm>
#include <cfloat>
#include <iostream>

using nlohmann::json;

namespace {

// The sounds of one "impactSounds" member: the strings of an array, or a single string.
std::vector<std::string> impactSoundListOf(const json& value)
{
    std::vector<std::string> sounds;
    if (value.is_string()) {
        sounds.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& element : value) {
            if (element.is_string()) sounds.push_back(element.get<std::string>());
        }
    }
    return sounds;
}

// The first three numbers of an array of three or more; the current value otherwise.
void readVictimOffset(const KRConfigSection& section, const char* key, glm::vec3& offset)
{
    const json* value = section.get(key);
    if (!value || !value->is_array() || value->size() < 3) return;
    for (int i = 0; i < 3; ++i) {
        const std::string path = section.pathOf(key) + "[" + std::to_string(i) + "]";
        offset[i] = KRConfigSection::toFloat(KRConfigSection::numberOf((*value)[i], path));
    }
}

} // namespace

void KRCreatureRecordLoader::readCharacter()
{
    const std::optional<KRConfigSection> found = objectMember("character");
    if (!found) return;
    const KRConfigSection& character = *found;
    ClassicAIConfig& c = m_config;
    c.walkSpeed = character.value("walkSpeed", 0.428f);
    c.runSpeed = character.value("runSpeed", 1.2f);
    c.swimSpeed = character.value("swimSpeed", 1.5f);
    character.read("jumpSpeed", c.jumpSpeed);
    c.swimHeightOffset = character.value("swimHeightOffset", 0.0f);
    c.swiftness = 1.0f;
    character.read("swiftness", c.swiftness, 0.1f, FLT_MAX);
    character.read("accelTime", c.accelTime, 0.05f, 10.0f);
    if (character.has("scaleMin") && character.has("scaleMax")) {
        const float low = character.value("scaleMin", 1.0f);
        const float high = character.value("scaleMax", 1.0f);
        const float u = m_context.uniform ? m_context.uniform() : 0.5f;
        c.scale = low + (high - low) * u;
        c.nominalScale = (low + high) / 2.0f;
    } else {
        c.scale = c.nominalScale = character.value("scale", 1.0f);
    }
    c.heightOffset = character.value("heightOffset", 0.0f);
    c.stepHeight = 0.0f;
    character.read("stepHeight", c.stepHeight, 0.0f, FLT_MAX);
    c.weight = character.value("weight", 1.0f);
    c.maxHealth = character.value("maxHealth", 100.0f);
    c.mortalHitOnly = character.value("mortalHitOnly", false);
    c.armor = c.mortalArmor = 100.0f;
    character.read("armor", c.armor, 0.0f, FLT_MAX);
    character.read("mortalArmor", c.mortalArmor, 0.0f, FLT_MAX);
    c.armorMap = character.value("armorMap", std::string());
    c.armorMapMax = 2.0f;
    character.read("armorMapMax", c.armorMapMax, 1.0f, FLT_MAX);
    if (character.readIfNumber("facing", c.facing)) c.facingSet = true;
    c.impactSoundMap = character.value("impactSoundMap", std::string());
    readImpactSounds(character);
    c.hitRadius = character.value("hitRadius", 412.0f);
    c.hitHeight = character.value("hitHeight", 312.0f);
    c.hitCenterY = character.value("hitCenterY", c.hitHeight * 0.5f);
    c.collisionRadius = character.value("collisionRadius", 0.0f);
    c.objectCollisionPower = character.value("objectCollisionPower", 1.0f);
    c.chaseObjectPushThrough = 0.0f;
    character.read("chaseObjectPushThrough", c.chaseObjectPushThrough, 0.0f, 1.0f);
    c.chaseObjectAvoidanceNav = character.value("chaseObjectAvoidanceNav", true);
    c.chaseEscapeCone = 0.0f;
    character.read("chaseEscapeCone", c.chaseEscapeCone, 0.0f, FLT_MAX);
    c.chaseStuckFrames = character.value("chaseStuckFrames", std::int32_t{30});
    if (c.chaseStuckFrames < 2) c.chaseStuckFrames = 1;
    c.objectImpactSpeedLoss = 0.0f;
    character.read("objectImpactSpeedLoss", c.objectImpactSpeedLoss, 0.0f, 1.0f);
    c.staticObjectTileIgnoreRadius = character.value("staticObjectTileIgnoreRadius", 8.0f);
    c.pushThroughTrunkRadius = character.value("pushThroughTrunkRadius", -1.0f);
    c.killDist = character.value("killDist", 16.0f);
    c.killHeightDiff = character.value("killHeightDiff", 16.0f);
    c.killFaceAngle = character.value("killFaceAngle", 1.57f);
    character.read("pounceKillFaceAngle", c.pounceKillFaceAngle, 0.0f, 3.1415927f);
    c.bendEnabled = character.value("bendEnabled", true);
    c.bendDivisor = character.value("bendDivisor", 3.0f);
    c.bendMax = 0.628f;
    character.read("bendMax", c.bendMax, 0.0f, FLT_MAX);
    c.bendSmoothingMs = 700.0f;
    character.read("bendSmoothingMs", c.bendSmoothingMs, 1.0f, FLT_MAX);
}

void KRCreatureRecordLoader::readImpactSounds(const KRConfigSection& character)
{
    KRImpactSoundMap::Table& table = m_config.impactSounds;
    table = {};
    const json* sounds = character.get("impactSounds");
    if (!sounds || !sounds->is_object()) return;
    for (const auto& [key, value] : sounds->items()) {
        if (key == "*") {
            table.fallback = impactSoundListOf(value);
        } else if (const std::optional<std::uint32_t> colour = KRImpactSoundMap::parseColour(key)) {
            table.entries.emplace_back(*colour, impactSoundListOf(value));
        } else {
            std::cout << "[ClassicAI] '" << m_config.name << "' impactSounds key '" << key
                      << "' is not a colour (#RRGGBB) or \"*\"; ignored\n";
        }
    }
}

void KRCreatureRecordLoader::readBehavior()
{
    const std::optional<KRConfigSection> found = objectMember("behavior");
    if (!found) return;
    const KRConfigSection& behavior = *found;
    ClassicAIConfig& c = m_config;
    c.vision = behavior.value("vision", 60.0f);
    c.contactDamage = 0.0f;
    behavior.read("contactDamage", c.contactDamage, 0.0f, FLT_MAX);
    c.contactCooldown = 1.5f;
    behavior.read("contactCooldown", c.contactCooldown, 0.1f, FLT_MAX);
    c.contactKnockdown = 0.0f;
    behavior.read("contactKnockdown", c.contactKnockdown, 0.0f, 1.0f);
    c.threat = behavior.value("threat", -1.0f);
    if (c.threat >= 0.0f) c.threat = std::clamp(c.threat, 0.05f, 100.0f);
    c.aggression = behavior.value("aggression", 0.5f);
    c.aggressionClamped = std::clamp(c.aggression, 0.0f, 1.0f);
    c.chaseMaxDist = (c.aggression * 10.0f + 20.0f) * 16.0f;
    c.avoidsWater = behavior.value("avoidsWater", false);
    c.radar = behavior.value("radar", true);
    c.fearless = behavior.value("fearless", false);
    c.waterMinDepth = behavior.value("waterMinDepth", 0.0f);
    c.waterMaxDepth = behavior.value("waterMaxDepth", FLT_MAX);
    if (behavior.value("waterOnly", false) && c.waterMinDepth <= 0.0f) c.waterMinDepth = 1.0f;
    behavior.read("jumpMinDist", c.jumpMinDist);
    behavior.read("jumpMaxDist", c.jumpMaxDist);
    c.jumpMaxDist = std::max(c.jumpMaxDist, c.jumpMinDist);
    c.zigFreq = behavior.value("zigFreq", 824.0f);
    c.zigAmp = behavior.value("zigAmp", 0.5f);
    c.zigBlockThreshold = behavior.value("zigBlockThreshold", std::int32_t{3});
    c.zigBlockWindow = behavior.value("zigBlockWindow", 2.0f);
    c.zigSuppressCooldown = behavior.value("zigSuppressCooldown", 3.0f);
    c.zigSuppressCooldownGrowth = behavior.value("zigSuppressCooldownGrowth", 1.5f);
    c.afraidDuration = behavior.value("afraidDuration", 10.0f);
    c.minAttackChance = behavior.value("minAttackChance", 0.0f);
    readDistantShot(behavior);
    c.useSmellDetection = behavior.value("useSmellDetection", true);
    c.smellBaseRange = behavior.value("smellBaseRange", 40.0f);
    c.smellWindMultiplier = behavior.value("smellWindMultiplier", 2.5f);
    c.smellMinRange = behavior.value("smellMinRange", 10.0f);
    c.smellDetectionThreshold = behavior.value("smellDetectionThreshold", 0.2f);
    c.useLightDetection = behavior.value("useLightDetection", true);
    c.lightDetectionThreshold = behavior.value("lightDetectionThreshold", 0.2f);
    c.hearingRange = behavior.value("hearingRange", 40.0f);
    for (auto [key, field] : std::initializer_list<std::pair<const char*, float*>>{
             {"chargeThresholdDist", &c.chargeThresholdDist}, {"trampleKillDist", &c.trampleKillDist},
             {"chargeDistance", &c.chargeDistance}, {"panicTriggerDist", &c.panicTriggerDist},
             {"panicDurationMin", &c.panicDurationMin}, {"panicDurationMax", &c.panicDurationMax},
             {"afraidRefreshDist", &c.afraidRefreshDist}, {"afraidRefreshTime", &c.afraidRefreshTime}}) {
        behavior.read(key, *field);
    }
    if (c.behaviorType == BehaviorType::DEFENSIVE_CHARGER) {
        std::cout << "[ClassicAI] " << c.name << " chargeThresholdDist=" << c.chargeThresholdDist
                  << " aggression=" << c.aggressionClamped << " panicTriggerDist=" << c.panicTriggerDist << "\n";
    }
}

void KRCreatureRecordLoader::readDistantShot(const KRConfigSection& behavior)
{
    const std::string choice = behavior.value("distantShot", std::string("flee"));
    m_config.approachOnDistantShot = choice == "approach";
    if (choice != "approach" && choice != "flee") {
        std::cout << "[ClassicAI] " << m_config.name << ": behavior.distantShot '" << choice
                  << "' is neither 'flee' nor 'approach'; fleeing\n";
    }
}

void KRCreatureRecordLoader::readVictimBody()
{
    const std::optional<KRConfigSection> found = objectMember("victimBody");
    if (!found) return;
    const KRConfigSection& victim = *found;
    ClassicAIConfig& c = m_config;
    c.victimModel = victim.value("model", std::string());
    c.deathAnimation = victim.value("deathAnimation", std::string("Hr_dead1"));
    c.deathDurationMs = victim.value("deathDurationMs", std::int32_t{3000});
    c.finalAnimation = victim.value("finalAnimation", std::string("Hr_dead1"));
    c.deathAudio = victim.value("deathAudio", std::string());
    readVictimOffset(victim, "deathOffset", c.deathOffset);
    readVictimOffset(victim, "finalOffset", c.finalOffset);
    c.faceKiller = victim.value("faceKiller", false);
    c.forwardFactor = victim.value("forwardFactor", 0.0f);
    c.anchor = victim.value("anchor", std::string());
    c.anchorBone = victim.value("anchorBone", std::int32_t{-1});
    readVictimOffset(victim, "anchorOffset", c.anchorOffset);
    if (victim.value("anchorPoint", std::string()) == "origin") c.anchorBone = -2;
    c.anchorHeight = victim.value("anchorHeight", 0.4f);
    c.holdFountain = KRHoldFountainSpec::parse(victim.object(), c.name);
    c.anchorFollowRate = victim.value("anchorFollowRate", 30.0f);
    c.anchorMaxSpeed = victim.value("anchorMaxSpeed", 90.0f);
    c.anchorSmoothing = victim.value("anchorSmoothing", 0.12f);
    c.anchorPull = victim.value("anchorPull", 0.8f);
    c.heldLinearDamping = victim.value("heldLinearDamping", 0.35f);
    c.heldAngularDamping = victim.value("heldAngularDamping", 0.88f);
    c.releaseFling = victim.value("releaseFling", 0.5f);
    c.rotation = victim.value("rotation", 0.0f);
    readTrampleLimits(victim);
    c.orientationSet = victim.has("faceKiller") || victim.has("forwardFactor") || victim.has("rotation");
}

void KRCreatureRecordLoader::readTrampleLimits(const KRConfigSection& victim)
{
    ClassicAIConfig& c = m_config;
    c.trampleCarry = victim.value("trampleCarry", 0.7f);
    c.trampleMaxSpeed = victim.value("trampleMaxSpeed", 55.0f);
    c.trampleLift = victim.value("trampleLift", 0.45f);
    c.trampleWeightExponent = std::max(victim.value("trampleWeightExponent", 0.5f), 0.0f);
    c.trampleWeightMin = std::max(victim.value("trampleWeightMin", 0.5f), 0.001f);
    c.trampleWeightMax = std::max(victim.value("trampleWeightMax", 3.0f), c.trampleWeightMin);
    c.trampleCarry = std::max(c.trampleCarry, 0.0f);
    c.trampleMaxSpeed = std::max(c.trampleMaxSpeed, 0.0f);
}

void KRCreatureRecordLoader::readChaseMaxDist()
{
    const std::optional<KRConfigSection> character = objectMember("character");
    if (!character || !character->has("chaseMaxDist")) return;
    character->read("chaseMaxDist", m_config.chaseMaxDist);
    m_out.chaseMaxDistExplicit = true;
}
