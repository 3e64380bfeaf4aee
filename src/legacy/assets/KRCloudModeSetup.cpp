#include "legacy/assets/KRCloudModeSetup.h"

#include <filesystem>

#include "legacy/KRCloudLayer.h"
#include "legacy/assets/V2Sky.h"
#include "platform/KRLogger.h"
#include "render/core/KRGeneratedClouds.h"

namespace {

constexpr glm::vec3 kDefaultDayColour{0.45f, 0.55f, 0.75f};
constexpr float kDuskShare = 0.55f;
constexpr float kDawnPull = 0.3f;

std::vector<KRCloudLayer> layersOf(const std::vector<std::string>& names)
{
    if (names.empty()) return KRCloudLayer::defaultStack();
    std::vector<KRCloudLayer> layers;
    for (const std::string& name : names) layers.push_back(KRCloudLayer::fromName(name, nullptr));
    return layers;
}

std::filesystem::path runtimeFolderAbove(const std::string& shaderFolder)
{
    std::filesystem::path folder(shaderFolder);
    while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
    return folder.parent_path();
}

} // namespace

std::array<glm::vec3, 3> KRCloudModeSetup::deriveTimeOfDayColors(const KRMapSkies& skies)
{
    const glm::vec3 day = skies.day ? skies.day->zenithColor() : kDefaultDayColour;
    const glm::vec3 night = skies.night ? skies.night->zenithColor() : day;
    glm::vec3 dusk = day * kDuskShare;
    if (skies.dawn) dusk += (skies.dawn->zenithColor() - dusk) * kDawnPull;
    KRLogger::instance().stream(KRLogChannel::Console)
        << "[Sky] zenith from textures: day (" << day.r << "," << day.g << "," << day.b << ") dusk (" << dusk.r << ","
        << dusk.g << "," << dusk.b << ") night (" << night.r << "," << night.g << "," << night.b << ")\n";
    return {day, dusk, night};
}

void KRCloudModeSetup::apply(int mode, const std::vector<std::string>& layerNames, float renderScale, std::uint32_t seed,
                             float temporalBlend, KRRhiDevice& device, const std::string& shaderFolder,
                             const KRMapSkies& skies, std::unique_ptr<KRGeneratedClouds>& renderer)
{
    if (mode == KRCloudModeGenerated) {
        std::vector<KRCloudLayer> layers = layersOf(layerNames);
        if (renderer) renderer->setLayers(std::move(layers));
        else renderer = std::make_unique<KRGeneratedClouds>(device, runtimeFolderAbove(shaderFolder), std::move(layers));
        renderer->setRenderScale(renderScale);
        renderer->setTemporalBlend(temporalBlend);
        renderer->setCloudSeed(seed);
    }
    const std::array<glm::vec3, 3> colours = deriveTimeOfDayColors(skies);
    for (V2Sky* sky : {skies.dawn, skies.day, skies.night}) {
        if (!sky) continue;
        sky->setDerivedColors(colours);
        sky->setGeneratedClouds(renderer.get());
        sky->setCloudMode(mode);
    }
}
