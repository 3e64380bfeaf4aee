#include "world/core/KRShotFeedbackConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

void KRShotFeedbackConfig::parse(const json& document, KRShotFeedbackConfig& config)
{
    if (!document.is_object()) return;
    auto it = document.find("feedback");
    if (it == document.end() || !it->is_object()) return;
    const json& block = *it;
    const struct {
        const char* key;
        float* field;
        float high;
    } floats[] = {
        {"pitchSpread", &config.pitchSpread, 0.25f}, {"gunKick", &config.gunKick, 3.0f},
        {"shooterPush", &config.shooterPush, 3.0f},  {"velocitySpread", &config.velocitySpread, 0.1f},
        {"hitFlash", &config.hitFlash, 1.0f},        {"squash", &config.squash, 2.0f},
        {"creatureShove", &config.creatureShove, 3.0f}, {"mess", &config.mess, 2.0f},
    };
    for (const auto& entry : floats) {
        auto value = block.find(entry.key);
        if (value != block.end() && value->is_number())
            *entry.field = static_cast<float>(std::clamp(value->get<double>(), 0.0, double(entry.high)));
    }
    if (auto flow = block.find("bloodFlow"); flow != block.end() && flow->is_boolean()) config.bloodFlow = flow->get<bool>();
}
