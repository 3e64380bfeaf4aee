#include "ai/KRSwimWaterline.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float kLegacyVertexUnit = 8.0f;
constexpr float kHeadShare = 0.15f;

std::optional<float> frameHeadTop(const std::int16_t* vertices, int count)
{
    float lowestZ = std::numeric_limits<float>::max();
    float highestZ = std::numeric_limits<float>::lowest();
    for (int vertex = 0; vertex < count; ++vertex) {
        const float z = vertices[vertex * 3 + 2] / kLegacyVertexUnit;
        lowestZ = std::min(lowestZ, z);
        highestZ = std::max(highestZ, z);
    }
    const float threshold = lowestZ + kHeadShare * (highestZ - lowestZ);
    std::optional<float> top;
    for (int vertex = 0; vertex < count; ++vertex) {
        if (vertices[vertex * 3 + 2] / kLegacyVertexUnit > threshold) continue;
        const float y = vertices[vertex * 3 + 1] / kLegacyVertexUnit;
        top = top ? std::max(*top, y) : y;
    }
    return top;
}

} // namespace

std::optional<float> KRSwimWaterline::headTop(const std::vector<std::int16_t>& data, int frames, int vertices)
{
    if (frames <= 0 || vertices <= 0) return std::nullopt;
    const auto perFrame = static_cast<std::size_t>(vertices) * 3;
    if (data.size() < static_cast<std::size_t>(frames) * perFrame) return std::nullopt;
    float sum = 0.0f;
    int counted = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const auto top = frameHeadTop(data.data() + static_cast<std::size_t>(frame) * perFrame, vertices);
        if (!top) continue;
        sum += *top;
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return sum / static_cast<float>(counted);
}
