#include "render/core/KRGeneratedClouds.h"

#include <algorithm>
#include <exception>
#include <random>
#include <string>

#include <glm/matrix.hpp>

#include "platform/KRClock.h"
#include "platform/KRLogger.h"
#include "render/core/KRCloudNoiseVolume.h"
#include "render/core/KRCloudTiles.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

constexpr int kNoiseUnit = 8;
constexpr int kBlueNoiseUnit = 9;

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

// The offset a composition seed gives a kind's pattern: the same for a seed, new for every seed.
glm::vec2 seedOffset(std::uint32_t compositionSeed, std::int32_t kind)
{
    std::uint32_t state = compositionSeed ^ (static_cast<std::uint32_t>(kind + 1) * 0x9E3779B9u);
    const std::uint32_t h1 = KRSkyComposition::xorshift32(state);
    const std::uint32_t h2 = KRSkyComposition::xorshift32(state);
    const float scale = 200.0f / 16777216.0f;
    return glm::vec2(static_cast<float>(h1 & 0xFFFFFFu), static_cast<float>(h2 & 0xFFFFFFu)) * scale;
}

KRRhiFixedFunction compositeState()
{
    KRRhiFixedFunction state;
    state.depth = {true, false, KRRhiCompare::LessEqual};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::One;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    return state;
}

KRRhiFixedFunction replaceState()
{
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.cull = 0;
    return state;
}

void drawQuad(KRRhiDevice& device, KRRhiShaderProgram& program, const KRRhiFixedFunction& state)
{
    KRRhiFullscreenQuad& quad = device.fullscreenQuad();
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = quad.layout;
    desc.fixedFunction = state;
    device.cmd().setPipeline(device.pipeline(desc));
    device.cmd().setVertexBuffer(0, *quad.buffer);
    device.cmd().draw(quad.vertexCount, 1, 0);
}

std::unique_ptr<KRRhiTexture> targetTexture(KRRhiDevice& device, int width, int height, const char* label)
{
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = width;
    desc.height = height;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    std::unique_ptr<KRRhiTexture> texture = device.createTexture(desc, label);
    if (texture) texture->upload(0, 0, nullptr, 0);
    return texture;
}

std::unique_ptr<KRRhiRenderTarget> targetOn(KRRhiDevice& device, KRRhiTexture* texture, const char* label)
{
    if (!texture) return nullptr;
    KRRhiRenderTargetDesc desc;
    desc.color[0].texture = texture;
    desc.colorCount = 1;
    return device.createRenderTarget(desc, label);
}

// The 12 triangles of the cube with corners at +-1, facing inwards from the eye at its centre.
std::vector<float> cubeVertices()
{
    static const int faces[6][4][3] = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    };
    static const int corners[6] = {0, 1, 2, 2, 3, 0};
    std::vector<float> vertices;
    for (const auto& face : faces)
        for (int corner : corners)
            for (int axis = 0; axis < 3; ++axis) vertices.push_back(static_cast<float>(face[corner][axis]));
    return vertices;
}

KRRhiVertexLayout cubeLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0].stride = 12;
    layout.attributeCount = 1;
    layout.attributes[0].format = KRRhiVertexFormat::Float3;
    return layout;
}

} // namespace

KRGeneratedClouds::KRGeneratedClouds(KRRhiDevice& device, std::filesystem::path runtimeFolder, std::vector<KRCloudLayer> layers)
    : m_device(device), m_runtimeFolder(std::move(runtimeFolder))
{
    m_marchProgram = buildProgram("sky.vs", "sky_clouds_generated.fs");
    m_compositeProgram = buildProgram("sky_clouds_composite.vs", "sky_clouds_composite.fs");
    m_resolveProgram = buildProgram("postprocess.vs", "sky_clouds_resolve.fs");
    buildCube();
    uploadNoiseVolume();
    m_blueNoise = KRCloudTiles::loadBlueNoise(m_device, m_runtimeFolder);
    m_blueNoiseSize = m_blueNoise ? m_blueNoise->desc().width : 0;
    setLayers(std::move(layers));
}

KRGeneratedClouds::~KRGeneratedClouds() = default;

std::unique_ptr<ShaderProgram> KRGeneratedClouds::buildProgram(const char* vertex, const char* fragment) const
{
    const std::filesystem::path folder = m_runtimeFolder / "shaders";
    try {
        return std::make_unique<ShaderProgram>(m_device, (folder / vertex).string(), (folder / fragment).string(), "", "");
    } catch (const std::exception& error) {
        KRLogger::instance().stream(KRLogChannel::Console)
            << "[Sky] cloud shader " << fragment << " did not build: " << error.what() << "\n";
        return nullptr;
    }
}

