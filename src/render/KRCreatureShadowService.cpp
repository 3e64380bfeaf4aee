#include "render/KRCreatureShadowService.h"

#include "legacy/KRTexture.h"
#include "legacy/KRAnimationTexture.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

glm::mat4 casterModelMatrix(const Transform& transform, float scale)
{
    const glm::mat4 placed = Transform::BuildModelMatrixYXZ(transform.position, transform.rotation, transform.scale);
    return glm::scale(placed, glm::vec3(scale / 16.0f));
}

// Both passes draw depth only: less-than with writes, no blending, no culling.
KRRhiFixedFunction casterState()
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = true;
    state.depth.compare = KRRhiCompare::Less;
    state.blend = false;
    state.writeMask = 15;
    state.cull = 0;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.lineWidth = 1.0f;
    return state;
}

// Cut-outs in a skin with see-through texels are tested against its alpha.
void writeAlphaTest(KRGeometry& geometry, KRRhiShaderProgram& program)
{
    KRTexture* skin = geometry.getTexture().get();
    const bool cutOut = skin && skin->albedo() && skin->opaqueShare() < 0.999f;
    program.setBool("enableAlphaTest", cutOut);
    if (cutOut) {
        program.setInt("alphaTexture", 0);
        program.bindTexture("alphaTexture", skin->albedo());
    }
}

// Up is +y, except for a light (nearly) straight down or up, where +y would leave the view without
// a side axis; +z stands in there.
glm::mat4 lookAlong(const glm::vec3& eye, const glm::vec3& target)
{
    const glm::vec3 forward = glm::normalize(target - eye);
    const bool vertical = glm::length(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f))) < 1e-4f;
    return glm::lookAtRH(eye, target, vertical ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

KRCreatureShadowService::~KRCreatureShadowService() = default;

void KRCreatureShadowService::initialize(KRRhiDevice& device, int size)
{
    if (m_initialized) {
        return;
    }
    m_device = &device;
    m_mapSize = size;
    krConsoleLine() << "[KRCreatureShadowService] Initializing with " << size << "x" << size << " shadow map\n";
    setupTarget();
    m_casters.reserve(static_cast<std::size_t>(maxCasters));
    m_initialized = true;
    krConsoleLine() << "[KRCreatureShadowService] Initialized successfully\n";
}

void KRCreatureShadowService::setupTarget()
{
    m_shadowTarget.reset();
    m_shadowTexture.reset();
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::Depth24;
    desc.width = desc.height = m_mapSize;
    desc.usage = KRRhiUsageSampled | KRRhiUsageDepth;
    desc.sampler.wrapS = desc.sampler.wrapT = 3;
    desc.sampler.borderColor = 2;
    m_shadowTexture = m_device->createTexture(desc, "Creature shadow map");
    m_shadowTexture->upload(0, 0, nullptr, 0);
    KRRhiRenderTargetDesc target;
    target.depth = {m_shadowTexture.get(), 0, 0};
    m_shadowTarget = m_device->createRenderTarget(target, "Creature shadow map");
}

void KRCreatureShadowService::shutdown()
{
    m_shadowTarget.reset();
    m_shadowTexture.reset();
    m_casters.clear();
    m_initialized = false;
}

void KRCreatureShadowService::setDirectionalLight(const glm::vec3& direction)
{
    m_lightDirection = glm::normalize(direction);
}

void KRCreatureShadowService::setShadowRegion(const glm::vec3& center, float radius)
{
    m_regionCenter = center;
    m_regionRadius = radius;
}

void KRCreatureShadowService::setWindState(const glm::vec2& direction, float strength, float time)
{
    m_windDirection = direction;
    m_windStrength = strength;
    m_windTime = time;
}

void KRCreatureShadowService::setGroundTremor(float tremor)
{
    m_groundTremor = std::max(tremor, 0.0f);
}

void KRCreatureShadowService::clearCasters()
{
    m_casters.clear();
    m_inWaterBoxes.clear();
    m_foliageCasters.clear();
    m_renderedThisFrame = false;
    m_maxCullRadius = 0.0f;
}

void KRCreatureShadowService::addCaster(KRGeometry* geometry, const Transform& transform, float scale, bool inWater,
                                        bool inDepthPrepass)
{
    if (!geometry || static_cast<int>(m_casters.size()) >= maxCasters) {
        return;
    }
    m_casters.push_back({geometry, transform, scale, inDepthPrepass});
    if (!inWater || static_cast<int>(m_inWaterBoxes.size()) >= kMaxInWaterCasters) {
        return;
    }
    const glm::mat4 model = casterModelMatrix(transform, scale);
    const auto [low, high] = geometry->GetAabbBounds();
    InWaterBox box{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                              (corner & 4) ? high.z : low.z);
        const glm::vec3 world = glm::vec3(model * glm::vec4(local, 1.0f));
        box.min = glm::min(box.min, world);
        box.max = glm::max(box.max, world);
    }
    box.min -= glm::vec3(1.0f);
    box.max += glm::vec3(1.0f);
    m_inWaterBoxes.push_back(box);
}

