#include "world/KRAIRenderBackendGLB.h"

#include "audio/core/KRAudioSource.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/libZQ2Sound.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRLogger.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRLightningLight.h"
#include "render/core/KRPBRMaterial.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "render/core/KRViewDistanceManager.h"
#include "render/core/KRViewerTorch.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFCharacterModel.h"
#include "world/KRGLTFModelLoader.h"
#include "world/core/KRGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

int KRAIRenderBackendGLB::s_liveInstances = 0;

namespace {

constexpr float kLongestCreatureStep = 0.1f; // a longer step is a hitch and counts as one 60 Hz frame
constexpr float kCreatureHitchStep = 0.016f;
constexpr int kCreatureTorchShadowUnit = 5;
constexpr float kCreatureMapSideWithoutMap = 512.0f; // tiles
constexpr float kCreatureTileLengthWithoutMap = 16.0f;

std::shared_ptr<KRAudioSource> makeAnimationSound(const std::string& path)
{
    if (path.empty()) {
        return nullptr;
    }
    return std::make_shared<KRAudioSource>(std::make_shared<libZQ2::Sound>(path), KRAudioSource::Normal, false);
}

void bindMorphTexture(KRRhiShaderProgram& program, const char* sampler, int unit, KRRhiTexture* texture)
{
    program.setInt(sampler, unit);
    program.bindTexture(sampler, texture);
}

} // namespace

KRAIRenderBackendGLB::KRAIRenderBackendGLB(std::shared_ptr<KRGLTFCharacterModel> model) : m_model(std::move(model))
{
    ++s_liveInstances;
}

KRAIRenderBackendGLB::~KRAIRenderBackendGLB() { --s_liveInstances; }

std::unique_ptr<KRAIRenderBackendGLB> KRAIRenderBackendGLB::forSpawn(const std::vector<ConfigGLBAnimation>& animations,
                                                                     std::shared_ptr<V2MapFile> map,
                                                                     std::shared_ptr<V2MapRscFile> rsc,
                                                                     const std::string& modelIdentifier)
{
    if (animations.empty() || !rsc || !rsc->getDevice()) {
        return nullptr;
    }
    KRRhiDevice& device = *rsc->getDevice();
    KRGLTFModelLoader loader(device);
    auto model = std::make_shared<KRGLTFCharacterModel>(device);
    for (const ConfigGLBAnimation& animation : animations) {
        auto loaded = loader.load(animation.file, 1.0f);
        if (!loaded) {
            krConsoleLine() << "[Spawner] Failed to load GLB animation '" << animation.name
                            << "' from: " << animation.file << "\n";
            continue;
        }
        if (!model->addAnimation(animation.name, loaded, animation.kps, makeAnimationSound(animation.sound))) {
            krConsoleLine() << "[Spawner] Failed to add GLB animation: " << animation.name << "\n";
        }
    }
    if (!model->getMesh()) {
        krConsoleLine() << "[Spawner] GLB character model is invalid (no animations loaded)\n";
        return nullptr;
    }
    krConsoleLine() << "[Spawner] Created GLB character model with " << model->getAnimationNames().size()
                    << " animations\n";
    auto backend = std::make_unique<KRAIRenderBackendGLB>(std::move(model));
    backend->m_map = std::move(map);
    backend->m_rsc = std::move(rsc);
    backend->m_modelIdentifier = modelIdentifier;
    return backend;
}

bool KRAIRenderBackendGLB::fetchShader()
{
    if (!m_shaderRaw) {
        m_shader = KRPBRMaterial::getPBRAnimatedShader();
        m_shaderRaw = m_shader.get();
    }
    return m_shaderRaw != nullptr;
}

void KRAIRenderBackendGLB::render(const KRRhiFixedFunction* fixedFunction)
{
    if (!fetchShader() || !m_model || !m_model->getMesh() || !m_model->getCurrentMorphTexture()) {
        return;
    }
    setFrameUniforms();
    setCrossFadeUniforms();
    KRRhiShaderProgram& program = *m_shaderRaw->program;
    program.setFloat("bodyBend", m_bodyBend);
    program.setFloat("pitchBend", m_pitchBend);
    program.setFloat("characterScale", m_characterScale);
    KRGLTFMesh& mesh = *m_model->getMesh();
    mesh.updateInstances({m_instanceMatrix});
    mesh.drawInstances(m_shaderRaw, fixedFunction);
}

