#include "render/KRRainOcclusionMap.h"

#include "legacy/assets/V2MapRscFile.h"
#include "render/KRGpuTimeline.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <iostream>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr const char* kRainLabel = "Rain occlusion";

// Depth only: no colour written, both faces drawn.
KRRhiFixedFunction occluderState()
{
    KRRhiFixedFunction state = KRShadowManager::casterState();
    state.writeMask = 0;
    return state;
}

} // namespace

KRRainOcclusionMap::KRRainOcclusionMap(KRRhiDevice& device, int size) : m_device(device), m_size(size)
{
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::Depth24;
    desc.width = size;
    desc.height = size;
    desc.usage = KRRhiUsageSampled | KRRhiUsageDepth;
    desc.sampler.wrapS = 3;
    desc.sampler.wrapT = 3;
    desc.sampler.borderColor = 2; // outside the map reads depth 1.0: uncovered
    m_depthTexture = device.createTexture(desc, kRainLabel);
    if (!m_depthTexture) throw std::runtime_error("[RainOcclusion] the depth texture could not be made");
    m_depthTexture->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, size, size));
    KRRhiRenderTargetDesc target;
    target.depth.texture = m_depthTexture.get();
    m_target = device.createRenderTarget(target, kRainLabel);
    if (!m_target) throw std::runtime_error("[RainOcclusion] the depth target could not be made");
    std::cout << "[RainOcclusion] Created " << size << "x" << size << " depth map" << std::endl;
}

KRRainOcclusionMap::~KRRainOcclusionMap()
{
    m_target.reset();
    m_depthTexture.reset();
}

void KRRainOcclusionMap::update(const glm::vec3& centre, float halfExtent, float halfHeight)
{
    const glm::vec3 lift(0.0f, halfHeight, 0.0f);
    const glm::mat4 view = glm::lookAtRH(centre + lift, centre - lift, glm::vec3(0.0f, 0.0f, -1.0f));
    const glm::mat4 projection =
        glm::orthoRH_NO(-halfExtent, halfExtent, -halfExtent, halfExtent, 1.0f, 2.0f * halfHeight);
    m_lightSpaceMatrix = projection * view;
}

void KRRainOcclusionMap::renderCasters(ShaderProgram* program, const V2MapRscFile* resources, float windStrength,
                                       const glm::vec2& windDirection, float time)
{
    KRGpuTimeline::mark("RainOcclusion");
    KRRhiCommandList& cmd = m_device.cmd();
    const KRRhiBoundTarget saved = cmd.boundTarget();
    KRRhiPassDesc pass;
    pass.target = m_target.get();
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = kRainLabel;
    cmd.beginPass(pass);
    if (program != nullptr && resources != nullptr) {
        KRRhiShaderProgram& uniforms = *program->program;
        uniforms.setMat4("lightSpaceMatrix", m_lightSpaceMatrix);
        uniforms.setFloat("swayMin", -1.0f);
        uniforms.setFloat("swayMax", 2.0f);
        uniforms.setFloat("windStrength", windStrength);
        uniforms.setVec2("windDirection", windDirection);
        uniforms.setFloat("time", time);
        drawCasters(*program, *resources);
    }
    cmd.endPass();
    cmd.rebindTarget(saved);
}

void KRRainOcclusionMap::drawCasters(ShaderProgram& program, const V2MapRscFile& resources)
{
    const KRRhiFixedFunction state = occluderState();
    for (int index = 0; index < resources.getWorldModelCount(); ++index) {
        const KRWorldModel* model = resources.getWorldModel(index);
        if (!KRShadowManager::shouldCastShadow(model, false)) continue;
        KRGeometry* geometry = model->getGeometry();
        if (geometry == nullptr || geometry->instanceCount < 1) continue;
        program.program->setFloat("windInfluence", geometry->windInfluence);
        KRShadowManager::bindAlphaTest(program, *geometry);
        geometry->DrawRaw(program, geometry->instanceCount, &state);
    }
}
