#include "legacy/KRCloudLayer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Column = std::array<float, KRCloudLayer::kPresetCount>;

// One parameter across the eight presets, in kind order: cirrus, cirrostratus, cirrocumulus,
// altostratus, altocumulus, stratus, stratocumulus, cumulus.
struct FloatRow {
    float KRCloudLayer::*field;
    Column values;
};

const FloatRow kFloatRows[] = {
    {&KRCloudLayer::altitude, {3400, 3300, 3000, 2400, 2000, 500, 1000, 700}},
    {&KRCloudLayer::featureSize, {2600, 5000, 2600, 2600, 2600, 3200, 2600, 2600}},
    {&KRCloudLayer::streak, {0.45f, 0.8f, 0.45f, 0.35f, 0.45f, 0.6f, 0.45f, 0.45f}},
    {&KRCloudLayer::coverStart, {0.04f, 0.2f, 0.06f, 0.3f, 0.06f, 0.18f, 0.1f, 0.14f}},
    {&KRCloudLayer::coverFull, {0.55f, 0.8f, 0.85f, 0.62f, 0.85f, 0.55f, 0.7f, 0.9f}},
    {&KRCloudLayer::opacity, {0.5f, 0.45f, 0.75f, 0.9f, 0.9f, 0.96f, 1.0f, 1.0f}},
    {&KRCloudLayer::weatherFade, {1.0f, 1.0f, 1.0f, 0.4f, 0.6f, 0.0f, 0.0f, 1.0f}},
    {&KRCloudLayer::tileSize, {9000, 6000, 6000, 6000, 7000, 6000, 6000, 5000}},
    {&KRCloudLayer::slabDepth, {0, 0, 0, 0, 0, 0, 260, 480}},
    {&KRCloudLayer::erosion, {0, 0, 0, 0, 0, 0, 0.35f, 0.8f}},
    {&KRCloudLayer::weatherGrow, {0, 0, 0, 0, 0, 1.0f, 0.6f, 0}},
    {&KRCloudLayer::repeatBreak, {0.9f, 0.9f, 0.3f, 0.9f, 0.55f, 0.9f, 0.5f, 0.5f}},
    {&KRCloudLayer::patchSize, {12000, 16000, 20000, 14000, 16000, 16000, 18000, 20000}},
    {&KRCloudLayer::patchStart, {0.3f, 0.28f, 0.1f, 0.36f, 0.34f, 0.55f, 0.3f, 0.15f}},
    {&KRCloudLayer::patchFull, {0.62f, 0.6f, 0.55f, 0.56f, 0.6f, 0.75f, 0.55f, 0.5f}},
    {&KRCloudLayer::patchStreak, {0.8f, 0.9f, 0.9f, 0.7f, 0.9f, 0.8f, 0.8f, 0.9f}},
    {&KRCloudLayer::intensityVariation, {0.5f, 0.35f, 0.4f, 0.35f, 0.4f, 0.25f, 0.3f, 0.2f}},
    {&KRCloudLayer::intensitySize, {1400, 3000, 2500, 2000, 3000, 2500, 3000, 3000}},
    {&KRCloudLayer::fibreSize, {0, 200, 30, 300, 90, 400, 0, 0}},
    {&KRCloudLayer::fibreStreak, {0.15f, 0.2f, 0.5f, 0.4f, 0.5f, 0.4f, 0.15f, 0.15f}},
    {&KRCloudLayer::fibreAmount, {0, 0.1f, 0.5f, 0.35f, 0.7f, 0.2f, 0, 0}},
    {&KRCloudLayer::warp, {0, 0.15f, 0, 0.25f, 0, 0.15f, 0, 0}},
    {&KRCloudLayer::forwardScatter, {0.15f, 0.3f, 0.1f, 0.2f, 0.1f, 0.1f, 0, 0}},
    {&KRCloudLayer::coreShade, {0.3f, 0.1f, 0.32f, 0.5f, 0.45f, 0.3f, 0, 0}},
    {&KRCloudLayer::shadowStep, {0, 0, 0.0045f, 0, 0.0085f, 0, 0, 0}},
    {&KRCloudLayer::horizonMerge, {0, 0, 0.8f, 0, 0.9f, 0, 0, 0}},
    {&KRCloudLayer::halo, {0, 0.8f, 0, 0, 0, 0, 0, 0}},
    {&KRCloudLayer::driftFactor, {0.6f, 0.5f, 0.7f, 0.8f, 0.85f, 1.0f, 1.0f, 1.0f}},
    {&KRCloudLayer::beamGone, {-0.13f, -0.13f, -0.1f, -0.07f, -0.07f, -0.03f, -0.04f, -0.05f}},
    {&KRCloudLayer::beamFull, {0, 0, 0, 0.03f, 0.03f, 0.06f, 0.05f, 0.05f}},
    {&KRCloudLayer::ambientShare, {0.5f, 0.6f, 0.6f, 0.62f, 0.6f, 0.55f, 0.6f, 0.6f}},
    {&KRCloudLayer::beamShare, {0.7f, 0.65f, 0.75f, 0.3f, 0.75f, 0.12f, 0.8f, 0.9f}},
    {&KRCloudLayer::aerialDensity, {0.00005f, 0.00005f, 0.00005f, 0.00007f, 0.00007f, 0.00014f, 0.00012f, 0.00012f}},
};