void KRAIRenderBackendGLB::setFrameUniforms() const
{
    KRRhiShaderProgram& program = *m_shaderRaw->program;
    const KRGLTFMorphTexture& frames = *m_model->getCurrentMorphTexture();
    program.setBool("useAnimation", true);
    program.setFloat("animationFrameA", static_cast<float>(m_model->frameA));
    program.setFloat("animationFrameB", static_cast<float>(m_model->frameB));
    program.setFloat("animationBlend", m_model->blend);
    program.setInt("animationNumVertices", frames.getVertexCount());
    bindMorphTexture(program, "animationTexture", 6, frames.getPositionTexture());
    program.setBool("useAnimatedNormals", frames.getNormalTexture() != nullptr);
    if (frames.getNormalTexture()) {
        bindMorphTexture(program, "animationNormalTexture", 8, frames.getNormalTexture());
    }
}

void KRAIRenderBackendGLB::setCrossFadeUniforms() const
{
    KRRhiShaderProgram& program = *m_shaderRaw->program;
    const KRGLTFMorphTexture* previous = m_model->getPreviousMorphTexture();
    const bool fading = previous && m_model->crossFadeBlend > 0.0f;
    program.setBool("useCrossFade", fading);
    if (!fading) {
        return;
    }
    program.setFloat("crossFadeBlend", m_model->crossFadeBlend);
    program.setFloat("prevAnimationFrameA", static_cast<float>(m_model->prevFrameA));
    program.setFloat("prevAnimationFrameB", static_cast<float>(m_model->prevFrameB));
    program.setFloat("prevAnimationBlend", m_model->prevBlend);
    bindMorphTexture(program, "prevAnimationTexture", 7, previous->getPositionTexture());
    if (previous->getNormalTexture()) {
        bindMorphTexture(program, "prevAnimationNormalTexture", 9, previous->getNormalTexture());
    }
}

bool KRAIRenderBackendGLB::updateAnimation(const std::string& name, double time, double, bool loop, bool, bool)
{
    if (!m_model) {
        return false;
    }
    double previousTime = m_lastAnimationTime;
    if (name != m_currentAnimation) {
        m_model->setAnimation(name);
        m_currentAnimation = name;
        previousTime = time;
    }
    m_lastAnimationTime = time;
    float dt = static_cast<float>(time - previousTime);
    if (dt > kLongestCreatureStep) {
        dt = kCreatureHitchStep;
    }
    dt = std::max(dt, 0.0f);
    const int frameBefore = m_model->frameA;
    m_model->updateAnimation(dt, loop);
    return m_model->frameA != frameBefore;
}

int KRAIRenderBackendGLB::getAnimationFrameA() const { return m_model ? m_model->frameA : 0; }

int KRAIRenderBackendGLB::getAnimationFrameB() const { return m_model ? m_model->frameB : 0; }

float KRAIRenderBackendGLB::getAnimationBlend() const { return m_model ? m_model->blend : 0.0f; }

int KRAIRenderBackendGLB::getAnimationDurationMs(const std::string& name) const
{
    return m_model ? m_model->getAnimationDurationMs(name) : 0;
}

bool KRAIRenderBackendGLB::hasAnimation(const std::string& name) const
{
    return m_model && m_model->hasAnimation(name);
}

std::shared_ptr<KRAudioSource> KRAIRenderBackendGLB::getSoundForAnimation(const std::string& name) const
{
    return m_model ? m_model->getSoundForAnimation(name) : nullptr;
}

std::shared_ptr<KRAudioSource> KRAIRenderBackendGLB::createSoundForAnimation(const std::string& name)
{
    return getSoundForAnimation(name);
}

bool KRAIRenderBackendGLB::getAnimationAABB(const std::string& name, int frameA, int frameB, float blend,
                                            MeshAabb& out) const
{
    if (!m_model || !m_model->getMesh()) {
        return false;
    }
    const auto bounds = m_model->getFrameBounds(name);
    if (!bounds || bounds->empty()) {
        return false;
    }
    const int last = static_cast<int>(bounds->size()) - 1;
    const KRGLTFMorphTexture::Box& boxA = (*bounds)[std::min(frameA, last)];
    const KRGLTFMorphTexture::Box& boxB = (*bounds)[std::min(frameB, last)];
    const KRGLTFMesh& mesh = *m_model->getMesh();
    for (int axis = 0; axis < 3; ++axis) {
        out.min[axis] = mesh.getBoundsMin()[axis] + (boxA[axis] + (boxB[axis] - boxA[axis]) * blend);
        out.max[axis] = mesh.getBoundsMax()[axis] + (boxA[axis + 3] + (boxB[axis + 3] - boxA[axis + 3]) * blend);
    }
    return true;
}