void KRCreatureShadowService::addFoliageCaster(KRGeometry* geometry, int instanceCount, float windInfluence,
                                               float pushBase, float pushSpan)
{
    if (geometry && instanceCount > 0) {
        m_foliageCasters.push_back({geometry, instanceCount, windInfluence, pushBase, pushSpan});
    }
}

float KRCreatureShadowService::getCasterCullRadius(float height)
{
    const glm::vec3& l = m_lightDirection;
    const float shadowThrow = std::min(std::sqrt(l.x * l.x + l.z * l.z) / std::max(std::fabs(l.y), 0.05f), 4.0f);
    const float radius = m_regionRadius + shadowThrow * height;
    m_maxCullRadius = std::max(m_maxCullRadius, radius);
    return radius;
}

void KRCreatureShadowService::calculateLightSpaceMatrix()
{
    const float halfWidth = m_regionRadius;
    const float reach = std::max(halfWidth, m_maxCullRadius);
    const float distance = reach + 200.0f;
    const float farPlane = 2.0f * reach + 400.0f;
    const float nearPlane = 0.1f;
    m_depthRange = farPlane - nearPlane;

    // Snap the region centre to whole texels of a view anchored at the origin, so that moving
    // less than a texel leaves the projection unchanged.
    const glm::mat4 anchored = lookAlong(-m_lightDirection * distance, glm::vec3(0.0f));
    const float texel = 2.0f * halfWidth / static_cast<float>(m_mapSize);
    glm::vec4 local = anchored * glm::vec4(m_regionCenter, 1.0f);
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    const glm::vec3 center = glm::vec3(glm::inverse(anchored) * local);

    const glm::mat4 view = lookAlong(center - m_lightDirection * distance, center);
    const glm::mat4 projection = glm::orthoRH_NO(-halfWidth, halfWidth, -halfWidth, halfWidth, nearPlane, farPlane);
    m_lightSpaceMatrix = projection * view;
}

void KRCreatureShadowService::renderShadowMap()
{
    if (!m_initialized || !enabled) {
        return;
    }
    const bool bodies = !m_casters.empty() && casterProgram;
    const bool foliage = !m_foliageCasters.empty() && foliageProgram;
    m_renderedThisFrame = bodies || foliage;
    if (!m_renderedThisFrame) {
        return;
    }
    calculateLightSpaceMatrix();
    KRRhiCommandList& cmd = m_device->cmd();
    const KRRhiBoundTarget bound = cmd.boundTarget();
    KRRhiPassDesc pass;
    pass.target = m_shadowTarget.get();
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Creature shadows";
    cmd.beginPass(pass);
    if (bodies) {
        for (const CasterEntry& entry : m_casters) {
            renderCaster(entry, m_lightSpaceMatrix, *casterProgram);
        }
    }
    if (foliage) {
        renderFoliageCasters();
    }
    cmd.endPass();
    cmd.rebindTarget(bound);
}

void KRCreatureShadowService::renderCaster(const CasterEntry& entry, const glm::mat4& matrix, ShaderProgram& program)
{
    KRGeometry& geometry = *entry.geometry;
    std::vector<glm::mat4> saved = geometry.instanceMatrices;
    geometry.UpdateInstances({casterModelMatrix(entry.transform, entry.scale)});

    KRRhiShaderProgram& native = *program.program;
    native.setMat4("lightSpaceMatrix", matrix);
    native.setBool("useAnimation", geometry.animationTexture != nullptr);
    if (geometry.animationTexture) {
        geometry.animationTexture->bind(native, "animationTexture", 6);
        native.setFloat("animationFrameA", std::floor(geometry.animationFrameA));
        native.setFloat("animationFrameB", std::floor(geometry.animationFrameB));
        native.setFloat("animationBlend", geometry.animationBlend);
    }
    writeAlphaTest(geometry, native);
    const KRRhiFixedFunction state = casterState();
    geometry.DrawRaw(program, 1, &state);
    if (!saved.empty()) {
        geometry.UpdateInstances(std::move(saved));
    }
}

