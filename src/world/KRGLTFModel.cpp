#include "world/KRGLTFModel.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRLogger.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRLightningLight.h"
#include "render/core/KRPBRMaterial.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace {

constexpr float kMapSideWithoutMap = 512.0f;
constexpr float kTileLength = 16.0f;
constexpr int kLampGridUnit = 10;
constexpr int kLampGridRoomUnit = 11;
constexpr int kLightGridUnit = 12;

} // namespace

void KRGLTFModel::addMesh(std::shared_ptr<KRGLTFMesh> mesh)
{
    if (mesh) {
        m_meshes.push_back(std::move(mesh));
        computeCombinedAABB();
    }
}

void KRGLTFModel::computeCombinedAABB()
{
    m_boundsMin = m_boundsMax = glm::vec3(0.0f);
    for (std::size_t index = 0; index < m_meshes.size(); ++index) {
        const KRGLTFMesh& mesh = *m_meshes[index];
        m_boundsMin = index == 0 ? mesh.getBoundsMin() : glm::min(m_boundsMin, mesh.getBoundsMin());
        m_boundsMax = index == 0 ? mesh.getBoundsMax() : glm::max(m_boundsMax, mesh.getBoundsMax());
    }
}

void KRGLTFModel::normalizeVertices()
{
    if (m_meshes.empty()) {
        return;
    }
    computeCombinedAABB();
    const glm::vec3 size = m_boundsMax - m_boundsMin;
    const float extent = std::max({size.x, size.y, size.z});
    if (extent < 0.000001f) {
        return;
    }
    const glm::vec3 offset = -(m_boundsMin + m_boundsMax) * 0.5f;
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        mesh->transformVertices(offset, 1.0f / extent);
    }
    computeCombinedAABB();
    krConsoleLine() << "[KRGLTFModel] Normalized '" << m_name << "': centered at origin, max extent = 1.0 (was "
                    << extent << ")\n";
}

void KRGLTFModel::addInstance(const glm::mat4& matrix)
{
    m_instances.push_back(matrix);
    m_instancesDirty = true;
}

void KRGLTFModel::clearInstances()
{
    m_instances.clear();
    m_useSubset = false;
    m_instancesDirty = true;
}

void KRGLTFModel::updateInstances()
{
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        mesh->updateInstances(drawnInstances());
    }
    m_instancesDirty = false;
}

void KRGLTFModel::setDrawSubset(const std::optional<std::vector<int>>& positions)
{
    if (!positions) {
        m_instancesDirty = m_instancesDirty || m_useSubset;
        m_useSubset = false;
        return;
    }
    m_subsetInstances.clear();
    for (const int position : *positions) {
        if (position >= 0 && static_cast<std::size_t>(position) < m_instances.size()) {
            m_subsetInstances.push_back(m_instances[static_cast<std::size_t>(position)]);
        }
    }
    m_useSubset = true;
    m_instancesDirty = true;
}

std::shared_ptr<ShaderProgram> KRGLTFModel::getShader()
{
    return KRPBRMaterial::getPBRShader(KRGeometry::s_low_quality_shaders);
}

void KRGLTFModel::render(const Camera& camera, const KRRhiFixedFunction* fixedFunction)
{
    const std::shared_ptr<ShaderProgram> program = getShader();
    if (!program) {
        krConsoleLine() << "[KRGLTFModel] PBR shader not available\n";
        return;
    }
    renderWithShaderImpl(program.get(), camera, false, fixedFunction);
}

void KRGLTFModel::renderWithShader(ShaderProgram* program, const Camera& camera,
                                   const KRRhiFixedFunction* fixedFunction)
{
    renderWithShaderImpl(program, camera, false, fixedFunction);
}

void KRGLTFModel::renderWithShaderRaw(ShaderProgram* program, const Camera& camera,
                                      const KRRhiFixedFunction* fixedFunction)
{
    renderWithShaderImpl(program, camera, true, fixedFunction);
}

bool KRGLTFModel::hasAnimatedNodes() const
{
    return !m_nodeTree.nodes().empty() &&
           std::any_of(m_meshes.begin(), m_meshes.end(), [](const auto& mesh) { return mesh->getAnimatedNode() >= 0; });
}

const glm::mat4* KRGLTFModel::animatedMatrixOf(const KRGLTFMesh& mesh) const
{
    return m_nodeTree.worldMatrixOf(mesh.getAnimatedNode());
}

void KRGLTFModel::writeAnimatedInstances(KRGLTFMesh& mesh, const std::vector<glm::mat4>& drawn)
{
    const glm::mat4* node = animatedMatrixOf(mesh);
    m_scratch.assign(drawn.begin(), drawn.end());
    if (node != nullptr) {
        for (glm::mat4& matrix : m_scratch) {
            matrix *= *node;
        }
    }
    mesh.updateInstances(m_scratch);
}

