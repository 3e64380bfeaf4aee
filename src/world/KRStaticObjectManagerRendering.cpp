// Drawing the static objects: the main draw with each model's settings, the area map, and the
// depth-only draws of the shadow maps with their per-path exclusions.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/Camera.h"
#include "platform/KRProfiler.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFModel.h"
#include "world/KRInteriorVisibility.h"
#include "world/KRLightGrid.h"
#include "world/KRStaticObjectManager.h"

namespace {

KRRhiFixedFunction mainDrawState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.cull = 0;
    return state;
}

float meanWindInfluence(const StaticObjectEntry& entry)
{
    if (entry.instances.empty()) return 0.0f;
    const float sum = std::accumulate(entry.instances.begin(), entry.instances.end(), 0.0f,
                                      [](float total, const StaticObjectInstance& i) { return total + i.windInfluence; });
    return sum / float(entry.instances.size());
}

KRLightGridView viewOf(const KRStaticObjectManager::GridOnDevice& grid)
{
    if (!grid.texture) return {};
    return {grid.grid.get(), grid.texture.get(), grid.roomsTexture.get()};
}

} // namespace

void KRStaticObjectManager::setCastsShadows(const std::string& path, StaticShadowCast cast)
{
    m_neverShadowPaths.erase(path);
    m_bakeOnlyShadowPaths.erase(path);
    if (cast == StaticShadowCast::Never) m_neverShadowPaths.insert(path);
    if (cast == StaticShadowCast::BakeOnly) m_bakeOnlyShadowPaths.insert(path);
}

void KRStaticObjectManager::setFogParameters(float start, float end, const glm::vec3& colour)
{
    m_fogStart = start;
    m_fogEnd = end;
    m_fogColor = colour;
}

void KRStaticObjectManager::setWindParameters(float time, float strength, float extra)
{
    m_windTime = time;
    m_windStrength = strength;
    m_windExtra = extra;
}

void KRStaticObjectManager::setTimeOfDay(int timeOfDay)
{
    m_timeOfDay = std::clamp(timeOfDay, 0, 2);
}

void KRStaticObjectManager::setInteriorVisibility(std::shared_ptr<KRInteriorVisibility> service)
{
    m_interiorVisibility = std::move(service);
    for (StaticObjectEntry& entry : m_entries)
        for (StaticObjectInstance& instance : entry.instances)
            if (instance.interiorCulled) cullInteriorOf(instance, *entry.model);
    m_interiorCullDirty = true;
}

void KRStaticObjectManager::cullInterior(const Camera& camera)
{
    if (!m_interiorVisibility) {
        if (!m_interiorCullDirty) return;
        for (StaticObjectEntry& entry : m_entries) entry.model->setDrawSubset(std::nullopt);
        m_interiorCullDirty = false;
        return;
    }
    const float halfAngle = std::atan(1.0f / std::max(camera.projection[0][0], 0.001f));
    const std::uint64_t key = m_interiorVisibility->update(camera.position, camera.forward, halfAngle);
    if (key == m_lastInteriorKey && !m_interiorCullDirty) return;
    recomputeDrawSubsets();
    m_lastInteriorKey = key;
    m_interiorCullDirty = false;
}

// A model draws every instance unless the service hides one of its interior pieces.
void KRStaticObjectManager::recomputeDrawSubsets()
{
    KRProfileScope scope("StaticObjects_InteriorCull");
    for (StaticObjectEntry& entry : m_entries) {
        std::vector<int> shown;
        for (std::size_t i = 0; i < entry.instances.size(); ++i) {
            const StaticObjectInstance& instance = entry.instances[i];
            if (!instance.interiorCulled || m_interiorVisibility->visible(instance.interiorKey))
                shown.push_back(int(i));
        }
        if (shown.size() < entry.instances.size()) {
            entry.model->setDrawSubset(shown);
        } else {
            entry.model->setDrawSubset(std::nullopt);
        }
    }
}

void KRStaticObjectManager::render(const Camera& camera)
{
    cullInterior(camera);
    syncGrid(lightGrid, "Light grid");
    syncGrid(lampGrid, "Lamp grid");
    const KRRhiFixedFunction state = mainDrawState();
    for (StaticObjectEntry& entry : m_entries) {
        KRGLTFModel& model = *entry.model;
        model.setDistanceColor({m_fogColor, 1.0f});
        model.setVisibilityMultiplier(m_visibilityMultiplier);
        model.dawnFogIntensity = dawnFogIntensity;
        model.interiorLight = entry.interiorCount != 0 ? interiorLight : 1.0f;
        model.lightGrid = viewOf(lightGrid);
        model.lampGrid = viewOf(lampGrid);
        model.setTimeOfDay(m_timeOfDay);
        model.setWindInfluence(meanWindInfluence(entry) * m_windStrength);
        model.render(camera, &state);
    }
}

void KRStaticObjectManager::renderForMap(const glm::mat4& view, const glm::mat4& projection,
                                         const glm::vec3& cameraPosition)
{
    m_interiorCullDirty = true;
    for (StaticObjectEntry& entry : m_entries) {
        KRGLTFModel& model = *entry.model;
        model.setDrawSubset(std::nullopt);
        model.setDistanceColor({m_fogColor, 1.0f});
        model.setVisibilityMultiplier(1.0f);
        model.setTimeOfDay(0);
        model.setWindInfluence(0.0f);
        model.renderForMap(view, projection, cameraPosition);
    }
}

void KRStaticObjectManager::renderToShadowMap(ShaderProgram* program, const glm::mat4& lightSpace,
                                              const KRRhiFixedFunction& state, StaticShadowPass pass)
{
    const bool framePass = pass == StaticShadowPass::Frame;
    const bool cameraInside = framePass && m_interiorVisibility && m_interiorVisibility->cameraInside();
    renderDepthPass(program, lightSpace, state, true, cameraInside, framePass);
}

bool KRStaticObjectManager::leftOutOfShadow(const StaticObjectEntry& entry, bool honourNever, bool cameraInside,
                                            bool framePass) const
{
    if (entry.instances.empty()) return false;
    const std::string& path = entry.instances.front().config.file;
    if (honourNever && m_neverShadowPaths.count(path)) return true;
    if (framePass && m_bakeOnlyShadowPaths.count(path)) return true;
    return cameraInside && entry.interiorCount != 0 && entry.interiorCount == entry.instances.size();
}

void KRStaticObjectManager::renderDepthPass(ShaderProgram* program, const glm::mat4& lightSpace,
                                            const KRRhiFixedFunction& state, bool honourNever, bool cameraInside,
                                            bool framePass)
{
    if (!program) return;
    program->program->setBool("enableAlphaTest", false);
    if (m_entries.empty()) return;
    program->program->setMat4("lightSpaceMatrix", lightSpace);
    for (StaticObjectEntry& entry : m_entries)
        if (!leftOutOfShadow(entry, honourNever, cameraInside, framePass)) entry.model->renderDepthOnly(program, &state);
}

void KRStaticObjectManager::renderToDepth(ShaderProgram* program, const glm::mat4& lightSpace,
                                          const KRRhiFixedFunction& state)
{
    renderDepthPass(program, lightSpace, state, false, false, false);
}
