#include "ai/KRCreatureDanger.h"

#include <array>
#include <string>

bool creatureIsDangerous(const nlohmann::json& record)
{
    if (!record.is_object()) return true;
    if (const auto behavior = record.find("behavior"); behavior != record.end() && behavior->is_object()) {
        if (const auto contact = behavior->find("damageOnContact"); contact != behavior->end() && contact->is_boolean()) {
            return contact->get<bool>();
        }
    }
    std::string type = "AGGRESSIVE_PREDATOR";
    if (const auto written = record.find("behaviorType"); written != record.end() && written->is_string()) {
        type = written->get<std::string>();
    }
    static const std::array<const char*, 6> kHarmless = {"PURE_HERBIVORE", "pureHerbivore", "FLYING_AMBIENT",
                                                         "flyingAmbient", "WATER_AMBIENT", "waterAmbient"};
    for (const char* harmless : kHarmless) {
        if (type == harmless) return false;
    }
    return true;
}
