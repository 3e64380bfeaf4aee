// The scene buffers: building, rebuilding on size, scale and anti-aliasing changes, and the
// passes that bind them.
#include "render/KRBloom.h"
#include "render/KRPostProcessing.h"

#include "render/KRBloom.h"
#include "render/KRSSAO.h"
#include "render/KRScreenPass.h"
#include "render/KRVolumetricLight.h"
#include "render/KRVolumetricMist.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace {

constexpr double kMaxScenePixels = 16777216.0; // 2^24

int roundHalfAway(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

struct KRPostProcessing::ScreenTextureKind {
    KRRhiFormat format = KRRhiFormat::RGBA8;
    bool linearFilter = true;
    int mipMode = 0; // 0 none, 1 nearest, 2 linear
    int maxLevel = -1;
    int samples = 1;
};

KRPostProcessing::KRPostProcessing(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory)
    : m_device(device), m_shaderDirectory(shaderDirectory)
{
    setupFramebuffer(width, height);
    const std::string vertex = m_shaderDirectory + "/shaders/postprocess.vs";
    const std::string fragment = m_shaderDirectory + "/shaders/underwater.fs";
    std::cout << "[PostProcessing] Loading shaders:\n  Vertex: " << vertex << "\n  Fragment: " << fragment << "\n";
    m_compositeProgram = std::make_unique<ShaderProgram>(m_device, vertex, fragment, "", "");
}

KRPostProcessing::~KRPostProcessing()
{
    cleanupFramebuffer();
}

glm::ivec2 KRPostProcessing::sceneSizeForWindow(float scale, int windowWidth, int windowHeight, int maxTextureSize)
{
    const double s = std::clamp(scale, 0.25f, 2.0f);
    int sw = roundHalfAway(windowWidth * s);
    int sh = roundHalfAway(windowHeight * s);
    const double maxDim = std::max(maxTextureSize, 1);
    double f = 1.0;
    if (sw > maxDim) {
        f = std::min(maxDim / sw, 1.0);
    }
    if (sh > maxDim) {
        f = std::min(maxDim / sh, f);
    }
    const double pixels = static_cast<double>(sw) * static_cast<double>(sh);
    if (pixels > kMaxScenePixels) {
        f = std::min(std::sqrt(kMaxScenePixels / pixels), f);
    }
    if (f < 1.0) {
        sw = roundHalfAway(f * sw);
        sh = roundHalfAway(f * sh);
    }
    if (s < 1.0) {
        return {std::max(sw, 1), std::max(sh, 1)};
    }
    return {std::max(sw, windowWidth), std::max(sh, windowHeight)};
}

void KRPostProcessing::sceneSizeFor(float scale, int& width, int& height) const
{
    const glm::ivec2 size = sceneSizeForWindow(scale, m_windowWidth, m_windowHeight, m_device.caps().maxTextureSize);
    width = size.x;
    height = size.y;
}

std::unique_ptr<KRRhiTexture> KRPostProcessing::makeScreenTexture(int width, int height, const ScreenTextureKind& kind,
                                                                  const char* label)
{
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2D;
    desc.format = kind.format;
    desc.width = width;
    desc.height = height;
    desc.samples = kind.samples;
    const int attachment = kind.format == KRRhiFormat::Depth24 ? KRRhiUsageDepth : KRRhiUsageColor;
    desc.usage = attachment | (kind.samples < 2 ? KRRhiUsageSampled : 0);
    desc.sampler.minFilter = kind.linearFilter ? 1 : 0;
    desc.sampler.magFilter = kind.linearFilter ? 1 : 0;
    desc.sampler.mipFilter = kind.mipMode;
    desc.sampler.maxLevel = kind.maxLevel;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    auto texture = m_device.createTexture(desc, label);
    if (texture) {
        const std::uint64_t bytes = KRRhiMipSizeBytes(kind.format, width, height) * static_cast<std::uint64_t>(std::max(kind.samples, 1));
        texture->upload(0, 0, nullptr, bytes);
    }
    return texture;
}

KRRhiFormat KRPostProcessing::sceneColourFormat() const
{
    return m_settings.hdrEnabled ? KRRhiFormat::RGBA16F : KRRhiFormat::RGBA8;
}

bool KRPostProcessing::sceneExceedsWindow() const
{
    return m_sceneWidth > m_windowWidth || m_sceneHeight > m_windowHeight;
}

KRRhiRenderTarget* KRPostProcessing::activeSceneTarget() const
{
    return (m_msaaActive >= 2 && m_msaaTarget) ? m_msaaTarget.get() : m_sceneTarget.get();
}

void KRPostProcessing::setupFramebuffer(int width, int height)
{
    m_windowWidth = width;
    m_windowHeight = height;
    sceneSizeFor(m_appliedSceneScale, m_sceneWidth, m_sceneHeight);
    m_appliedSceneScale = static_cast<float>(m_sceneWidth) / static_cast<float>(std::max(width, 1));
    std::cout << "[PostProcessing] Creating framebuffer: " << width << "x" << height;
    if (m_sceneWidth != width || m_sceneHeight != height) {
        std::cout << " (scene " << m_sceneWidth << "x" << m_sceneHeight << ")";
    }
    std::cout << "\n";
    ScreenTextureKind colour{sceneColourFormat(), true, sceneExceedsWindow() ? 2 : 0, -1, 1};
    m_sceneColour = makeScreenTexture(m_sceneWidth, m_sceneHeight, colour, "Scene colour");
    m_sceneDepth = makeScreenTexture(m_sceneWidth, m_sceneHeight, {KRRhiFormat::Depth24, false, 0, -1, 1}, "Scene depth");
    KRRhiRenderTargetDesc target;
    target.color[0].texture = m_sceneColour.get();
    target.colorCount = 1;
    target.depth.texture = m_sceneDepth.get();
    m_sceneTarget = (m_sceneColour && m_sceneDepth) ? m_device.createRenderTarget(target, "Scene") : nullptr;
    if (!m_sceneTarget) {
        std::cout << "ERROR: Framebuffer is not complete!\n";
        throw std::runtime_error("Framebuffer incomplete");
    }
    std::cout << "[PostProcessing] Framebuffer created successfully\n";
    if (m_msaaActive >= 2) {
        setupMSAAFramebuffer(m_sceneWidth, m_sceneHeight);
    }
    if (m_fxaaActive) {
        setupFXAAFramebuffer(m_windowWidth, m_windowHeight);
    }
}

void KRPostProcessing::setupMSAAFramebuffer(int width, int height)
{
    cleanupMSAAFramebuffer();
    const int deviceMax = m_device.caps().maxSamples;
    if (deviceMax < m_msaaActive) {
        std::cout << "[PostProcessing] MSAA " << m_msaaActive << "x exceeds the device's " << deviceMax << "x, trying "
                  << deviceMax << "x\n";
    }
    for (int n = std::min(deviceMax, m_msaaActive); n > 1; n /= 2) {
        m_msaaColour = makeScreenTexture(width, height, {sceneColourFormat(), true, 0, -1, n}, "Scene MSAA colour");
        KRRhiRenderTargetDesc target;
        target.color[0].texture = m_msaaColour.get();
        target.colorCount = 1;
        target.depthFormat = KRRhiFormat::Depth24;
        target.samples = n;
        m_msaaTarget = m_msaaColour ? m_device.createRenderTarget(target, "Scene MSAA") : nullptr;
        if (m_msaaTarget) {
            m_msaaActive = n;
            std::cout << "[PostProcessing] MSAA " << n << "x scene framebuffer created (" << width << "x" << height << ")\n";
            return;
        }
        std::cout << "[PostProcessing] MSAA " << n << "x framebuffer failed\n";
        cleanupMSAAFramebuffer();
    }
    std::cout << "[PostProcessing] MSAA unavailable; scene stays single-sampled\n";
    m_msaaActive = 0;
}

void KRPostProcessing::setupFXAAFramebuffer(int width, int height)
{
    cleanupFXAAFramebuffer();
    if (!m_fxaaProgram && !m_shaderDirectory.empty()) {
        try {
            m_fxaaProgram = std::make_unique<ShaderProgram>(m_device, m_shaderDirectory + "/shaders/postprocess.vs",
                                                            m_shaderDirectory + "/shaders/fxaa.fs", "", "");
        } catch (const std::exception& error) {
            std::cout << "[PostProcessing] FXAA shader failed to load: " << error.what() << "; FXAA disabled\n";
        }
    }
    if (m_fxaaProgram) {
        m_fxaaColour = makeScreenTexture(width, height, {KRRhiFormat::RGBA8, true, 0, -1, 1}, "FXAA");
        KRRhiRenderTargetDesc target;
        target.color[0].texture = m_fxaaColour.get();
        target.colorCount = 1;
        m_fxaaTarget = m_fxaaColour ? m_device.createRenderTarget(target, "FXAA") : nullptr;
        if (m_fxaaTarget) {
            std::cout << "[PostProcessing] FXAA framebuffer created (" << width << "x" << height << ")\n";
            return;
        }
        std::cout << "[PostProcessing] FXAA framebuffer incomplete; FXAA disabled\n";
        cleanupFXAAFramebuffer();
    }
    m_fxaaActive = false;
    m_fxaaRequested = false;
}

bool KRPostProcessing::setupHudLayer()
{
    m_hudColour = makeScreenTexture(m_windowWidth, m_windowHeight, {sceneColourFormat(), true, 0, -1, 1}, "HUD layer");
    KRRhiRenderTargetDesc target;
    target.color[0].texture = m_hudColour.get();
    target.colorCount = 1;
    target.depthFormat = KRRhiFormat::Depth24;
    m_hudTarget = m_hudColour ? m_device.createRenderTarget(target, "HUD layer") : nullptr;
    if (!m_hudTarget) {
        std::cout << "[PostProcessing] HUD layer framebuffer incomplete; the in-scene HUD will draw into the scene\n";
        m_hudColour.reset();
        return false;
    }
    return true;
}

bool KRPostProcessing::setupSnapshot()
{
    m_snapshotColour = makeScreenTexture(m_sceneWidth, m_sceneHeight, {sceneColourFormat(), true, 0, -1, 1}, "Scene snapshot colour");
    m_snapshotDepth = makeScreenTexture(m_sceneWidth, m_sceneHeight, {KRRhiFormat::Depth24, false, 0, -1, 1}, "Scene snapshot depth");
    KRRhiRenderTargetDesc target;
    target.color[0].texture = m_snapshotColour.get();
    target.colorCount = 1;
    target.depth.texture = m_snapshotDepth.get();
    m_snapshotTarget = (m_snapshotColour && m_snapshotDepth) ? m_device.createRenderTarget(target, "Scene snapshot") : nullptr;
    if (!m_snapshotTarget) {
        std::cout << "ERROR: Scene snapshot framebuffer is not complete!\n";
        cleanupSnapshotFramebuffer();
        return false;
    }
    KRRhiPassDesc clear;
    clear.target = m_snapshotTarget.get();
    clear.color[0].load = KRRhiLoadClear;
    clear.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    clear.depth.load = KRRhiLoadClear;
    clear.label = "Scene snapshot clear";
    m_device.cmd().beginPass(clear);
    m_device.cmd().endPass();
    rebindScene();
    return true;
}

void KRPostProcessing::cleanupFramebuffer()
{
    cleanupMSAAFramebuffer();
    cleanupFXAAFramebuffer();
    cleanupSnapshotFramebuffer();
    cleanupHudLayer();
    m_sceneTarget.reset();
    m_sceneColour.reset();
    m_sceneDepth.reset();
    m_msaaResolved = false;
    m_hudLayerUsed = false;
}

void KRPostProcessing::cleanupMSAAFramebuffer()
{
    m_msaaTarget.reset();
    m_msaaColour.reset();
    m_msaaResolved = false;
}

void KRPostProcessing::cleanupFXAAFramebuffer()
{
    m_fxaaTarget.reset();
    m_fxaaColour.reset();
}

void KRPostProcessing::cleanupSnapshotFramebuffer()
{
    m_snapshotTarget.reset();
    m_snapshotColour.reset();
    m_snapshotDepth.reset();
}

void KRPostProcessing::cleanupHudLayer()
{
    m_hudTarget.reset();
    m_hudColour.reset();
}

void KRPostProcessing::resize(int width, int height)
{
    if (width == m_windowWidth && height == m_windowHeight) {
        return;
    }
    cleanupFramebuffer();
    setupFramebuffer(width, height);
    resizeEffects();
}

void KRPostProcessing::resizeEffects()
{
    if (m_bloom) {
        m_bloom->resize(m_sceneWidth, m_sceneHeight);
    }
    if (m_ssao) {
        m_ssao->resize(m_sceneWidth, m_sceneHeight);
    }
    if (m_volumetricLight) {
        m_volumetricLight->resize(m_sceneWidth, m_sceneHeight);
    }
    if (m_volumetricMist) {
        m_volumetricMist->resize(m_sceneWidth, m_sceneHeight);
    }
    m_lastVolumetricLightTexture = nullptr;
}

void KRPostProcessing::setSceneScale(float scale)
{
    m_requestedSceneScale = std::clamp(scale, 0.25f, 2.0f);
}

void KRPostProcessing::setAntiAliasing(int samples, bool fxaa)
{
    m_msaaRequested = samples < 2 ? 0 : samples;
    m_fxaaRequested = fxaa;
}

void KRPostProcessing::applyPendingSceneScale()
{
    int width = 0;
    int height = 0;
    sceneSizeFor(m_requestedSceneScale, width, height);
    if (width == m_sceneWidth && height == m_sceneHeight) {
        return;
    }
    m_appliedSceneScale = m_requestedSceneScale;
    cleanupFramebuffer();
    setupFramebuffer(m_windowWidth, m_windowHeight);
    resizeEffects();
    std::cout << "[PostProcessing] Scene scale " << m_appliedSceneScale << ": scene " << m_sceneWidth << "x"
              << m_sceneHeight << " for a " << m_windowWidth << "x" << m_windowHeight << " window\n";
}

void KRPostProcessing::applyPendingAntiAliasing()
{
    if (m_msaaRequested != m_msaaApplied) {
        m_msaaApplied = m_msaaRequested;
        m_msaaActive = m_msaaRequested;
        cleanupMSAAFramebuffer();
        if (m_msaaActive < 2) {
            std::cout << "[PostProcessing] MSAA off\n";
        } else {
            setupMSAAFramebuffer(m_sceneWidth, m_sceneHeight);
        }
    }
    if (m_fxaaRequested != m_fxaaActive) {
        m_fxaaActive = m_fxaaRequested;
        if (m_fxaaActive) {
            setupFXAAFramebuffer(m_windowWidth, m_windowHeight);
        } else {
            cleanupFXAAFramebuffer();
            std::cout << "[PostProcessing] FXAA off\n";
        }
    }
}

void KRPostProcessing::beginScene(const glm::vec4& clearColour)
{
    if (!m_sceneTarget) {
        std::cout << "FATAL ERROR: KRPostProcessing framebuffer is 0!\n";
        throw std::runtime_error("Post-processing framebuffer not initialized");
    }
    applyPendingSceneScale();
    applyPendingAntiAliasing();
    m_msaaResolved = false;
    m_hudLayerUsed = false;
    KRRhiPassDesc pass;
    pass.target = activeSceneTarget();
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {clearColour.r, clearColour.g, clearColour.b, clearColour.a};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Scene";
    m_device.cmd().beginPass(pass);
    m_device.cmd().endPass();
}

void KRPostProcessing::beginKeptPass(KRRhiRenderTarget* target, const char* label)
{
    KRRhiPassDesc pass;
    pass.target = target;
    pass.label = label;
    m_device.cmd().beginPass(pass);
    m_device.cmd().endPass();
}

void KRPostProcessing::rebindScene()
{
    beginKeptPass(activeSceneTarget(), "Scene (resumed)");
}

void KRPostProcessing::beginHudLayer()
{
    if (!m_hudTarget && !setupHudLayer()) {
        m_hudLayerUsed = false;
        return;
    }
    KRRhiPassDesc pass;
    pass.target = m_hudTarget.get();
    pass.label = "HUD layer";
    if (!m_hudLayerUsed) {
        pass.color[0].load = KRRhiLoadClear;
        pass.depth.load = KRRhiLoadClear;
        pass.depth.clearDepth = 1.0f;
        m_hudLayerUsed = true;
    }
    m_device.cmd().beginPass(pass);
    m_device.cmd().endPass();
}

void KRPostProcessing::endHudLayer()
{
    rebindScene();
}

void KRPostProcessing::resolveMSAA()
{
    if (m_msaaActive < 2 || !m_msaaTarget || m_msaaResolved) {
        return;
    }
    m_device.cmd().resolve(*m_msaaTarget, *m_sceneTarget, true, true);
    m_msaaResolved = true;
}

void KRPostProcessing::snapshotScene()
{
    if (!m_snapshotTarget && !setupSnapshot()) {
        return;
    }
    m_device.cmd().resolve(*activeSceneTarget(), *m_snapshotTarget, true, true);
}

void KRPostProcessing::drawQuad(ShaderProgram& program)
{
    KRScreenPass::drawQuad(m_device, program);
}
