// Shadow manager: the caster passes into the sun, local and flashlight maps, the static bake and
// its background re-bake, and the map hash.
#include "world/core/KRShadowManager.h"

#include "legacy/KRTexture.h"
#include "platform/KRPathUtilities.h"
#include "player/core/Transform.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>

#include <glm/geometric.hpp>

namespace {

constexpr float kKeepEverySway = 2.0f;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

bool hasGeometry(const KRWorldModel* model) { return model != nullptr && model->getGeometry() != nullptr; }

// The top of the sway band a model's geometry keeps in a sun map: everything when it does not sway.
float swayMaxFor(const KRGeometry& geometry)
{
    return geometry.windInfluence > 0.0f ? KRWorldModel::s_swayShadowCutoff : kKeepEverySway;
}

float horizontalDistance(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

} // namespace

KRRhiFixedFunction KRShadowManager::casterState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.cull = 0;
    return state;
}

KRRhiFixedFunction KRShadowManager::flashlightCasterState()
{
    KRRhiFixedFunction state = casterState();
    state.slopeBias = 2.0f;
    state.depthBias = 4.0f;
    return state;
}

void KRShadowManager::bindAlphaTest(ShaderProgram& program, const KRGeometry& geometry)
{
    KRTexture* texture = geometry.getTexture().get();
    const bool cutOut = texture != nullptr && texture->opaqueShare() < 0.999f;
    program.program->setBool("enableAlphaTest", cutOut);
    if (cutOut) texture->bind(program, "alphaTexture", 0);
}

bool KRShadowManager::shouldCastShadow(const KRWorldModel* model, bool evenWithClassicShadows)
{
    return model != nullptr && model->getObjectInfo() != nullptr &&
           (!s_classic_object_shadows_active || evenWithClassicShadows);
}

void KRShadowManager::beginPass(DepthMap& map, const char* label, bool clearDepth, KRRhiBoundTarget& saved)
{
    KRRhiCommandList& cmd = m_device->cmd();
    saved = cmd.boundTarget();
    KRRhiPassDesc pass;
    pass.target = map.target.get();
    pass.depth.load = clearDepth ? KRRhiLoadClear : KRRhiLoadKeep;
    pass.depth.clearDepth = 1.0f;
    pass.label = label;
    cmd.beginPass(pass);
}

void KRShadowManager::endPass(const KRRhiBoundTarget& saved)
{
    KRRhiCommandList& cmd = m_device->cmd();
    cmd.endPass();
    cmd.rebindTarget(saved);
}

void KRShadowManager::prepareProgram(const glm::mat4& passMatrix, float swayMax)
{
    KRRhiShaderProgram& program = *shadowProgram->program;
    program.setBool("enableAlphaTest", false);
    program.setFloat("swayMin", -1.0f);
    program.setFloat("swayMax", swayMax);
    program.setMat4("lightSpaceMatrix", passMatrix);
}

void KRShadowManager::prepareInstancedProgram(ShaderProgram& shader, const glm::mat4& passMatrix, float swayMax,
                                              const CasterLean& lean)
{
    KRRhiShaderProgram& program = *shader.program;
    if (lean) {
        lean(program);
    } else {
        program.setInt("uFlexCount", 0);
    }
    program.setMat4("lightSpaceMatrix", passMatrix);
    program.setFloat("windStrength", 0.0f);
    program.setFloat("tremorStrength", 0.0f);
    program.setFloat("windInfluence", 0.0f);
    program.setFloat("swayMin", -1.0f);
    program.setFloat("swayMax", swayMax);
}

void KRShadowManager::beginShadowPassInto(DepthMap& map, const glm::mat4& passMatrix, bool clearDepth)
{
    if (!map.usable() || m_device == nullptr) {
        std::cout << "FATAL ERROR: Cannot begin shadow pass - shadow map not initialized!" << std::endl;
        return;
    }
    if (shadowDebug) std::cout << "Beginning shadow pass..." << std::endl;
    beginPass(map, "Static shadows", clearDepth, m_savedStaticTarget);
    if (!shadowProgram) {
        std::cout << "Error: Shadow shader is null in beginShadowPass!" << std::endl;
        return;
    }
    prepareProgram(passMatrix, KRWorldModel::s_swayShadowCutoff);
}

void KRShadowManager::endShadowPass()
{
    if (m_device == nullptr) return;
    endPass(m_savedStaticTarget);
}

void KRShadowManager::renderShadowCaster(const KRWorldModel* model, const Transform& transform)
{
    if (!hasGeometry(model) || !shadowProgram) return;
    KRGeometry& geometry = *model->getGeometry();
    shadowProgram->program->setMat4("model", transform.getModelMatrix());
    bindAlphaTest(*shadowProgram, geometry);
    shadowProgram->program->setFloat("swayMax", swayMaxFor(geometry));
    const KRRhiFixedFunction state = casterState();
    geometry.DrawRaw(*shadowProgram, 1, &state);
}