void KRGeneratedClouds::buildCube()
{
    const std::vector<float> vertices = cubeVertices();
    KRRhiBufferDesc desc;
    desc.size = vertices.size() * sizeof(float);
    m_cube = m_device.createBuffer(desc, vertices.data(), "Cloud cube");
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
    releaseDensityTextures();
    m_densityTiles.resize(m_layers.size());
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        if (!m_layers[i].densityImage.empty())
            m_densityTiles[i] = KRCloudTiles::loadDensity(m_device, m_runtimeFolder / m_layers[i].densityImage, i);
    }
}

void KRGeneratedClouds::releaseDensityTextures() { m_densityTiles.clear(); }

KRRhiTexture* KRGeneratedClouds::densityTile(std::size_t layer) const
{
    return layer < m_densityTiles.size() ? m_densityTiles[layer].get() : nullptr;
}

void KRGeneratedClouds::setRenderScale(float scale) { m_renderScale = std::clamp(scale, 0.25f, 1.0f); }

void KRGeneratedClouds::setTemporalBlend(float blend)
{
    m_temporalBlend = std::clamp(blend, 0.0f, 0.95f);
    for (ViewTarget& target : m_targets) target.historyValid = false;
}

void KRGeneratedClouds::setCloudSeed(std::uint32_t seed)
{
    if (seed == 0) {
        seed = drawRandomSeed();
        if (seed <= 1) seed = 1;
    }
    m_composition = KRSkyComposition(seed);
    m_compositionStart = -1.0;
    KRLogger::instance().stream(KRLogChannel::Console)
        << "[Sky] cloud seed " << seed << ", regime " << KRSkyComposition::regimeName(m_composition.regime) << "\n";
}

bool KRGeneratedClouds::ensureTarget(ViewTarget& target, int width, int height)
{
    if (width < 1 || height < 1) return false;
    if (target.layerTarget && target.width == width && target.height == height) return true;
    releaseTarget(target);
    target.layerTexture = targetTexture(m_device, width, height, "Cloud layer");
    target.layerTarget = targetOn(m_device, target.layerTexture.get(), "Cloud layer");
    for (std::size_t i = 0; i < 2; ++i) {
        target.historyTextures[i] = targetTexture(m_device, width, height, "Cloud history");
        target.historyTargets[i] = targetOn(m_device, target.historyTextures[i].get(), "Cloud history");
    }
    const bool made = target.layerTarget && target.historyTargets[0] && target.historyTargets[1];
    if (!made) {
        releaseTarget(target);
        return false;
    }
    target.width = width;
    target.height = height;
    return true;
}

void KRGeneratedClouds::releaseTarget(ViewTarget& target)
{
    target.layerTarget.reset();
    target.layerTexture.reset();
    for (std::size_t i = 0; i < 2; ++i) {
        target.historyTargets[i].reset();
        target.historyTextures[i].reset();
    }
    target.width = target.height = 0;
    target.historyValid = false;
}

void KRGeneratedClouds::render(const CloudFrame& frame)
{
    advance(frame);
    const KRRhiBoundTarget bound = m_device.cmd().boundTarget();
    draw(frame, bound.viewport[2], bound.viewport[3]);
}

void KRGeneratedClouds::prepare(int width, int height)
{
    if (width < 1 || height < 1) return;
    std::unique_ptr<KRRhiTexture> scratch = targetTexture(m_device, width, height, "Cloud warm-up");
    std::unique_ptr<KRRhiRenderTarget> target = targetOn(m_device, scratch.get(), "Cloud warm-up");
    if (!target) return;
    const KRRhiBoundTarget bound = m_device.cmd().boundTarget();
    KRRhiPassDesc pass;
    pass.target = target.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.label = "Cloud warm-up";
    m_device.cmd().beginPass(pass);
    m_device.cmd().setViewport(0, 0, width, height, 0.0f, 1.0f);
    draw(CloudFrame{}, width, height);
    m_device.cmd().endPass();
    m_device.cmd().rebindTarget(bound);
    ViewTarget& main = m_targets[static_cast<std::size_t>(CloudViewMain)];
    main.historyValid = false;
    main.previousViewProjection = glm::mat4(1.0f);
    mainViewCloudTexture = nullptr;
}

// The frame's clock, the composition's layer amounts and the wind drift.
void KRGeneratedClouds::advance(const CloudFrame& frame)
{
    m_frameTime = krClockSeconds();
    if (m_compositionStart < 0.0) m_compositionStart = m_frameTime;
    updateLayerAmounts(frame);
    m_drift.advance(m_frameTime, frame.windDirection, frame.windSpeed);
}

