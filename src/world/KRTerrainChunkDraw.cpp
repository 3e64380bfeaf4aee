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
