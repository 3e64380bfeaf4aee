#include "world/KRInstancedWater.h"

#include "legacy/assets/V2MapFile.h"
#include "render/core/Frustum.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <limits>

namespace {

// The unit quad's corner per vertex; per instance the packed tile and the packed corner offsets.
KRRhiVertexLayout waterQuadLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 2;
    layout.buffers[0] = {8, KRRhiPerVertex};
    layout.buffers[1] = {8, KRRhiPerInstance};
    layout.attributeCount = 3;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float2};
    layout.attributes[1] = {1, 1, 0, KRRhiVertexFormat::UInt};
    layout.attributes[2] = {2, 1, 4, KRRhiVertexFormat::UInt};
    return layout;
}

// What the water programs read of the body being drawn.
void sendEntityUniforms(KRRhiShaderProgram& program, const KRInstancedWater::WaterEntity& body, int index)
{
    program.setFloat("waterLevel", body.level);
    program.setInt("waterTextureLayer", body.textureIndex);
    program.setVec3("waterFogColor", body.fogColor);
    program.setFloat("minSurfaceOpacity", body.minSurfaceOpacity);
    program.setFloat("waterSeeThrough", std::clamp(body.transparency, 0.0f, 1.0f));
    program.setInt("entityIndex", index);
}

} // namespace

void KRInstancedWater::drawInstances(KRRhiShaderProgram& program, const KRRhiFixedFunction& state,
                                     KRRhiBuffer& instances, std::uint32_t count)
{
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = waterQuadLayout();
    desc.fixedFunction = state;
    KRRhiCommandList& commands = m_device.cmd();
    commands.setPipeline(m_device.pipeline(desc));
    commands.setVertexBuffer(0, *m_quadVertices);
    commands.setVertexBuffer(1, instances);
    commands.setIndexBuffer(*m_quadIndices, KRRhiIndexFormat::UInt32);
    commands.drawIndexed(6, static_cast<int>(count), 0, 0);
}

void KRInstancedWater::render(KRRhiShaderProgram& program, const KRRhiFixedFunction& state)
{
    if (!m_quadVertices || !m_quadIndices) return;
    for (std::size_t index = 0; index < m_entities.size(); ++index) {
        WaterEntity& body = m_entities[index];
        if (body.instanceBuffer && body.instanceCount > 0) {
            sendEntityUniforms(program, body, static_cast<int>(index));
            drawInstances(program, state, *body.instanceBuffer, static_cast<std::uint32_t>(body.instanceCount));
        }
    }
}

void KRInstancedWater::renderCulled(KRRhiShaderProgram& program, const Frustum& frustum,
                                    const KRRhiFixedFunction& state)
{
    if (!m_quadVertices || !m_quadIndices) return;
    for (std::size_t index = 0; index < m_entities.size(); ++index) {
        WaterEntity& body = m_entities[index];
        bool sent = false;
        for (InstanceBlock& block : body.blocks) {
            if (block.count > 0 && frustum.containsAABB(block.boundsMin, block.boundsMax)) {
                if (!sent) sendEntityUniforms(program, body, static_cast<int>(index));
                sent = true;
                drawInstances(program, state, *block.buffer, block.count);
            }
        }
    }
}

namespace {

template <typename Entities>
auto primaryBody(const Entities& entities)
{
    return std::find_if(entities.begin(), entities.end(),
                        [](const auto& body) { return body.instanceCount > 0 && body.level > 0.0f; });
}

} // namespace

float KRInstancedWater::getPrimaryWaterLevel() const
{
    const auto body = primaryBody(m_entities);
    return body == m_entities.end() ? 0.0f : body->level;
}

glm::vec3 KRInstancedWater::getPrimaryWaterFogColor() const
{
    const auto body = primaryBody(m_entities);
    return body == m_entities.end() ? glm::vec3(0.0f) : body->fogColor;
}

std::vector<KRInstancedWater::WaterPlaneInfo> KRInstancedWater::getWaterPlanesAt(float x, float z) const
{
    if (!m_map) return {};
    const float t = m_map->getTileLength();
    const int tx = static_cast<int>(x / t), tz = static_cast<int>(z / t);
    const int w = m_map->getWidth(), h = m_map->getHeight();
    if (tx < 0 || tz < 0 || tx >= w || tz >= h || !m_map->hasWaterAt(tx, tz)) return {};
    // A first-game cell names no body: it is the one the build found for its level and texture.
    const int cell = tx + w * tz;
    const int body = m_map->isV1() ? (cell < static_cast<int>(m_bodyOfCell.size()) ? m_bodyOfCell[cell] : -1)
                                   : m_map->getWaterAt(cell);
    if (body < 0 || body >= static_cast<int>(m_entities.size())) return {};
    const WaterEntity& entity = m_entities[static_cast<std::size_t>(body)];
    return {{entity.level, entity.transparency, entity.textureIndex}};
}

float KRInstancedWater::getHighestWaterLevelAt(float x, float z) const
{
    float highest = std::numeric_limits<float>::lowest();
    for (const WaterPlaneInfo& plane : getWaterPlanesAt(x, z)) highest = std::max(highest, plane.level);
    return highest;
}