void KRGeneratedClouds::draw(const CloudFrame& frame, int viewportWidth, int viewportHeight)
{
    const float blend = frame.view == CloudViewEnvironmentProbe ? 0.0f : m_temporalBlend;
    if (frame.view == CloudViewMain) mainViewCloudTexture = nullptr;
    if (m_renderScale >= 0.999f && blend <= 0.0f) {
        drawLayers(frame, true);
        return;
    }
    const KRRhiBoundTarget bound = m_device.cmd().boundTarget();
    const int width = std::max(1, static_cast<int>(static_cast<float>(viewportWidth) * m_renderScale + 0.5f));
    const int height = std::max(1, static_cast<int>(static_cast<float>(viewportHeight) * m_renderScale + 0.5f));
    ViewTarget& target = m_targets[static_cast<std::size_t>(frame.view)];
    if (!ensureTarget(target, width, height)) {
        drawLayers(frame, true);
        return;
    }
    KRRhiTexture* result = renderOffscreen(frame, target, blend);
    if (frame.view == CloudViewMain) mainViewCloudTexture = result;
    m_device.cmd().rebindTarget(bound);
    composite(*result, target);
}

KRRhiTexture* KRGeneratedClouds::renderOffscreen(const CloudFrame& frame, ViewTarget& target, float blend)
{
    KRRhiPassDesc march;
    march.target = target.layerTarget.get();
    march.color[0].load = KRRhiLoadClear;
    march.label = "Cloud march";
    m_device.cmd().beginPass(march);
    drawLayers(frame, false);
    m_device.cmd().endPass();
    return blend > 0.0f ? resolve(frame, target, blend) : target.layerTexture.get();
}

KRRhiTexture* KRGeneratedClouds::resolve(const CloudFrame& frame, ViewTarget& target, float blend)
{
    const int last = target.historyIndex;
    const int next = 1 - last;
    const glm::mat4 viewProjection = frame.projection * frame.viewMatrix;
    KRRhiPassDesc pass;
    pass.target = target.historyTargets[static_cast<std::size_t>(next)].get();
    pass.label = "Cloud resolve";
    m_device.cmd().beginPass(pass);
    if (m_resolveProgram) {
        KRRhiShaderProgram& program = *m_resolveProgram->program;
        program.setInt("current", 0);
        program.bindTexture("current", target.layerTexture.get());
        program.setInt("history", 1);
        program.bindTexture("history", target.historyTextures[static_cast<std::size_t>(last)].get());
        program.setMat4("invViewProj", glm::inverse(viewProjection));
        program.setMat4("prevViewProj", target.previousViewProjection);
        program.setFloat("blend", blend);
        program.setBool("historyValid", target.historyValid);
        program.setVec2("texelSize", glm::vec2(1.0f / static_cast<float>(target.width), 1.0f / static_cast<float>(target.height)));
        drawQuad(m_device, program, replaceState());
    }
    m_device.cmd().endPass();
    target.previousViewProjection = viewProjection;
    target.historyIndex = next;
    target.historyValid = true;
    return target.historyTextures[static_cast<std::size_t>(next)].get();
}

void KRGeneratedClouds::composite(KRRhiTexture& result, const ViewTarget& target)
{
    if (!m_compositeProgram) return;
    KRRhiShaderProgram& program = *m_compositeProgram->program;
    program.setInt("cloudLayer", 0);
    program.bindTexture("cloudLayer", &result);
    program.setVec2("texelSize", glm::vec2(1.0f / static_cast<float>(target.width), 1.0f / static_cast<float>(target.height)));
    drawQuad(m_device, program, compositeState());
}

void KRGeneratedClouds::drawLayers(const CloudFrame& frame, bool composite)
{
    if (!m_marchProgram || !m_cube) return;
    KRRhiShaderProgram& program = *m_marchProgram->program;
    writeLayerUniforms(program);
    writeFrameUniforms(program, frame);
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = cubeLayout();
    desc.fixedFunction = composite ? compositeState() : replaceState();
    m_device.cmd().setPipeline(m_device.pipeline(desc));
    m_device.cmd().setVertexBuffer(0, *m_cube);
    m_device.cmd().draw(36, 1, 0);
}

