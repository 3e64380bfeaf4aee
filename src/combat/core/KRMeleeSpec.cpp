#include "combat/core/KRMeleeSpec.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

float readFloat(const json& object, const char* key, float fallback)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

// Copied from a reference: g++ 12 at -O3 misreads moving in a string made from a long literal as overflowing.
void note(std::vector<std::string>* notes, const std::string& text)
{
    if (notes) notes->push_back(text);
}

float clampNoted(float value, float low, float high, const std::string& name, std::vector<std::string>* notes)
{
    const float result = std::max(low, std::min(value, high));
    if (result != value)
        note(notes, "melee." + name + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
                        std::to_string(high) + "; using " + std::to_string(result));
    return result;
}

// Reads `key` of `object` over `field` and clamps it, noting the change under `name`.
void readNoted(const json& object, const char* key, float& field, float low, float high, const std::string& name,
               std::vector<std::string>* notes)
{
    field = clampNoted(readFloat(object, key, field), low, high, name, notes);
}

} // namespace

void KRMeleeSpec::parse(const json& weapon, KRMeleeSpec& spec, std::vector<std::string>* notes)
{
    if (!weapon.is_object()) return;
    auto it = weapon.find("melee");
    if (it == weapon.end() || !it->is_object()) return;
    const json& melee = *it;
    spec.present = true;
    readNoted(melee, "range", spec.range, 0.1f, 16.0f, "range", notes);
    readNoted(melee, "arc", spec.arc, 1.0f, 360.0f, "arc", notes);
    readNoted(melee, "contactDelay", spec.contactDelay, 0.0f, 5.0f, "contactDelay", notes);
    readNoted(melee, "cooldown", spec.cooldown, 0.05f, 60.0f, "cooldown", notes);
    if (spec.cooldown < spec.contactDelay) {
        note(notes, "melee.cooldown is shorter than contactDelay; using contactDelay");
        spec.cooldown = spec.contactDelay;
    }
    if (auto t = melee.find("maxTargets"); t != melee.end() && t->is_number_integer()) {
        const std::int64_t wanted = t->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(t->get<std::uint64_t>(), 1u << 30))
                                                            : t->get<std::int64_t>();
        spec.maxTargets = static_cast<std::int32_t>(std::clamp<std::int64_t>(wanted, 1, 8));
        if (spec.maxTargets != wanted) note(notes, "melee.maxTargets must be 1-8");
    }
    readNoted(melee, "damage", spec.damage, 0.0f, 100000.0f, "damage", notes);
    readNoted(melee, "knockback", spec.knockback, 0.0f, 16.0f, "knockback", notes);
    readNoted(melee, "maxKnockback", spec.maxKnockback, 0.0f, 16.0f, "maxKnockback", notes);
    if (auto stun = melee.find("stun"); stun != melee.end() && stun->is_object()) {
        readNoted(*stun, "seconds", spec.stunSeconds, 0.0f, 30.0f, "stun.seconds", notes);
        readNoted(*stun, "fullWeight", spec.stunFullWeight, 0.0f, 100.0f, "stun.fullWeight", notes);
        readNoted(*stun, "maxWeight", spec.stunMaxWeight, 0.0f, 100.0f, "stun.maxWeight", notes);
        readNoted(*stun, "immunitySeconds", spec.stunImmunitySeconds, 0.0f, 120.0f, "stun.immunitySeconds", notes);
        if (spec.stunMaxWeight < spec.stunFullWeight)
            note(notes, "melee.stun.maxWeight is below fullWeight; nothing heavier than fullWeight is stunned");
    }
    if (auto tranq = melee.find("tranquilize"); tranq != melee.end() && tranq->is_object())
        readNoted(*tranq, "maxWeight", spec.tranquilizeMaxWeight, 0.0f, 100.0f, "tranquilize.maxWeight", notes);
    readNoted(melee, "impulse", spec.impulse, 0.0f, 32.0f, "impulse", notes);
    spec.maxImpulse = clampNoted(readFloat(melee, "maxImpulse", spec.impulse), 0.0f, 32.0f, "maxImpulse", notes);
    readNoted(melee, "impulseBearing", spec.impulseBearing, -180.0f, 180.0f, "impulseBearing", notes);
    readNoted(melee, "impulseLift", spec.impulseLift, -4.0f, 4.0f, "impulseLift", notes);
    if (auto stamina = melee.find("stamina"); stamina != melee.end() && stamina->is_object()) {
        readNoted(*stamina, "cost", spec.staminaCost, 0.0f, 100.0f, "stamina.cost", notes);
        spec.staminaMinimum =
            clampNoted(readFloat(*stamina, "minimum", spec.staminaCost), 0.0f, 100.0f, "stamina.minimum", notes);
        if (spec.staminaMinimum < spec.staminaCost) {
            note(notes, "melee.stamina.minimum is below cost; using cost");
            spec.staminaMinimum = spec.staminaCost;
        }
    }
    if (auto recovery = melee.find("recovery"); recovery != melee.end() && recovery->is_object()) {
        readNoted(*recovery, "seconds", spec.recoverySeconds, 0.0f, 60.0f, "recovery.seconds", notes);
        readNoted(*recovery, "minimum", spec.recoveryMinimum, 0.0f, 1.0f, "recovery.minimum", notes);
        if (spec.recoverySeconds > 0.0f && notes && spec.recoverySeconds <= spec.cooldown)
            note(notes, "melee.recovery.seconds is not past the cooldown; every blow is whole");
    }
}
