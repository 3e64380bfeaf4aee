// Drawing models on a recording device: the buffers each draw binds, instance counts, fur shells,
// CPU-posed vertices, foliage parts and the per-instance world transform.
#include "ModelFixture.h"
#include "support/RecordingDevice.h"

#include "legacy/KRTexture.h"
#include "render/core/KRFurMaterial.h"
#include "rhi/ShaderProgram.h"

#include <gtest/gtest.h>

namespace {

using krtest::LegacyMesh;

class ModelDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        KRGeometry::setShaderDevice(&device);
        model = mesh.model();
    }
    void TearDown() override
    {
        model.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRTexture::setHDSurfaceMaterialsEnabled(false);
    }

    const KRRhiVertexAttribute* attributeAt(const KRRhiVertexLayout& layout, int location)
    {
        for (int i = 0; i < layout.attributeCount; ++i) {
            if (layout.attributes[i].location == location) {
                return &layout.attributes[i];
            }
        }
        return nullptr;
    }

    krtest::RecordingDevice device;
    LegacyMesh mesh = LegacyMesh::strip(2);
    std::shared_ptr<KRGeometry> model;
};

TEST_F(ModelDrawing, OneInstancedDrawBindsTheInstancePosesAndRestPositionsInTheirSlots)
{
    model->UpdateInstances({});
    model->DrawInstances();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].instanceCount, 0);
    EXPECT_EQ(device.draws[0].indexCount, 12);
    EXPECT_EQ(device.draws[0].vertexBuffers.size(), 2u);

    model->UpdateInstances({glm::mat4(1.0f), glm::mat4(1.0f)});
    model->UpdateInstancePoses({glm::vec4(1.0f), glm::vec4(2.0f)});
    model->setExternalPose(true);
    model->DrawInstances();
    const auto& draw = device.draws.back();
    EXPECT_EQ(draw.instanceCount, 2);
    ASSERT_EQ(draw.vertexBuffers.size(), 4u);
    EXPECT_EQ(draw.vertexBuffers.at(2), model->instancePoseBuffer.get());
    EXPECT_EQ(draw.vertexBuffers.at(3), model->restPositionBuffer.get());
    const KRRhiVertexLayout& layout = draw.pipeline.layout;
    EXPECT_EQ(layout.bufferCount, 4);
    EXPECT_EQ(layout.buffers[2].stride, 16);
    EXPECT_EQ(layout.buffers[2].step, KRRhiPerInstance);
    EXPECT_EQ(layout.buffers[3].stride, 12);
    EXPECT_EQ(attributeAt(layout, 11)->buffer, 2);
    EXPECT_EQ(attributeAt(layout, 11)->format, KRRhiVertexFormat::Float4);
    EXPECT_EQ(attributeAt(layout, 12)->buffer, 3);
    EXPECT_EQ(attributeAt(layout, 12)->offset, 0);
    // The loading constructor's model owns its vertex buffer and keeps drawing it.
    EXPECT_EQ(draw.vertexBuffers.at(0), model->vertexBuffer.get());
}

TEST_F(ModelDrawing, WorldTransformScalesTheAxesButNotTheTranslation)
{
    glm::mat4 placed(1.0f);
    placed[3] = glm::vec4(5.0f, 6.0f, 7.0f, 1.0f);
    model->UpdateInstances({placed});
    model->characterScale = 2.0f;
    const glm::mat4 world = model->GetWorldTransform(0);
    EXPECT_EQ(world[0], glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(world[3], glm::vec4(5.0f, 6.0f, 7.0f, 1.0f));
    EXPECT_EQ(model->GetWorldTransform(1), glm::mat4(1.0f));
    EXPECT_EQ(model->getFaceFlagsByTriangleIndex(-1), 0u);
    EXPECT_EQ(model->getFaceFlagsByTriangleIndex(4), 0u);
}

TEST_F(ModelDrawing, PosedVerticesTakeTheirLegacyPositionsAndSmoothedNormals)
{
    std::vector<glm::vec3> positions;
    for (const CarVertex& v : mesh.vertices) {
        positions.push_back({v.x, v.y, v.z + 3.0f});
    }
    model->uploadPosedVertices(mesh.faces, positions);
    EXPECT_EQ(model->vertices[0].position, positions[mesh.faces[0].v[0]]);
    EXPECT_EQ(model->GetRestPoseBounds().first.z, 3.0f);
    EXPECT_NEAR(std::abs(model->vertices[0].normal.z), 1.0f, 1e-6f);

    std::vector<CarFace> fewer(mesh.faces.begin(), mesh.faces.begin() + 1);
    positions.assign(positions.size(), glm::vec3(9.0f));
    model->uploadPosedVertices(fewer, positions); // 12 vertices are not 3 x 1 faces
    EXPECT_NE(model->vertices[0].position, glm::vec3(9.0f));

    // A corner of a face with an index out of range keeps its place; its vertex, used by no whole
    // face, gets the upward normal.
    std::vector<CarFace> broken = mesh.faces;
    for (CarFace& face : broken) {
        face.v[2] = 99;
    }
    model->uploadPosedVertices(broken, std::vector<glm::vec3>(mesh.vertices.size(), glm::vec3(1.0f)));
    EXPECT_EQ(model->vertices[0].normal, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(model->vertices[2].position.z, 3.0f);
}

TEST_F(ModelDrawing, FoliagePartsApplyWhereMarked)
{
    std::vector<KRFoliageWeights::Part> parts(model->vertices.size());
    parts[1] = {0.7f, 0.25f, 0.5f, true};
    parts[2] = {0.9f, 0.1f, 0.1f, false};
    EXPECT_EQ(model->applyFoliageParts(parts), 1);
    EXPECT_EQ(model->vertices[1].foliagePart, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(model->vertices[1].foliage.x, 0.7f);
    EXPECT_EQ(model->vertices[2].foliagePart, glm::vec2(0.0f));
    parts.pop_back();
    EXPECT_EQ(model->applyFoliageParts(parts), 0);
}

TEST_F(ModelDrawing, FurShellsDrawOncePerShellAndNothingBeyondTheirDistance)
{
    auto skin = std::make_shared<KRTexture>(std::vector<std::uint16_t>(4, 0x7FFF), 4, 2, 2, false, false, 1);
    auto fur = std::make_shared<KRFurMaterial>();
    fur->length = 2.0f;
    fur->shells = 4;
    skin->furMaterial = fur;
    const IndexedMeshLoader loader(mesh.vertices, mesh.faces, nullptr);
    KRGeometry furred(loader.getVertices(), loader.getIndices(), skin, "dinosaur");
    furred.UpdateInstances({glm::mat4(1.0f)});
    auto& program = static_cast<krtest::RecordingProgram&>(*furred.shader->program);

    furred.DrawFurShells(nullptr, 3.0f, true);
    EXPECT_TRUE(device.draws.empty()); // HD surface materials are off
    KRTexture::setHDSurfaceMaterialsEnabled(true);
    furred.DrawFurShells(nullptr, 40.0f, true);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(program.count("uFurShell"), 0);

    furred.DrawFurShells(nullptr, 3.0f, true);
    EXPECT_EQ(device.draws.size(), 4u);
    EXPECT_EQ(program.count("uFurShell"), 5);
    EXPECT_EQ(program.last("uFurShell"), std::vector<float>{0.0f});
    EXPECT_TRUE(furred.furSway);
}

} // namespace