void KRGeneratedClouds::updateLayerAmounts(const CloudFrame& frame)
{
    const bool fixedNight = frame.timeOfDay == 2 && !frame.continuousTimeOfDay;
    KRSkyComposition::Inputs inputs;
    inputs.sunHeight = fixedNight ? -0.5f : frame.sunWorldDir.y;
    inputs.weatherCover = frame.weatherCover;
    inputs.snowShare = frame.snowShare;
    inputs.elapsedSeconds = static_cast<float>(m_frameTime - m_compositionStart);
    for (KRCloudLayer& layer : m_layers) {
        layer.amount = m_composition.amount(layer.kind, inputs);
        layer.seed = layer.baseSeed + seedOffset(m_composition.seed, layer.kind);
    }
}

void KRGeneratedClouds::writeLayerUniforms(KRRhiShaderProgram& program) const
{
    program.setInt("layerCount", static_cast<int>(m_layers.size()));
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        const KRCloudLayer& layer = m_layers[i];
        const std::string prefix = "layers[" + std::to_string(i) + "].";
        const std::pair<const char*, float> floats[] = {
            {"altitude", layer.altitude}, {"featureSize", layer.featureSize}, {"streak", layer.streak},
            {"coverStart", layer.coverStart}, {"coverFull", layer.coverFull}, {"opacity", layer.opacity},
            {"weatherFade", layer.weatherFade}, {"driftFactor", layer.driftFactor}, {"beamGone", layer.beamGone},
            {"beamFull", layer.beamFull}, {"ambientShare", layer.ambientShare}, {"beamShare", layer.beamShare},
            {"aerialDensity", layer.aerialDensity}, {"patchSize", layer.patchSize}, {"patchStart", layer.patchStart},
            {"patchFull", layer.patchFull}, {"patchStreak", layer.patchStreak},
            {"intensityVariation", layer.intensityVariation}, {"intensitySize", layer.intensitySize},
            {"fibreSize", layer.fibreSize}, {"fibreStreak", layer.fibreStreak}, {"fibreAmount", layer.fibreAmount},
            {"warp", layer.warp}, {"forwardScatter", layer.forwardScatter}, {"coreShade", layer.coreShade},
            {"tileSize", layer.tileSize}, {"repeatBreak", layer.repeatBreak}, {"slabDepth", layer.slabDepth},
            {"erosion", layer.erosion}, {"weatherGrow", layer.weatherGrow}, {"shadowStep", layer.shadowStep},
            {"halo", layer.halo}, {"horizonMerge", layer.horizonMerge}, {"amount", layer.amount},
        };
        for (const auto& [name, value] : floats) program.setFloat(prefix + name, value);
        program.setVec2(prefix + "seed", layer.seed);
        program.setInt(prefix + "octaves", layer.octaves);
        program.setInt(prefix + "marchSteps", layer.marchSteps);
        program.setBool(prefix + "hasDensity", densityTile(i) != nullptr);
        const std::string sampler = "density" + std::to_string(i);
        program.setInt(sampler, static_cast<int>(i));
        if (densityTile(i)) program.bindTexture(sampler, densityTile(i));
    }
    program.setInt("noiseVolume", kNoiseUnit);
    program.bindTexture("noiseVolume", m_noiseVolume.get());
    program.setInt("blueNoise", kBlueNoiseUnit);
    if (m_blueNoise) program.bindTexture("blueNoise", m_blueNoise.get());
    program.setInt("blueNoiseSize", m_blueNoiseSize);
}

void KRGeneratedClouds::writeFrameUniforms(KRRhiShaderProgram& program, const CloudFrame& frame) const
{
    program.setMat4("view", frame.viewMatrix);
    program.setMat4("projection", frame.projection);
    program.setVec4("sky_color", glm::vec4(frame.skyColor, 1.0f));
    program.setVec3("horizonColor", frame.horizonColor);
    program.setFloat("time", static_cast<float>(m_frameTime));
    program.setFloat("visibilityMultiplier", frame.visibilityMultiplier);
    program.setFloat("dawnFogIntensity", frame.dawnFogIntensity);
    program.setInt("timeOfDay", frame.timeOfDay);
    program.setFloat("todPosition", frame.timeOfDayPosition);
    program.setBool("todContinuous", frame.continuousTimeOfDay);
    program.setFloat("rainIntensity", frame.rainIntensity);
    program.setFloat("weatherCover", frame.weatherCover);
    program.setFloat("snowShare", frame.snowShare);
    program.setFloat("lightningFlash", frame.lightningFlash);
    program.setVec3("sunWorldDir", frame.sunWorldDir);
    program.setVec3("sunColor", frame.sunColor);
    program.setBool("hdrEnabled", frame.hdrEnabled);
    program.setVec2("windDir", frame.windDirection);
    program.setFloat("windSpeed", frame.windSpeed);
    program.setVec2("driftOffset", m_drift.offset());
    program.setVec2("windHeading", m_drift.heading());
}
