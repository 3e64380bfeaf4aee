#include "ai/PackConfig.h"

#include <algorithm>
#include <cfloat>

void PackConfig::readSizeWeights(const nlohmann::json& herd)
{
    sizeWeights.clear();
    if (!herd.is_object()) return;
    const auto weights = herd.find("sizeWeights");
    if (weights == herd.end() || !weights->is_array()) return;
    // In 64 bits: the size range of a full int32 span does not fit in 32.
    const std::int64_t sizes = std::int64_t{maxSize} - std::int64_t{minSize} + 1;
    const std::size_t count = sizes <= 0 ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(sizes, weights->size()));
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const nlohmann::json& weight = (*weights)[i];
        const float value =
            weight.is_number() ? static_cast<float>(std::clamp(weight.get<double>(), 0.0, double(FLT_MAX))) : 0.0f;
        sizeWeights.push_back(value);
        sum += value;
    }
    if (sum <= 0.0) sizeWeights.clear();
}

std::int32_t PackConfig::drawSize(double random) const
{
    if (sizeWeights.empty()) return maxSize;
    double sum = 0.0;
    for (float weight : sizeWeights) sum += weight;
    double t = std::clamp(random, 0.0, 0.99999) * sum;
    int lastPositive = -1;
    for (std::size_t i = 0; i < sizeWeights.size(); ++i) {
        if (t < sizeWeights[i]) return static_cast<std::int32_t>(minSize + static_cast<std::int64_t>(i));
        t -= sizeWeights[i];
        if (sizeWeights[i] > 0.0f) lastPositive = static_cast<int>(i);
    }
    return lastPositive < 0 ? maxSize : static_cast<std::int32_t>(minSize + std::int64_t{lastPositive});
}