void KRAIRenderBackendGLB::getStaticBounds(float& minX, float& minY, float& minZ, float& maxX, float& maxY,
                                           float& maxZ) const
{
    if (!m_model || !m_model->getMesh()) {
        return;
    }
    const KRGLTFMesh& mesh = *m_model->getMesh();
    minX = mesh.getBoundsMin().x;
    minY = mesh.getBoundsMin().y;
    minZ = mesh.getBoundsMin().z;
    maxX = mesh.getBoundsMax().x;
    maxY = mesh.getBoundsMax().y;
    maxZ = mesh.getBoundsMax().z;
}

void KRAIRenderBackendGLB::configureShaderUniforms(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc)
{
    m_map = std::move(map);
    m_rsc = std::move(rsc);
}

void KRAIRenderBackendGLB::configureFrameUniforms(const Camera& camera, const V2MapFile* map, const V2MapRscFile* rsc,
                                                  const glm::vec3& lightDirection)
{
    if (s_liveInstances <= 0) {
        return;
    }
    const std::shared_ptr<ShaderProgram> shader = KRPBRMaterial::getPBRAnimatedShader();
    if (!shader) {
        return;
    }
    KRRhiShaderProgram& program = *shader->program;
    setViewUniforms(program, camera);
    setAtmosphereUniforms(program, rsc);
    setLightUniforms(program);
    setTerrainUniforms(program, map, lightDirection);
}

void KRAIRenderBackendGLB::setViewUniforms(KRRhiShaderProgram& program, const Camera& camera)
{
    program.setMat4("model", glm::mat4(1.0f));
    program.setMat4("view", glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up));
    program.setMat4("projection", camera.projection);
    program.setVec3("cameraPos", camera.position);
    program.setFloat("time", static_cast<float>(krClockSeconds()));
    KRViewDistanceManager::instance().applyToShader(&program);
}

void KRAIRenderBackendGLB::setAtmosphereUniforms(KRRhiShaderProgram& program, const V2MapRscFile* rsc)
{
    if (rsc) {
        const glm::vec4 fade = rsc->getFadeColor();
        const glm::vec3 distance = glm::min(glm::vec3(fade) / 255.0f * 1.2f, glm::vec3(1.0f));
        program.setVec4("distanceColor", glm::vec4(distance, fade.w));
    }
    program.setFloat("visibilityMultiplier", KRGeometry::s_global_visibility_multiplier);
    program.setFloat("weatherVeil", KRPBRMaterial::s_globalWeatherVeil);
    program.setVec3("weatherVeilTint", KRPBRMaterial::s_globalWeatherVeilTint);
    program.setFloat("dawnFogIntensity", KRGeometry::s_global_dawn_fog_intensity);
    program.setInt("timeOfDay", KRGeometry::s_global_time_of_day);
    program.setFloat("todPosition", KRTimeOfDayBlend::g_position);
    program.setBool("todContinuous", KRTimeOfDayBlend::g_continuous);
    program.setVec3("sunWorldDir", KRAirlight::g_sunWorldDir);
    program.setVec3("sunColor", KRAirlight::g_sunColor);
    program.setBool("airlightEnabled", true);
}

void KRAIRenderBackendGLB::setLightUniforms(KRRhiShaderProgram& program)
{
    program.setFloat("lightningFlash", KRLightningLight::g_intensity);
    program.setVec3("lightningDir", KRLightningLight::g_worldDir);
    program.setVec3("lightningColor", KRLightningLight::g_color);
    program.setFloat("lightningReveal", 1.0f);
    program.setBool("lightGridOn", false);
    KRDynamicLights::writeSelection(program);
    KRViewerTorch::apply(program, kCreatureTorchShadowUnit);
}

void KRAIRenderBackendGLB::setTerrainUniforms(KRRhiShaderProgram& program, const V2MapFile* map,
                                              const glm::vec3& lightDirection)
{
    program.setFloat("terrainWidth", map ? static_cast<float>(map->getWidth()) : kCreatureMapSideWithoutMap);
    program.setFloat("terrainHeight", map ? static_cast<float>(map->getHeight()) : kCreatureMapSideWithoutMap);
    program.setFloat("tileWidth", map ? map->getTileLength() : kCreatureTileLengthWithoutMap);
    program.setVec3("lightDirection", lightDirection);
    program.setFloat("grassFadeStart", 0.0f);
    program.setFloat("grassFadeEnd", 0.0f);
    program.setFloat("ambientBoost", 0.0f);
    program.setFloat("windInfluence", 0.0f);
}
