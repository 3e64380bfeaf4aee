#include "render/core/KRGeneratedClouds.h"

#include <algorithm>
#include <random>

#include "platform/KRLogger.h"
#include "render/core/KRCloudNoiseVolume.h"
#include "rhi/KRRhiDevice.h"

namespace {

std::function<std::uint32_t()>& randomSource()
{
    static std::function<std::uint32_t()> source;
    return source;
}

std::uint32_t drawRandomSeed()
{
    if (randomSource()) return randomSource()();
    std::random_device device("/dev/urandom");
    return device();
}

} // namespace

KRGeneratedClouds::KRGeneratedClouds(KRRhiDevice& device, std::filesystem::path runtimeFolder, std::vector<KRCloudLayer> layers)
    : m_device(device), m_runtimeFolder(std::move(runtimeFolder))
{
    setLayers(std::move(layers));
    uploadNoiseVolume();
}

void KRGeneratedClouds::uploadNoiseVolume()
{
    std::vector<std::uint8_t> bytes;
    KRCloudNoiseVolume::bake(bytes);
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture3D;
    desc.format = KRRhiFormat::RG8;
    desc.width = desc.height = desc.depth = KRCloudNoiseVolume::kSide;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 0;
    m_noiseVolume = m_device.createTexture(desc, "Cloud noise volume");
    if (!m_noiseVolume) {
        return;
    }
    const std::size_t slice = KRCloudNoiseVolume::kBytes / KRCloudNoiseVolume::kSide;
    for (int z = 0; z < KRCloudNoiseVolume::kSide; ++z) {
        m_noiseVolume->upload(0, z, bytes.data() + static_cast<std::size_t>(z) * slice, slice);
    }
}

KRGeneratedClouds::~KRGeneratedClouds() = default;

void KRGeneratedClouds::setRandomSource(std::function<std::uint32_t()> source) { randomSource() = std::move(source); }

void KRGeneratedClouds::setLayers(std::vector<KRCloudLayer> layers)
{
    KRCloudLayer::sortForCompositing(layers);
    if (layers.size() > kMaxLayers) {
        KRLogger::instance().stream(KRLogChannel::Console)
            << "[Sky] cloud stack has " << layers.size() << " layers; drawing the lowest " << kMaxLayers << "\n";
        layers.erase(layers.begin(), layers.end() - kMaxLayers);
    }
    m_layers = std::move(layers);
}

void KRGeneratedClouds::setRenderScale(float scale) { m_renderScale = std::clamp(scale, 0.25f, 1.0f); }

void KRGeneratedClouds::setTemporalBlend(float blend) { m_temporalBlend = std::clamp(blend, 0.0f, 0.95f); }

void KRGeneratedClouds::setCloudSeed(std::uint32_t seed)
{
    if (seed == 0) {
        seed = drawRandomSeed();
        if (seed <= 1) seed = 1;
    }
    m_composition = KRSkyComposition(seed);
    KRLogger::instance().stream(KRLogChannel::Console)
        << "[Sky] cloud seed " << seed << ", regime " << KRSkyComposition::regimeName(m_composition.regime) << "\n";
}

void KRGeneratedClouds::render(const CloudFrame& frame)
{
    // The march and composite programs come with the generated-cloud shaders; until they exist
    // nothing is drawn and the main view has no cloud layer texture.
    if (frame.view == CloudViewMain) mainViewCloudTexture = nullptr;
}