bool KRGLTFModel::anyMeshInstancesReplaced() const
{
    return std::any_of(m_meshes.begin(), m_meshes.end(), [](const auto& mesh) { return mesh->instancesReplaced(); });
}

void KRGLTFModel::renderWithShaderImpl(ShaderProgram* program, const Camera& camera, bool raw,
                                       const KRRhiFixedFunction* fixedFunction)
{
    if (program == nullptr || m_meshes.empty() || m_instances.empty()) {
        return;
    }
    setupShaderUniforms(*program, camera);
    const bool animated = hasAnimatedNodes();
    if (!animated && (m_instancesDirty || anyMeshInstancesReplaced())) {
        updateInstances();
    }
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        if (animated) {
            writeAnimatedInstances(*mesh, drawnInstances());
        }
        if (raw) {
            mesh->drawInstancesRaw(program, fixedFunction);
        } else {
            mesh->drawInstances(program, fixedFunction);
        }
    }
}

void KRGLTFModel::renderDepthOnly(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction)
{
    if (program == nullptr || m_meshes.empty() || m_instances.empty()) {
        return;
    }
    const bool animated = hasAnimatedNodes();
    for (const glm::mat4& instance : m_instances) {
        for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
            const glm::mat4* node = animated ? animatedMatrixOf(*mesh) : nullptr;
            program->program->setMat4("model", node != nullptr ? instance * *node : instance);
            mesh->drawDepthOnly(program, fixedFunction);
        }
    }
}

// The map view rewrites every mesh's instances with all copies, so the model is dirty again for
// the next subset draw of the world.
void KRGLTFModel::renderForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPos)
{
    const std::shared_ptr<ShaderProgram> program = getShader();
    if (!program || m_meshes.empty() || m_instances.empty()) {
        return;
    }
    KRRhiShaderProgram& uniforms = *program->program;
    uniforms.setMat4("model", glm::mat4(1.0f));
    uniforms.setMat4("view", view);
    uniforms.setMat4("projection", projection);
    uniforms.setVec3("cameraPos", cameraPos);
    uniforms.setFloat("time", static_cast<float>(krClockSeconds()));
    KRViewDistanceManager::instance().applyMapModeToShader(&uniforms);
    uniforms.setVec4("distanceColor", m_distanceColor);
    uniforms.setFloat("visibilityMultiplier", 1.0f);
    uniforms.setFloat("interiorLight", 1.0f);
    uniforms.setInt("timeOfDay", 0);
    uniforms.setFloat("todPosition", 2.0f);
    uniforms.setBool("todContinuous", false);
    uniforms.setBool("airlightEnabled", false);
    uniforms.setFloat("lightningFlash", 0.0f);
    uniforms.setInt("lightGridOn", 0);
    uniforms.setInt("numDynamicLights", 0);
    uniforms.setBool("enableFlashlight", false);
    uniforms.setFloat("windInfluence", 0.0f);
    setTerrainUniforms(*program);
    uniforms.setVec3("lightDirection", glm::vec3(0.0f, -1.0f, 0.0f));
    uniforms.setBool("enableShadows", false);
    uniforms.setFloat("rainIntensity", 0.0f);
    const bool animated = hasAnimatedNodes();
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        if (animated) {
            writeAnimatedInstances(*mesh, m_instances);
        } else {
            mesh->updateInstances(m_instances);
        }
        mesh->drawInstances(program.get(), nullptr);
    }
    m_instancesDirty = true;
}

