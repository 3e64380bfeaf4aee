#include "render/KRWaterReflection.h"

#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"

#include <cmath>
#include <iostream>

namespace {

constexpr const char* kCaptureLabel = "Water reflection";

} // namespace

KRWaterReflection::KRWaterReflection(KRRhiDevice& device, int width, int height)
    : width(width), height(height), m_device(device)
{
}

KRWaterReflection::~KRWaterReflection() = default;

void KRWaterReflection::initialize()
{
    setupTargets();
    std::cout << "Water reflection initialized (" << width << "x" << height << ")" << std::endl;
}

void KRWaterReflection::resize(int newWidth, int newHeight)
{
    if (newWidth == width && newHeight == height) return;
    destroyTargets();
    width = newWidth;
    height = newHeight;
    setupTargets();
    std::cout << "Water reflection resized (" << width << "x" << height << ")" << std::endl;
}

bool KRWaterReflection::setupTargets()
{
    destroyTargets();
    KRRhiTextureDesc depthDesc;
    depthDesc.format = KRRhiFormat::Depth24;
    depthDesc.width = width;
    depthDesc.height = height;
    depthDesc.usage = KRRhiUsageDepth;
    m_depth = m_device.createTexture(depthDesc, "Water reflection depth");
    if (m_depth) m_depth->upload(0, 0, nullptr, KRRhiMipSizeBytes(depthDesc.format, width, height));
    KRRhiTextureDesc colourDesc;
    colourDesc.format = KRRhiFormat::RGB8;
    colourDesc.width = width;
    colourDesc.height = height;
    colourDesc.mipLevels = 0;
    colourDesc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    colourDesc.sampler.mipFilter = 2;
    for (std::size_t i = 0; i < m_colour.size(); ++i) {
        m_colour[i] = m_device.createTexture(colourDesc, kCaptureLabel);
        if (!m_colour[i] || !m_depth) continue;
        m_colour[i]->upload(0, 0, nullptr, KRRhiMipSizeBytes(colourDesc.format, width, height));
        m_colour[i]->generateMips();
        KRRhiRenderTargetDesc target;
        target.color[0].texture = m_colour[i].get();
        target.colorCount = 1;
        target.depth.texture = m_depth.get();
        m_targets[i] = m_device.createRenderTarget(target, kCaptureLabel);
    }
    current = 0;
    if (!ready()) {
        std::cout << "[WaterReflection] the device refused the capture targets (" << width << "x" << height
                  << "); no reflection until they can be made" << std::endl;
    }
    return ready();
}

void KRWaterReflection::destroyTargets()
{
    for (auto& target : m_targets) target.reset();
    for (auto& colour : m_colour) colour.reset();
    m_depth.reset();
}

bool KRWaterReflection::ready() const
{
    return m_depth && m_colour[0] && m_colour[1] && m_targets[0] && m_targets[1];
}

void KRWaterReflection::beginReflectionPass()
{
    KRRhiCommandList& cmd = m_device.cmd();
    m_savedTarget = cmd.boundTarget();
    current = 1 - current;
    KRRhiPassDesc pass;
    pass.target = m_targets[static_cast<std::size_t>(current)].get();
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {clearColour.r, clearColour.g, clearColour.b, 0.0f};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = kCaptureLabel;
    cmd.beginPass(pass);
}

void KRWaterReflection::endReflectionPass()
{
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.endPass();
    cmd.rebindTarget(m_savedTarget);
    m_colour[static_cast<std::size_t>(current)]->generateMips();
}

Camera KRWaterReflection::makeReflectedCamera(const Camera& camera) const
{
    const glm::vec3 position(camera.position.x, 2.0f * waterLevel - camera.position.y, camera.position.z);
    const glm::vec3 front(camera.forward.x, -camera.forward.y, camera.forward.z);
    const glm::vec3 up(camera.up.x, -camera.up.y, camera.up.z);
    const float fov = 2.0f * std::atan(fovScale / camera.projection[1][1]);
    const float aspect = camera.projection[1][1] / camera.projection[0][0];
    Camera mirrored(position, fov, aspect, nearPlane, camera.farPlane);
    mirrored.setOrientation(front, up);
    return mirrored;
}

glm::mat4 KRWaterReflection::getReflectionVP(const Camera& camera) const
{
    const Camera mirrored = makeReflectedCamera(camera);
    return mirrored.projection * mirrored.getViewMatrix();
}

glm::vec4 KRWaterReflection::clipPlane() const
{
    return underside ? glm::vec4(0.0f, -1.0f, 0.0f, waterLevel + 0.5f) : glm::vec4(0.0f, 1.0f, 0.0f, 0.5f - waterLevel);
}

glm::vec4 KRWaterReflection::clipFloor() const
{
    return underside ? glm::vec4(0.0f, 1.0f, 0.0f, floorDepth - waterLevel) : glm::vec4(0.0f);
}

void KRWaterReflection::applyClipPlanes(KRRhiShaderProgram& program) const
{
    program.setVec4("reflectionClipPlane", clipPlane());
    program.setVec4("reflectionClipFloor", clipFloor());
}

void KRWaterReflection::clearClipPlanes(KRRhiShaderProgram& program) const
{
    program.setVec4("reflectionClipPlane", glm::vec4(0.0f));
    program.setVec4("reflectionClipFloor", glm::vec4(0.0f));
}