void KRShadowManager::drawStaticCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius)
{
    for (KRWorldModel* model : models) {
        if (!shouldCastShadow(model, false)) continue;
        for (const Transform& transform : model->getTransforms()) {
            if (radius < 0.0f || horizontalDistance(transform.position, center) <= radius) {
                renderShadowCaster(model, transform);
            }
        }
    }
}

void KRShadowManager::generateShadowMapWithCallback(const std::vector<KRWorldModel*>& models, const glm::vec3& center,
                                                    float radius, CasterCallback callback)
{
    if (!staticMap.usable()) {
        std::cout << "FATAL ERROR: Shadow map not initialized!" << std::endl;
        return;
    }
    if (!shadowProgram) {
        std::cout << "Error: Shadow shader not initialized!" << std::endl;
        return;
    }
    rebakeInProgress = false;
    if (&models != &m_staticCasters) m_staticCasters = models;
    m_staticCenter = center;
    m_staticRadius = radius;
    m_staticCallback = std::move(callback);
    m_staticSceneKnown = true;
    applyLightFrame(buildLightFrame(center, radius));
    beginShadowPassInto(staticMap, lightSpaceMatrix, true);
    drawStaticCasters(m_staticCasters, center, -1.0f);
    if (m_staticCallback) m_staticCallback(shadowProgram.get(), lightSpaceMatrix);
    endShadowPass();
}

void KRShadowManager::generateShadowMap(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius)
{
    if (!staticMap.usable()) {
        std::cout << "FATAL ERROR: Shadow map not initialized! Call initialize() first!" << std::endl;
        return;
    }
    if (!shadowProgram) {
        std::cout << "Error: Shadow shader not initialized!" << std::endl;
        return;
    }
    applyLightFrame(buildLightFrame(center, radius));
    beginShadowPassInto(staticMap, lightSpaceMatrix, true);
    drawStaticCasters(models, center, radius);
    endShadowPass();
}

void KRShadowManager::beginDynamicShadowPass(const glm::vec3& center, float radius)
{
    if (!localMap.usable() || m_device == nullptr) return;
    calculateDynamicLightMatrices(center, radius);
    if (shadowDebug) {
        std::cout << "Beginning local shadow pass at (" << center.x << ", " << center.y << ", " << center.z
                  << ") radius " << radius << std::endl;
    }
    beginPass(localMap, "Local shadows", true, m_savedLocalTarget);
    if (!shadowProgram) {
        std::cout << "Error: Shadow shader is null in beginDynamicShadowPass!" << std::endl;
        return;
    }
    prepareProgram(localLightSpaceMatrix, kKeepEverySway);
}

void KRShadowManager::renderDynamicRigidCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& center,
                                                float radius, const CasterLean& lean)
{
    if (!instancedShadowProgram || !shadowProgram) return;
    ShaderProgram& program = *instancedShadowProgram;
    prepareInstancedProgram(program, localLightSpaceMatrix, kKeepEverySway, lean);
    const float reachFactor = shadowReachFactor();
    const KRRhiFixedFunction state = casterState();
    for (KRWorldModel* model : models) {
        if (!shouldCastShadow(model, false) || !hasGeometry(model)) continue;
        const float reach = radius + static_cast<float>(model->getObjectInfo()->yHi) / 16.0f * reachFactor;
        const std::int64_t count = model->updateShadowInstances(center, reach, false);
        if (count <= 0) continue;
        KRGeometry& geometry = *model->getGeometry();
        program.program->setFloat("swayMax", swayMaxFor(geometry));
        model->applyPushExtent(*program.program);
        bindAlphaTest(program, geometry);
        geometry.DrawRaw(program, static_cast<int>(count), &state);
    }
}

void KRShadowManager::endDynamicShadowPass()
{
    if (!localMap.usable() || m_device == nullptr) return;
    endPass(m_savedLocalTarget);
}

void KRShadowManager::beginFlashlightShadowPass(const glm::vec3& position, const glm::vec3& direction)
{
    if (!flashlightMap.usable() || m_device == nullptr) return;
    calculateFlashlightMatrices(position, direction);
    if (shadowDebug) {
        std::cout << "Beginning flashlight shadow pass at position: (" << position.x << ", " << position.y << ", "
                  << position.z << ")" << std::endl;
    }
    beginPass(flashlightMap, "Flashlight shadows", true, m_savedFlashlightTarget);
    if (!shadowProgram) {
        std::cout << "Error: Shadow shader is null in beginFlashlightShadowPass!" << std::endl;
        return;
    }
    prepareProgram(flashlightSpaceMatrix, kKeepEverySway);
}

void KRShadowManager::renderFlashlightCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& position,
                                              float radius, const CasterLean& lean)
{
    if (!instancedShadowProgram) return;
    ShaderProgram& program = *instancedShadowProgram;
    prepareInstancedProgram(program, flashlightSpaceMatrix, kKeepEverySway, lean);
    const KRRhiFixedFunction state = flashlightCasterState();
    for (KRWorldModel* model : models) {
        if (!shouldCastShadow(model, true) || !hasGeometry(model)) continue;
        const std::int64_t count = model->updateShadowInstances(position, radius, false);
        if (count <= 0) continue;
        KRGeometry& geometry = *model->getGeometry();
        model->applyPushExtent(*program.program);
        bindAlphaTest(program, geometry);
        geometry.DrawRaw(program, static_cast<int>(count), &state);
    }
}