void KRCreatureShadowService::renderFoliageCasters()
{
    KRRhiShaderProgram& native = *foliageProgram->program;
    native.setMat4("lightSpaceMatrix", m_lightSpaceMatrix);
    KRGeometry::loadWindConfig();
    const bool wind = KRGeometry::s_wind_enabled;
    native.setFloat("windStrength", wind ? m_windStrength : 0.0f);
    native.setVec2("windDirection", m_windDirection);
    native.setFloat("time", m_windTime);
    native.setFloat("tremorStrength", wind ? m_groundTremor * KRGeometry::s_wind_tremor_scale : 0.0f);
    native.setFloat("windSpeed", KRGeometry::s_wind_speed);
    native.setFloat("gustSpeedScale", KRGeometry::s_wind_gust_speed_scale);
    native.setFloat("gustAmpScale", KRGeometry::s_wind_gust_amp_scale);
    native.setVec3("swayViewOrigin", m_regionCenter);
    if (swayFieldUniforms) {
        swayFieldUniforms(native);
    }
    native.setFloat("swayMin", std::min(KRWorldModel::s_swayShadowCutoff, 0.15f));
    native.setFloat("swayMax", 2.0f);
    const KRRhiFixedFunction state = casterState();
    for (const FoliageCasterEntry& entry : m_foliageCasters) {
        native.setFloat("windInfluence", entry.windInfluence);
        native.setFloat("uPushable", entry.geometry->pushable ? 1.0f : 0.0f);
        entry.geometry->uploadBoneSway(*foliageProgram);
        native.setFloat("uPushModelBase", entry.pushBase);
        native.setFloat("uPushModelSpan", entry.pushSpan);
        writeAlphaTest(*entry.geometry, native);
        entry.geometry->DrawRaw(*foliageProgram, entry.instanceCount, &state);
    }
}

void KRCreatureShadowService::renderCastersDepth(const glm::mat4& matrix, ShaderProgram& program)
{
    if (!m_initialized || !enabled) {
        return;
    }
    for (const CasterEntry& entry : m_casters) {
        if (entry.inDepthPrepass) {
            renderCaster(entry, matrix, program);
        }
    }
}

void KRCreatureShadowService::bindToShader(ShaderProgram* program, int textureUnit) const
{
    if (!program) {
        return;
    }
    KRRhiShaderProgram& native = *program->program;
    const bool active = m_initialized && enabled && m_renderedThisFrame;
    native.setBool("enableCreatureShadows", active);
    native.setVec3("rayLiveFoliageCenter", m_regionCenter);
    native.setFloat("rayLiveFoliageRadius", active && !m_foliageCasters.empty() ? m_regionRadius : 0.0f);
    if (active) {
        native.setInt("creatureShadowMap", textureUnit);
        native.bindTexture("creatureShadowMap", m_shadowTexture.get());
        native.setMat4("creatureLightSpaceMatrix", m_lightSpaceMatrix);
        native.setFloat("creatureShadowDepthRange", m_depthRange);
    }
}

void KRCreatureShadowService::bindWaterSurfaceExemptions(ShaderProgram* program) const
{
    if (!program) {
        return;
    }
    KRRhiShaderProgram& native = *program->program;
    const bool active = m_initialized && enabled && m_renderedThisFrame;
    const int count = active ? static_cast<int>(m_inWaterBoxes.size()) : 0;
    native.setInt("creatureInWaterCount", count);
    if (count == 0) {
        return;
    }
    native.setMat4("creatureLightSpaceInverse", glm::inverse(m_lightSpaceMatrix));
    for (int i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        native.setVec3(std::string("creatureInWaterMin[").append(index).append("]"), m_inWaterBoxes[static_cast<std::size_t>(i)].min);
        native.setVec3(std::string("creatureInWaterMax[").append(index).append("]"), m_inWaterBoxes[static_cast<std::size_t>(i)].max);
    }
}
