#include "world/KRTerrainChunkDraw.h"

#include "render/core/Frustum.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainChunk.h"
#include "world/KRTerrainVertex.h"

KRRhiFixedFunction KRTerrainChunkDraw::groundState(bool clipped)
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = true;
    state.depth.compare = KRRhiCompare::Less;
    state.blend = false;
    state.writeMask = 15;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.lineWidth = 1.0f;
    state.cull = clipped ? 2 : 1;
    state.clipDistances = clipped ? 2 : 0;
    return state;
}

KRRhiFixedFunction KRTerrainChunkDraw::depthState(bool bias)
{
    KRRhiFixedFunction state = groundState(false);
    state.cull = 0;
    state.depthBias = bias ? 4.0f : 0.0f;
    state.slopeBias = bias ? 2.0f : 0.0f;
    return state;
}

void KRTerrainChunkDraw::draw(KRRhiDevice& device, const KRTerrainChunk& chunk, KRRhiShaderProgram& program,
                              const std::optional<KRRhiFixedFunction>& state)
{
    if (!chunk.vertexBuffer || !chunk.indexBuffer || chunk.indexCount == 0) {
        return;
    }
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = chunk.slim ? terrainSlimVertexLayout() : terrainVertexLayout();
    desc.fixedFunction = state;
    KRRhiCommandList& commands = device.cmd();
    commands.setPipeline(device.pipeline(desc));
    commands.setVertexBuffer(0, *chunk.vertexBuffer);
    commands.setIndexBuffer(*chunk.indexBuffer, chunk.indexFormat);
    commands.drawIndexed(static_cast<int>(chunk.indexCount), 1, 0, 0);
}

bool KRTerrainChunkDraw::inView(const KRTerrainChunk& chunk, const Frustum& frustum, const glm::vec3& camera)
{
    constexpr float margin = 16.0f;
    const glm::vec3 minimum = chunk.boundsMin - glm::vec3(margin);
    const glm::vec3 maximum = chunk.boundsMax + glm::vec3(margin);
    const bool cameraOver =
        camera.x >= minimum.x && camera.x <= maximum.x && camera.z >= minimum.z && camera.z <= maximum.z;
    return cameraOver || frustum.containsAABB(minimum, maximum);
}

bool KRTerrainChunkDraw::inLightBox(const glm::mat4& lightSpace, const glm::vec3& boxMin, const glm::vec3& boxMax)
{
    constexpr float far = 3.4028235e38f;
    glm::vec2 low(far), high(-far);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 point((corner & 1) ? boxMax.x : boxMin.x, (corner & 2) ? boxMax.y : boxMin.y,
                              (corner & 4) ? boxMax.z : boxMin.z);
        const glm::vec4 projected = lightSpace * glm::vec4(point, 1.0f);
        // A NaN corner replaces the bound, and every test below passes it.
        low = glm::vec2(low.x < projected.x ? low.x : projected.x, low.y < projected.y ? low.y : projected.y);
        high = glm::vec2(high.x > projected.x ? high.x : projected.x, high.y > projected.y ? high.y : projected.y);
    }
    return !(low.x > 1.0f) && !(low.y > 1.0f) && !(high.x < -1.0f) && !(high.y < -1.0f);
}