void KRShadowManager::renderFlashlightShadowCaster(const KRWorldModel* model, const Transform& transform)
{
    if (!hasGeometry(model) || !shadowProgram) return;
    KRGeometry& geometry = *model->getGeometry();
    shadowProgram->program->setMat4("model", transform.getModelMatrix());
    bindAlphaTest(*shadowProgram, geometry);
    const KRRhiFixedFunction state = flashlightCasterState();
    geometry.DrawRaw(*shadowProgram, 1, &state);
}

void KRShadowManager::endFlashlightShadowPass()
{
    if (!flashlightMap.usable() || m_device == nullptr) return;
    endPass(m_savedFlashlightTarget);
}

// ---- background re-bake ----

void KRShadowManager::updateStaticRebake(float thresholdDegrees, int instanceBudget)
{
    if (!m_staticSceneKnown || !shadowProgram || !staticMap.usable()) return;
    if (!rebakeInProgress) {
        const float cosine = glm::dot(glm::normalize(lightDirection), glm::normalize(bakedLightDirection));
        if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) < thresholdDegrees * kDegreesToRadians) return;
        if (!ensureStaticBackBuffer()) return;
        startRebake();
        return;
    }
    continueRebake(std::max(instanceBudget, 1));
    if (m_rebakeModelIndex >= m_staticCasters.size()) finishRebake();
}

void KRShadowManager::startRebake()
{
    m_pendingFrame = buildLightFrame(m_staticCenter, m_staticRadius);
    m_rebakeModelIndex = 0;
    m_rebakeInstanceIndex = 0;
    rebakeInProgress = true;
    beginShadowPassInto(staticBackMap, m_pendingFrame.lightSpaceMatrix, true);
    if (m_staticCallback) m_staticCallback(shadowProgram.get(), m_pendingFrame.lightSpaceMatrix);
    endShadowPass();
}

void KRShadowManager::continueRebake(int budget)
{
    beginShadowPassInto(staticBackMap, m_pendingFrame.lightSpaceMatrix, false);
    skipFinishedCasters();
    while (budget > 0 && m_rebakeModelIndex < m_staticCasters.size()) {
        const KRWorldModel* model = m_staticCasters[m_rebakeModelIndex];
        renderShadowCaster(model, model->getTransforms()[m_rebakeInstanceIndex]);
        ++m_rebakeInstanceIndex;
        --budget;
        skipFinishedCasters();
    }
    endShadowPass();
}

void KRShadowManager::skipFinishedCasters()
{
    while (m_rebakeModelIndex < m_staticCasters.size()) {
        const KRWorldModel* model = m_staticCasters[m_rebakeModelIndex];
        if (shouldCastShadow(model, false) && m_rebakeInstanceIndex < model->getTransforms().size()) return;
        ++m_rebakeModelIndex;
        m_rebakeInstanceIndex = 0;
    }
}

void KRShadowManager::finishRebake()
{
    std::swap(staticMap, staticBackMap);
    applyLightFrame(m_pendingFrame);
    rebakeInProgress = false;
}

// ---- map hash ----

std::string KRShadowManager::generateMapHash(const std::vector<KRWorldModel*>& models) const
{
    std::ostringstream text;
    text << "algo=5-lightflags|" << lightDirection.x << "," << lightDirection.y << "," << lightDirection.z << "|";
    std::size_t modelCount = 0;
    std::size_t transformCount = 0;
    for (const KRWorldModel* model : models) {
        if (!shouldCastShadow(model, false)) continue;
        ++modelCount;
        text << model->getObjectInfo()->flags << "|";
        for (const Transform& t : model->getTransforms()) {
            ++transformCount;
            text << t.position.x << "," << t.position.y << "," << t.position.z << ";" << t.rotation.x << ","
                 << t.rotation.y << "," << t.rotation.z << ";" << t.scale.x << "," << t.scale.y << "," << t.scale.z
                 << "|";
        }
    }
    const std::string hashed = text.str();
    if (shadowDebug) {
        std::cout << "  Hash includes " << modelCount << " models with " << transformCount << " transforms\n"
                  << "  Hash string length: " << hashed.size() << "\n  Hash first 50 chars: " << hashed.substr(0, 50)
                  << "..." << std::endl;
    }
    return std::to_string(static_cast<std::uint64_t>(std::hash<std::string>{}(hashed)));
}

void KRShadowManager::setCacheKey(const std::string&, const std::vector<KRWorldModel*>& models)
{
    cacheKey = generateMapHash(models);
    if (shadowDebug) std::cout << "  Generated map hash: " << cacheKey << std::endl;
}

std::filesystem::path KRShadowManager::getShadowCacheDirectory()
{
    return KRPathUtilities::getUserCacheDirectory() / "shadows";
}
