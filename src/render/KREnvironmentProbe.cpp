#include "render/KREnvironmentProbe.h"

#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>

namespace {

struct FaceView {
    glm::vec3 forward;
    glm::vec3 up;
};

constexpr std::array<FaceView, 6> kFaceViews = {{
    {{1, 0, 0}, {0, -1, 0}},
    {{-1, 0, 0}, {0, -1, 0}},
    {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}},
    {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}},
}};

std::unique_ptr<KRRhiTexture> makeProbeCube(KRRhiDevice& device, int side)
{
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTextureCube;
    desc.format = KRRhiFormat::RGB8;
    desc.width = desc.height = side;
    desc.mipLevels = 0;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.mipFilter = 2;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 1;
    std::unique_ptr<KRRhiTexture> cube = device.createTexture(desc, "Environment probe");
    for (int face = 0; face < 6; ++face) {
        cube->upload(0, face, nullptr, 0);
    }
    return cube;
}

} // namespace

KREnvironmentProbe::KREnvironmentProbe(KRRhiDevice& device) : m_device(device) {}

KREnvironmentProbe::~KREnvironmentProbe() = default;

void KREnvironmentProbe::initialize(int faceSize)
{
    if (m_initialized) {
        cleanup();
    }
    m_faceSize = faceSize;
    KRRhiTextureDesc depth;
    depth.format = KRRhiFormat::Depth24;
    depth.width = depth.height = faceSize;
    depth.usage = KRRhiUsageSampled | KRRhiUsageDepth;
    m_depth = m_device.createTexture(depth, "Environment probe depth");
    m_depth->upload(0, 0, nullptr, 0);
    for (std::size_t cube = 0; cube < m_cubes.size(); ++cube) {
        m_cubes[cube] = makeProbeCube(m_device, faceSize);
        for (int face = 0; face < 6; ++face) {
            KRRhiRenderTargetDesc target;
            target.color[0] = {m_cubes[cube].get(), 0, face};
            target.colorCount = 1;
            target.depth = {m_depth.get(), 0, 0};
            m_faceTargets[cube][static_cast<std::size_t>(face)] =
                m_device.createRenderTarget(target, "Environment probe face");
        }
    }
    m_current = 0;
    m_previous = 1;
    m_capture = 2;
    m_blend = 1.0f;
    m_initialized = true;
}

void KREnvironmentProbe::cleanup()
{
    for (auto& targets : m_faceTargets) {
        for (auto& target : targets) {
            target.reset();
        }
    }
    for (auto& cube : m_cubes) {
        cube.reset();
    }
    m_depth.reset();
    m_initialized = false;
}

void KREnvironmentProbe::advanceBlend(float frameTime)
{
    if (m_blend >= 1.0f) {
        return;
    }
    m_blend = blendDuration <= 0.0f ? 1.0f : std::min(m_blend + frameTime / blendDuration, 1.0f);
}

void KREnvironmentProbe::captureFace(int face, const glm::vec3& position, float farDistance,
                                     const FaceRenderer& render)
{
    KRRhiPassDesc pass;
    pass.target = m_faceTargets[static_cast<std::size_t>(m_capture)][static_cast<std::size_t>(face)].get();
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Environment probe";
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.beginPass(pass);
    Camera camera(position, glm::radians(90.0f), 1.0f, 0.5f, farDistance);
    const FaceView& view = kFaceViews[static_cast<std::size_t>(face)];
    camera.setOrientation(view.forward, view.up);
    render(camera, face);
    cmd.endPass();
}

bool KREnvironmentProbe::captureNextFace(const glm::vec3& position, float farDistance, const FaceRenderer& render)
{
    if (!m_initialized) {
        return false;
    }
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    captureFace(m_nextFace, position, farDistance, render);
    cmd.rebindTarget(bound);
    if (++m_nextFace < 6) {
        return false;
    }
    m_nextFace = 0;
    completeCapture();
    return true;
}

void KREnvironmentProbe::capture(const glm::vec3& position, float farDistance, const FaceRenderer& render)
{
    if (!m_initialized) {
        return;
    }
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    for (int face = 0; face < 6; ++face) {
        captureFace(face, position, farDistance, render);
    }
    cmd.rebindTarget(bound);
    m_nextFace = 0;
    completeCapture();
}

void KREnvironmentProbe::completeCapture()
{
    m_cubes[static_cast<std::size_t>(m_capture)]->generateMips();
    promoteCapture();
    m_hasCaptured = true;
}

void KREnvironmentProbe::promoteCapture()
{
    const int oldPrevious = m_previous;
    m_previous = m_current;
    m_current = m_capture;
    m_capture = oldPrevious;
    m_blend = m_hasCaptured ? 0.0f : 1.0f;
}

bool KREnvironmentProbe::shouldUpdate()
{
    if (++m_updateCounter < m_updateInterval) {
        return false;
    }
    m_updateCounter = 0;
    return true;
}