constexpr std::array<glm::vec2, KRCloudLayer::kPresetCount> kSeeds = {{
    {3.3f, 71}, {41, 17}, {7, 93}, {23, 61}, {53, 29}, {77, 13}, {31, 47}, {19, 83},
}};
constexpr std::array<std::int32_t, KRCloudLayer::kPresetCount> kOctaves = {4, 3, 4, 5, 4, 4, 4, 4};
constexpr std::array<std::int32_t, KRCloudLayer::kPresetCount> kMarchSteps = {10, 10, 10, 10, 10, 10, 16, 24};
constexpr std::array<const char*, KRCloudLayer::kPresetCount> kDensityImages = {
    "game/images/clouds/cirrus_density.png", "",
    "game/images/clouds/cirrocumulus_density.png", "",
    "game/images/clouds/altocumulus_density.png", "",
    "game/images/clouds/stratocumulus_density.png", "game/images/clouds/cumulus_density.png",
};
constexpr std::array<const char*, KRCloudLayer::kPresetCount> kNames = {
    "cirrus", "cirrostratus", "cirrocumulus", "altostratus", "altocumulus", "stratus", "stratocumulus", "cumulus",
};

KRCloudLayer withPatch(KRCloudLayer layer, float start, float full)
{
    layer.patchStart = start;
    layer.patchFull = full;
    return layer;
}

} // namespace

KRCloudLayer KRCloudLayer::preset(Kind kind)
{
    const int k = (kind >= Cirrus && kind <= Cumulus) ? kind : Cirrus;
    KRCloudLayer layer;
    layer.kind = k;
    layer.amount = 1.0f;
    layer.seed = kSeeds[k];
    layer.baseSeed = kSeeds[k];
    layer.octaves = kOctaves[k];
    layer.marchSteps = kMarchSteps[k];
    layer.densityImage = kDensityImages[k];
    for (const FloatRow& row : kFloatRows) layer.*row.field = row.values[k];
    return layer;
}

KRCloudLayer KRCloudLayer::fromName(const std::string& name, bool* recognised)
{
    for (int k = 0; k < kPresetCount; ++k) {
        if (name == kNames[k]) {
            if (recognised) *recognised = true;
            return preset(static_cast<Kind>(k));
        }
    }
    if (recognised) *recognised = false;
    return preset(Cirrus);
}

std::vector<KRCloudLayer> KRCloudLayer::defaultStack()
{
    const KRCloudLayer strato = stratocumulus();
    return {
        cirrus(),
        withPatch(cirrostratus(), 0.42f, 0.74f),
        cirrocumulus(),
        withPatch(altostratus(), 0.52f, 0.72f),
        withPatch(altocumulus(), 0.46f, 0.72f),
        withPatch(strato, strato.patchStart + 0.16f, strato.patchFull + 0.16f),
        cumulus(),
        stratus(),
    };
}

void KRCloudLayer::sortForCompositing(std::vector<KRCloudLayer>& layers)
{
    std::stable_sort(layers.begin(), layers.end(),
                     [](const KRCloudLayer& a, const KRCloudLayer& b) { return a.altitude > b.altitude; });
}