void KRGLTFModel::setupShaderUniforms(ShaderProgram& program, const Camera& camera)
{
    KRRhiShaderProgram& uniforms = *program.program;
    const float seconds = static_cast<float>(krClockSeconds());
    uniforms.setMat4("model", glm::mat4(1.0f));
    uniforms.setMat4("view", glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up));
    uniforms.setMat4("projection", camera.projection);
    uniforms.setVec3("cameraPos", camera.position);
    uniforms.setFloat("time", seconds);
    KRViewDistanceManager::instance().applyToShader(&uniforms);
    uniforms.setVec4("distanceColor", m_distanceColor);
    uniforms.setFloat("visibilityMultiplier", m_visibilityMultiplier);
    uniforms.setFloat("dawnFogIntensity", dawnFogIntensity);
    uniforms.setFloat("interiorLight", interiorLight);
    uniforms.setInt("timeOfDay", m_timeOfDay);
    uniforms.setFloat("todPosition", KRTimeOfDayBlend::g_position);
    uniforms.setBool("todContinuous", KRTimeOfDayBlend::g_continuous);
    uniforms.setVec3("sunWorldDir", KRAirlight::g_sunWorldDir);
    uniforms.setVec3("sunColor", KRAirlight::g_sunColor);
    uniforms.setBool("airlightEnabled", true);
    uniforms.setFloat("lightningFlash", KRLightningLight::g_intensity);
    uniforms.setVec3("lightningDir", KRLightningLight::g_worldDir);
    uniforms.setVec3("lightningColor", KRLightningLight::g_color);
    uniforms.setFloat("lightningReveal", 0.0f);
    uniforms.setInt("lightGridOn", 0);
    KRDynamicLights::writeSelection(uniforms);
    setLightGridUniforms(program, seconds);
    uniforms.setFloat("windInfluence", m_windInfluence);
    setTerrainUniforms(program);
    uniforms.setVec3("lightDirection", m_lightDirection);
    uniforms.setFloat("ambientBoost", m_ambientBoost);
    uniforms.setFloat("grassFadeStart", m_grassFadeStart);
    uniforms.setFloat("grassFadeEnd", m_grassFadeEnd);
    uniforms.setBool("enableShadows", false);
    uniforms.setFloat("rainIntensity", 0.0f);
    uniforms.setFloat("weatherVeil", KRPBRMaterial::s_globalWeatherVeil);
    uniforms.setVec3("weatherVeilTint", KRPBRMaterial::s_globalWeatherVeilTint);
}

void KRGLTFModel::setTerrainUniforms(ShaderProgram& program) const
{
    KRRhiShaderProgram& uniforms = *program.program;
    uniforms.setFloat("terrainWidth", m_map ? static_cast<float>(m_map->getWidth()) : kMapSideWithoutMap);
    uniforms.setFloat("terrainHeight", m_map ? static_cast<float>(m_map->getHeight()) : kMapSideWithoutMap);
    uniforms.setFloat("tileWidth", m_map ? m_map->getTileLength() : kTileLength);
}

// Every grid sampler gets a texture whenever any grid counts, so no sampler is left unbound.
void KRGLTFModel::setLightGridUniforms(ShaderProgram& program, float seconds) const
{
    const bool light = lightGrid.counts();
    const bool lamp = lampGrid.counts();
    const bool room = lampGrid.roomCounts();
    if (!light && !lamp) {
        return;
    }
    KRRhiShaderProgram& uniforms = *program.program;
    uniforms.setInt("lightGridOn", 1);
    uniforms.setInt("lightGrid", kLightGridUnit);
    uniforms.setInt("lampGrid", kLampGridUnit);
    uniforms.setInt("lampGridRoom", kLampGridRoomUnit);
    const KRLightGrid& lit = light ? *lightGrid.grid : *lampGrid.grid;
    uniforms.setFloat("lightGridBaseY", lit.baseHeight);
    uniforms.setVec3("lightGridColor", lit.colour);
    uniforms.setFloat("lightGridTime", seconds);
    uniforms.setInt("lightGridSize", light ? lightGrid.grid->size : 0);
    if (light) {
        uniforms.bindTexture("lightGrid", lightGrid.texture);
        uniforms.setVec2("lightGridOrigin", lightGrid.grid->origin);
        uniforms.setFloat("lightGridCell", lightGrid.grid->cell);
    } else {
        uniforms.bindTexture("lightGrid", lampGrid.texture);
    }
    uniforms.setInt("lampGridSize", room ? lampGrid.grid->size : 0);
    KRRhiTexture* fallback = light ? lightGrid.texture : lampGrid.texture;
    uniforms.bindTexture("lampGrid", room ? lampGrid.texture : fallback);
    uniforms.bindTexture("lampGridRoom", room ? lampGrid.roomTexture : fallback);
    if (room) {
        uniforms.setVec2("lampGridOrigin", lampGrid.grid->origin);
        uniforms.setFloat("lampGridCell", lampGrid.grid->cell);
    }
}

void KRGLTFModel::setMapContext(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
{
    m_map = std::move(map);
    m_resources = std::move(resources);
}

void KRGLTFModel::setGrassFadeRange(float start, float end)
{
    m_grassFadeStart = start;
    m_grassFadeEnd = end;
}

void KRGLTFModel::setTimeOfDay(int timeOfDay) { m_timeOfDay = std::clamp(timeOfDay, 0, 2); }

void KRGLTFModel::setAllMeshesDoubleSided(bool doubleSided)
{
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        if (mesh->getMaterial()) {
            mesh->getMaterial()->setDoubleSided(doubleSided);
        }
    }
}

void KRGLTFModel::setAllMeshesAlphaMode(int mode)
{
    for (const std::shared_ptr<KRGLTFMesh>& mesh : m_meshes) {
        if (mesh->getMaterial()) {
            mesh->getMaterial()->setAlphaMode(static_cast<KRPBRMaterial::AlphaMode>(std::clamp(mode, 0, 2)));
        }
    }
}
