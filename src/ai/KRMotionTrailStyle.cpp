#include "ai/KRMotionTrailStyle.h"

#include "config/core/KRConfigSection.h"

#include <cfloat>
#include <cstdint>

KRMotionTrailStyle KRMotionTrailStyle::fromArgs(const nlohmann::json& record)
{
    KRMotionTrailStyle style;
    const std::optional<KRConfigSection> trail = KRConfigSection::find(record, "trail", "trail");
    if (!trail) return style;
    trail->read("enabled", style.enabled);
    if (const nlohmann::json* vertices = trail->get("vertices"); vertices && vertices->is_array()) {
        for (const nlohmann::json& vertex : *vertices) {
            if (vertex.is_number_integer() && vertex.get<std::int64_t>() >= 0 &&
                vertex.get<std::int64_t>() <= INT32_MAX) {
                style.vertices.push_back(static_cast<std::int32_t>(vertex.get<std::int64_t>()));
            }
        }
    }
    if (const nlohmann::json* color = trail->get("color");
        color && color->is_array() && color->size() == 3 &&
        (*color)[0].is_number() && (*color)[1].is_number() && (*color)[2].is_number()) {
        for (int i = 0; i < 3; ++i) style.color[i] = static_cast<float>(krClamp((*color)[i].get<double>(), 0.0, 1.0));
        style.hasColor = true;
    }
    trail->read("width", style.width, 0.0f, FLT_MAX);
    trail->read("lifetime", style.lifetime, 0.0f, 5.0f);
    trail->read("opacity", style.opacity, 0.0f, 4.0f);
    return style;
}
