#include "render/KRWaterReflectionPhase.h"
#include "render/KRPhaseServices.h"

#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2Sky.h"
#include "platform/Camera.h"
#include "platform/KRProfiler.h"
#include "render/KRGpuTimeline.h"
#include "render/KRProceduralSky.h"
#include "render/KRWaterReflection.h"
#include "render/core/Frustum.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"
#include "world/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr float kNoLevel = -1e30f;
constexpr float kLevelJump = 0.5f;
constexpr int kMinWidth = 256;
constexpr int kMinHeight = 144;
constexpr double kNoAnimationStep = -1.0;

// The ground drawn into the capture: depth tested, back faces culled, the two reflection clip planes.
KRRhiFixedFunction mirroredGroundState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.clipDistances = 2;
    return state;
}

} // namespace

KRWaterReflectionPhase::KRWaterReflectionPhase(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRWaterReflectionPhase::targetSize(int detail, int screenWidth, int screenHeight, bool underside, int& width,
                                        int& height)
{
    int divisor = detail == 2 ? 2 : detail == 1 ? 4 : 6;
    if (underside) divisor >>= 1;
    width = std::max(screenWidth / divisor, kMinWidth);
    height = std::max(screenHeight / divisor, kMinHeight);
}

float KRWaterReflectionPhase::lodBiasFor(int captureHeight, int screenHeight)
{
    const float ratio = static_cast<float>(captureHeight) / 1.5f / static_cast<float>(std::max(screenHeight, 1));
    return std::max(0.0f, std::log2(ratio / 0.1953125f));
}

int KRWaterReflectionPhase::configuredInterval() const
{
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    return configuration != nullptr ? std::clamp(configuration->video.waterReflectionInterval, 1, 4) : 1;
}

int KRWaterReflectionPhase::configuredDetail() const
{
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    return configuration != nullptr ? configuration->video.waterReflectionDetail : 2;
}

KRWaterReflectionPhase::Result KRWaterReflectionPhase::run(const Frame& frame)
{
    Result result;
    TerrainRenderer* terrain = KRResolveService(m_dependencies.terrain);
    KRWaterReflection* reflection = m_dependencies.reflection;
    bool drawnOrReused = false;
    if (capturePossible(frame, terrain)) {
        const Decision decision = decide(*frame.camera, *terrain);
        if (decision.capture) {
            startCapture(decision.belowSurface);
            m_fade = std::min(m_fade + 2.0f * static_cast<float>(frame.frameSeconds), 1.0f);
            ++m_ranFrames;
            drawnOrReused = true;
            if (reuseLastCapture()) {
                result = {true, m_cachedViewProjection};
            } else {
                result = capture(*frame.camera, *terrain, *KRResolveService(m_dependencies.map), decision);
            }
        } else {
            fadeOut(frame.frameSeconds);
            ++m_skippedFrames;
        }
    } else {
        fadeOut(frame.frameSeconds);
    }
    if (!drawnOrReused && m_fade > 0.0f && reflection != nullptr) result = {true, m_cachedViewProjection};
    if (terrain != nullptr && reflection != nullptr) {
        terrain->reflectionBlend = m_fade;
        terrain->reflectionIsUnderside = m_lastUnderside;
        const int screenHeight = m_dependencies.screenHeight ? *m_dependencies.screenHeight : reflection->height;
        terrain->reflectionLodBias = lodBiasFor(reflection->height, screenHeight);
    }
    return result;
}

bool KRWaterReflectionPhase::capturePossible(const Frame& frame, TerrainRenderer* terrain)
{
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    const bool enabled = configuration == nullptr || configuration->video.waterReflections;
    return enabled && frame.captureAllowed && m_dependencies.reflection != nullptr && terrain != nullptr &&
           KRResolveService(m_dependencies.map) != nullptr && KRResolveService(m_dependencies.resources) != nullptr &&
           frame.camera != nullptr && targetsUsable();
}

bool KRWaterReflectionPhase::targetsUsable()
{
    KRWaterReflection& reflection = *m_dependencies.reflection;
    if (reflection.ready()) return true;
    if (m_retryCountdown > 0) {
        --m_retryCountdown;
        return false;
    }
    m_retryCountdown = kTargetRetryFrames;
    return reflection.setupTargets();
}

KRWaterReflectionPhase::Decision KRWaterReflectionPhase::decide(const Camera& camera, TerrainRenderer& terrain)
{
    Decision decision;
    decision.level = terrain.resolveReflectionWaterLevel(camera.position, camera.forward, m_hasLevel ? m_lastLevel : kNoLevel);
    const float highest = terrain.getHighestWaterLevelAt(camera.position.x, camera.position.z);
    decision.belowSurface = highest > kNoLevel && camera.position.y < highest - 0.25f;
    const bool stable = levelStable(decision.level);
    const bool visible = waterVisible(camera, terrain);
    if (camera.position.y > decision.level + 1.0f) {
        decision.capture = stable && visible && !terrain.tracesReflections();
    } else {
        decision.capture = stable && visible && decision.belowSurface;
    }
    return decision;
}

bool KRWaterReflectionPhase::levelStable(float level)
{
    if (!m_hasLevel) {
        m_lastLevel = level;
        m_hasLevel = true;
        return true;
    }
    if (std::abs(level - m_lastLevel) <= kLevelJump) return true;
    if (m_fade > 0.0f) return false; // the old reflection fades out before the mirror moves
    m_lastLevel = level;
    return true;
}

bool KRWaterReflectionPhase::waterVisible(const Camera& camera, TerrainRenderer& terrain)
{
    if (terrain.isAnyWaterVisible(Frustum::fromMatrix(camera.viewProjection))) {
        m_waterVisibleHold = kVisibleHoldFrames;
        return true;
    }
    if (m_waterVisibleHold > 0) --m_waterVisibleHold;
    return m_waterVisibleHold > 0;
}

void KRWaterReflectionPhase::startCapture(bool belowSurface)
{
    if (m_lastUnderside == belowSurface) return;
    m_lastUnderside = belowSurface;
    m_fade = 0.0f;
    int width = 0;
    int height = 0;
    const int screenWidth = m_dependencies.screenWidth ? *m_dependencies.screenWidth : 0;
    const int screenHeight = m_dependencies.screenHeight ? *m_dependencies.screenHeight : 0;
    targetSize(configuredDetail(), screenWidth, screenHeight, belowSurface, width, height);
    m_dependencies.reflection->resize(width, height);
    m_reuseAge = -1;
}

void KRWaterReflectionPhase::fadeOut(double frameSeconds)
{
    m_reuseAge = -1;
    m_fade = std::max(m_fade - 2.0f * static_cast<float>(frameSeconds), 0.0f);
}

bool KRWaterReflectionPhase::reuseLastCapture()
{
    const int interval = configuredInterval();
    const KRWaterReflection& reflection = *m_dependencies.reflection;
    if (interval < 2 || m_reuseAge < 0 || m_reuseAge + 1 >= std::min(interval, 4) ||
        reflection.width != m_lastWidth || reflection.height != m_lastHeight) {
        return false;
    }
    ++m_reuseAge;
    ++m_reusedFrames;
    return true;
}

KRWaterReflectionPhase::Result KRWaterReflectionPhase::capture(const Camera& camera, TerrainRenderer& terrain,
                                                               const V2MapFile& map, const Decision& decision)
{
    KRProfileScope scope("Water_Reflection_Pass");
    KRGpuTimeline::mark("WaterReflection");
    KRWaterReflection& reflection = *m_dependencies.reflection;
    if (!reflection.ready()) return {};
    reflection.waterLevel = decision.level;
    reflection.underside = decision.belowSurface;
    reflection.floorDepth = map.getTileLength();
    reflection.clearColour = decision.belowSurface ? terrain.getPrimaryWaterFogColor() : glm::vec3(0.0f);
    const Camera mirrored = reflection.makeReflectedCamera(camera);
    reflection.beginReflectionPass();
    terrain.reflectionClipPlane = reflection.clipPlane();
    terrain.reflectionClipFloor = reflection.clipFloor();
    drawMirroredScene(mirrored, terrain, decision.belowSurface);
    drawMirroredBodies(camera, mirrored, map.getTileLength());
    reflection.endReflectionPass();
    restoreCreatures(camera);
    terrain.reflectionClipPlane = glm::vec4(0.0f);
    terrain.reflectionClipFloor = glm::vec4(0.0f);
    m_cachedViewProjection = reflection.getReflectionVP(camera);
    m_reuseAge = 0;
    m_lastWidth = reflection.width;
    m_lastHeight = reflection.height;
    return {true, m_cachedViewProjection};
}

void KRWaterReflectionPhase::drawMirroredScene(const Camera& mirrored, TerrainRenderer& terrain, bool belowSurface)
{
    if (m_dependencies.terrainTransform != nullptr) {
        KRProfileScope scope("Refl_TerrainUpdate");
        terrain.Update(*m_dependencies.terrainTransform, mirrored, true);
    }
    {
        KRProfileScope scope("Refl_TerrainRender");
        const KRRhiFixedFunction ground = mirroredGroundState();
        terrain.RenderChunked(mirrored, &ground);
    }
    const KRGameConfiguration* configuration = m_dependencies.configuration;
    if (configuration == nullptr || configuration->video.reflectWorldObjects) {
        KRProfileScope scope("Refl_Objects");
        const KRRhiFixedFunction objects = TerrainRenderer::objectState(false, true);
        terrain.RenderObjectsBillboard(mirrored, 0.0f, &objects);
    }
    if (belowSurface) return;
    if (KRProceduralSky* sky = KRResolveService(m_dependencies.proceduralSky)) {
        sky->Render(mirrored);
    } else if (V2Sky* legacySky = KRResolveService(m_dependencies.classicSky)) {
        legacySky->Render(mirrored, 1);
    }
}

void KRWaterReflectionPhase::drawMirroredBodies(const Camera& camera, const Camera& mirrored, float tileLength)
{
    KRProfileScope scope("Refl_AI");
    KRRhiFixedFunction state = KRCharacterRenderPass::creatureState();
    state.blend = false;
    state.clipDistances = 1;
    const Frustum frustum = Frustum::fromMatrix(mirrored.viewProjection);
    if (m_dependencies.creatures) {
        for (Body* creature : m_dependencies.creatures()) {
            if (creature == nullptr || !mirrorsCreature(*creature, camera, frustum, tileLength)) continue;
            if (creature->geometry() == nullptr) continue;
            drawMirrored(*creature, mirrored, state);
            m_drawnCreatures.push_back(creature);
        }
    }
    for (Body* body : mirroredRemoteBodies()) {
        if (body->geometry() != nullptr) drawMirrored(*body, mirrored, state);
    }
    for (ShaderProgram* program : m_clippedPrograms) m_dependencies.reflection->clearClipPlanes(*program->program);
    m_clippedPrograms.clear();
}

// Near enough, reaching above the mirror (under water: above its floor, and not wholly above the
// surface) and inside the mirrored view.
bool KRWaterReflectionPhase::mirrorsCreature(Body& creature, const Camera& camera, const Frustum& frustum,
                                             float tileLength) const
{
    const glm::vec3 position = creature.position();
    const glm::vec2 offset(position.x - camera.position.x, position.z - camera.position.z);
    if (glm::length(offset / tileLength) > kCreatureReachTiles) return false;
    glm::vec3 minimum;
    glm::vec3 maximum;
    creature.worldBox(minimum, maximum);
    const KRWaterReflection& reflection = *m_dependencies.reflection;
    float cut = reflection.waterLevel;
    if (reflection.underside) {
        if (minimum.y > reflection.waterLevel) return false;
        cut = reflection.waterLevel - reflection.floorDepth;
    }
    return cut <= maximum.y && frustum.containsAABB(minimum, maximum);
}

std::vector<KRWaterReflectionPhase::Body*> KRWaterReflectionPhase::mirroredRemoteBodies() const
{
    std::vector<Body*> bodies;
    const std::optional<NetworkBodies> network = m_dependencies.network ? m_dependencies.network() : std::nullopt;
    if (!network || (network->state != 2 && network->state != 3)) return bodies;
    for (const NetworkBodies::RemotePlayer& player : network->players) {
        if (player.body != nullptr && !player.hasDeathBody) bodies.push_back(player.body);
    }
    for (Body* body : network->deathBodies) {
        if (body != nullptr) bodies.push_back(body);
    }
    if (network->host) return bodies;
    for (const NetworkBodies::Replicated& creature : network->creatures) {
        if (creature.body != nullptr && creature.kind != NetworkBodies::kUnmirroredKind) bodies.push_back(creature.body);
    }
    return bodies;
}

// Bodies are prepared without an animation step (time -1): the pose of the frame stays.
void KRWaterReflectionPhase::drawMirrored(Body& body, const Camera& mirrored, const KRRhiFixedFunction& state)
{
    ShaderProgram* program = body.geometry()->shader.get();
    if (program != nullptr && std::find(m_clippedPrograms.begin(), m_clippedPrograms.end(), program) == m_clippedPrograms.end()) {
        m_dependencies.reflection->applyClipPlanes(*program->program);
        m_clippedPrograms.push_back(program);
    }
    if (m_dependencies.terrainTransform != nullptr) body.prepareForRender(*m_dependencies.terrainTransform, mirrored, kNoAnimationStep);
    body.render(&state);
}

void KRWaterReflectionPhase::restoreCreatures(const Camera& camera)
{
    KRProfileScope scope("Refl_AIRestore");
    if (m_dependencies.terrainTransform != nullptr) {
        for (Body* creature : m_drawnCreatures) creature->prepareForRender(*m_dependencies.terrainTransform, camera, kNoAnimationStep);
    }
    m_drawnCreatures.clear();
}

void KRWaterReflectionPhase::report()
{
    const std::uint64_t total = m_ranFrames + m_skippedFrames;
    if (total > 0) {
        std::cout << "[WaterReflection] ran " << m_ranFrames << " (" << m_reusedFrames << " reusing the last capture)"
                  << " / skipped " << m_skippedFrames << " frames ("
                  << static_cast<double>(m_skippedFrames) * 100.0 / static_cast<double>(total) << "% skipped)"
                  << std::endl;
    }
    m_ranFrames = 0;
    m_skippedFrames = 0;
    m_reusedFrames = 0;
}
