#include "legacy/KRCloudLayer.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, KRCloudLayer::Kind>, 8> kPresetNames = {{
    {"cirrus", KRCloudLayer::Cirrus},
    {"cirrostratus", KRCloudLayer::Cirrostratus},
    {"cirrocumulus", KRCloudLayer::Cirrocumulus},
    {"altostratus", KRCloudLayer::Altostratus},
    {"altocumulus", KRCloudLayer::Altocumulus},
    {"stratus", KRCloudLayer::Stratus},
    {"stratocumulus", KRCloudLayer::Stratocumulus},
    {"cumulus", KRCloudLayer::Cumulus},
}};

} // namespace

KRCloudLayer KRCloudLayer::fromName(const std::string& name, bool* recognised)
{
    KRCloudLayer layer;
    layer.kind = Cirrus;
    bool found = false;
    for (const auto& [presetName, kind] : kPresetNames) {
        if (name == presetName) {
            layer.kind = kind;
            found = true;
            break;
        }
    }
    if (recognised) *recognised = found;
    return layer;
}
