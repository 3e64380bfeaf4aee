#include "config/HunterBodySettings.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

bool readNumber(const json& object, const char* key, float& field)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    field = it->get<float>();
    return true;
}

void readAtLeast(const json& object, const char* key, float& field, float low)
{
    float value = 0.0f;
    if (readNumber(object, key, value)) field = std::max(low, value);
}

void readName(const json& object, const char* key, std::string& field)
{
    auto it = object.find(key);
    if (it != object.end() && it->is_string() && !it->get<std::string>().empty()) field = it->get<std::string>();
}

struct MovementField {
    const char* key;
    float HunterMovementConfig::*member;
    float low;
    float high;
};

constexpr MovementField kMovementFields[] = {
    {"runSpeed", &HunterMovementConfig::runSpeed, 0.5f, 20.0f},
    {"walkFraction", &HunterMovementConfig::walkFraction, 0.0f, 2.55f},
    {"sprintScale", &HunterMovementConfig::sprintScale, 1.0f, 2.55f},
    {"strafeFraction", &HunterMovementConfig::strafeFraction, 0.0f, 2.55f},
    {"backpedalFraction", &HunterMovementConfig::backpedalFraction, 0.0f, 2.55f},
    {"crouchFraction", &HunterMovementConfig::crouchFraction, 0.0f, 2.55f},
    {"swimFraction", &HunterMovementConfig::swimFraction, 0.0f, 2.55f},
    {"jumpHeight", &HunterMovementConfig::jumpHeight, 0.25f, 1.8f},
    {"jumpStaminaCost", &HunterMovementConfig::jumpStaminaCost, 0.0f, 100.0f},
    {"hopWindowSeconds", &HunterMovementConfig::hopWindowSeconds, 0.0f, 2.55f},
    {"hopTakeoffScale", &HunterMovementConfig::hopTakeoffScale, 0.3f, 1.0f},
};

} // namespace

void HunterSwimmingConfig::applyJson(const json& value)
{
    if (!value.is_object()) return;
    readAtLeast(value, "afloatSeconds", afloatSeconds, 1.0f);
    readAtLeast(value, "breathSeconds", breathSeconds, 1.0f);
    readAtLeast(value, "underwaterRegenSeconds", underwaterRegenSeconds, 1.0f);
    readName(value, "drownAnimation", drownAnimation);
    readName(value, "restAnimation", restAnimation);
    readAtLeast(value, "climbOutHeight", climbOutHeight, 0.0f);
}

void HunterMovementConfig::applyJson(const json& value)
{
    if (!value.is_object()) return;
    for (const MovementField& field : kMovementFields) readNumber(value, field.key, this->*field.member);
    clamp();
}

void HunterMovementConfig::clamp()
{
    for (const MovementField& field : kMovementFields) {
        float& member = this->*field.member;
        member = std::isfinite(member) ? std::clamp(member, field.low, field.high) : field.low;
    }
}

void HunterFallDamageConfig::applyJson(const json& value)
{
    if (!value.is_object()) return;
    if (auto it = value.find("enabled"); it != value.end() && it->is_boolean()) enabled = it->get<bool>();
    readAtLeast(value, "safeHeight", safeHeight, 0.0f);
    readAtLeast(value, "lethalHeight", lethalHeight, 0.0f);
    lethalHeight = std::max(lethalHeight, safeHeight + 0.5f);
}
