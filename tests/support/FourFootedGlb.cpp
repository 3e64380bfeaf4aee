#include "support/FourFootedGlb.h"

#include "support/RecordingDevice.h"
#include "world/KRGLTFMesh.h"
#include "world/KRGLTFModel.h"

#include <cstdint>
#include <vector>

namespace krtest {

std::shared_ptr<KRGLTFModel> fourFootedGlb(RecordingDevice& device)
{
    std::vector<Vertex> vertices;
    for (const glm::vec2 foot : {glm::vec2(-5, -10), glm::vec2(5, -10), glm::vec2(-5, 10), glm::vec2(5, 10)}) {
        vertices.emplace_back().position = {foot.x - 0.5f, 0.0f, foot.y};
        vertices.emplace_back().position = {foot.x + 0.5f, 0.0f, foot.y};
        vertices.emplace_back().position = {foot.x, 20.0f, foot.y};
    }
    std::vector<std::uint32_t> indices(vertices.size());
    for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
    auto mesh = std::make_shared<KRGLTFMesh>(device, vertices, indices, nullptr, std::vector<glm::vec4>{});
    mesh->computeAABB();
    KRGLTFMorphTarget still;
    still.positionDeltas.assign(vertices.size() * 3, 0.0f);
    mesh->addMorphTarget(std::move(still));
    auto model = std::make_shared<KRGLTFModel>("fourFooted");
    model->addMesh(mesh);
    return model;
}

} // namespace krtest
