// glTF models on a recording device: the buffers and layout of a mesh, which instances each draw
// writes (subsets, the map view and single-copy draws sharing one instance buffer), node matrices
// of animated meshes, the per-draw uniforms, normalising, and the PBR material's uniforms, render
// states and shared programs.
#include "support/GltfWriter.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include "legacy/KRTextureRGBA.h"
#include "platform/Camera.h"
#include "render/core/KRPBRMaterial.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFModelLoader.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using krtest::BufferRecord;
using krtest::GltfWriter;
using krtest::RecordingDevice;
using krtest::RecordingProgram;

glm::mat4 at(float x) { return glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f)); }

std::vector<glm::mat4> matricesIn(const BufferRecord& record)
{
    std::vector<glm::mat4> matrices(record.bytes.size() / sizeof(glm::mat4));
    std::memcpy(matrices.data(), record.bytes.data(), matrices.size() * sizeof(glm::mat4));
    return matrices;
}

class GltfModelDrawing : public testing::Test {
protected:
    void SetUp() override { KRPBRMaterial::setShaderDevice(&device); }
    void TearDown() override
    {
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }

    std::shared_ptr<KRGLTFModel> load(const GltfWriter& writer, const std::string& name = "model.gltf")
    {
        EXPECT_TRUE(writer.write(folder / name));
        KRGLTFModelLoader loader(device);
        std::shared_ptr<KRGLTFModel> model = loader.load(folder / name, 1.0f);
        EXPECT_TRUE(model) << loader.getLastError();
        return model;
    }

    // A triangle at a node one unit up, as the default scene.
    std::shared_ptr<KRGLTFModel> triangleModel()
    {
        GltfWriter writer;
        tinygltf::Node node;
        node.translation = {0, 1, 0};
        node.mesh = writer.addMesh({writer.triangle()});
        writer.setScene({writer.addNode(node)});
        return load(writer);
    }

    const BufferRecord& bufferOf(const RecordingDevice::Draw& draw, int slot) const
    {
        for (const auto& record : device.buffers) {
            if (record->buffer != nullptr && record->buffer == draw.vertexBuffers.at(slot)) {
                return *record;
            }
        }
        throw std::runtime_error("no buffer recorded for the slot");
    }

    std::vector<glm::mat4> drawnInstances() const
    {
        const RecordingDevice::Draw& draw = device.draws.back();
        std::vector<glm::mat4> matrices = matricesIn(bufferOf(draw, 1));
        matrices.resize(static_cast<std::size_t>(draw.instanceCount));
        return matrices;
    }

    RecordingProgram& pbrProgram() const { return *device.programs.back(); }

    RecordingDevice device;
    krtest::TempDirectory folder;
    Camera camera{glm::vec3(0.0f, 0.0f, 5.0f), 1.0f, 1.0f, 0.1f, 100.0f};
};

TEST_F(GltfModelDrawing, AMeshUploadsItsVerticesIndicesTangentsAndVertexIndicesInTheShadersLayout)
{
    const auto model = triangleModel();
    ASSERT_EQ(model->getMeshes().size(), 1u);
    const KRGLTFMesh& mesh = *model->getMeshes()[0];
    EXPECT_EQ(device.buffersLabelled("GLTF vertices"), 1);
    EXPECT_EQ(device.buffersLabelled("GLTF instances"), 1);
    model->addInstance(glm::mat4(1.0f));
    model->render(camera, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const RecordingDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(draw.indexCount, 3);
    EXPECT_EQ(draw.instanceCount, 1);
    EXPECT_EQ(bufferOf(draw, 0).bytes.size(), 3 * sizeof(Vertex));
    // Without tangents one (1, 0, 0, 1) serves every vertex.
    std::vector<float> tangent(4);
    std::memcpy(tangent.data(), bufferOf(draw, 2).bytes.data(), 16);
    EXPECT_EQ(tangent, (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(draw.pipeline.layout.buffers[2].step, KRRhiConstant);
    std::vector<std::uint32_t> ids(3);
    std::memcpy(ids.data(), bufferOf(draw, 3).bytes.data(), 12);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2}));

    const struct {
        int location, binding, offset;
        KRRhiVertexFormat format;
    } expected[] = {{0, 0, 0, KRRhiVertexFormat::Float3}, {1, 0, 12, KRRhiVertexFormat::Float2},
                    {2, 0, 20, KRRhiVertexFormat::Float3}, {3, 0, 32, KRRhiVertexFormat::Float},
                    {7, 1, 48, KRRhiVertexFormat::Float4}, {8, 2, 0, KRRhiVertexFormat::Float4},
                    {9, 3, 0, KRRhiVertexFormat::UInt}};
    const KRRhiVertexLayout& layout = mesh.getLayout();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.location);
        const auto* found = std::find_if(layout.attributes.begin(), layout.attributes.begin() + layout.attributeCount,
                                         [&](const KRRhiVertexAttribute& a) { return a.location == e.location; });
        ASSERT_NE(found, layout.attributes.begin() + layout.attributeCount);
        EXPECT_EQ(found->buffer, e.binding);
        EXPECT_EQ(found->offset, e.offset);
        EXPECT_EQ(found->format, e.format);
    }
    EXPECT_EQ(layout.buffers[0].stride, 72);
    EXPECT_EQ(layout.buffers[1].step, KRRhiPerInstance);
}

// The map view and a single-copy draw write the shared instance buffer; the next world draw of a
// subset must write its own instances again rather than draw what they left.
TEST_F(GltfModelDrawing, TheNextSubsetDrawRewritesInstancesAfterTheMapViewOrASingleCopyDraw)
{
    const auto model = triangleModel();
    for (const float x : {0.0f, 10.0f, 20.0f}) {
        model->addInstance(at(x));
    }
    model->setDrawSubset(std::vector<int>{2, 7, 0});
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), (std::vector<glm::mat4>{at(20), at(0)}));

    model->renderForMap(glm::mat4(1.0f), glm::mat4(1.0f), glm::vec3(0.0f));
    EXPECT_EQ(drawnInstances().size(), 3u);
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), (std::vector<glm::mat4>{at(20), at(0)}));

    model->getMeshes()[0]->draw(KRGLTFModel::getShader().get(), at(-5));
    EXPECT_EQ(drawnInstances(), std::vector<glm::mat4>{at(-5)});
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), (std::vector<glm::mat4>{at(20), at(0)}));

    model->setDrawSubset(std::nullopt);
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances().size(), 3u);
}

TEST_F(GltfModelDrawing, EmptySubsetsAndModelsWithoutInstancesDrawNothing)
{
    const auto model = triangleModel();
    model->setDrawSubset(std::vector<int>{0});
    model->render(camera, nullptr);
    model->addInstance(at(1));
    model->setDrawSubset(std::vector<int>{});
    model->render(camera, nullptr);
    EXPECT_TRUE(device.draws.empty());
    model->setDrawSubset(std::nullopt);
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), std::vector<glm::mat4>{at(1)});
}

// With animations the vertices stay in node space and every copy is drawn times its node's
// world matrix as it stands at the draw.
TEST_F(GltfModelDrawing, AnimatedMeshesAreDrawnThroughTheirNodesCurrentWorldMatrix)
{
    GltfWriter writer;
    tinygltf::Node node;
    node.translation = {0, 1, 0};
    node.mesh = writer.addMesh({writer.triangle()});
    writer.setScene({writer.addNode(node)});
    writer.addAnimation("rise", 0, "translation", {0, 1}, {0, 1, 0, 0, 3, 0}, TINYGLTF_TYPE_VEC3, "LINEAR");
    const auto model = load(writer);
    model->addInstance(at(10));
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), std::vector<glm::mat4>{at(10) * glm::translate(glm::mat4(1.0f), {0, 1, 0})});

    ASSERT_TRUE(model->nodeTree().setAnimation("rise"));
    model->nodeTree().updateAnimation(0.5f);
    model->render(camera, nullptr);
    EXPECT_EQ(drawnInstances(), std::vector<glm::mat4>{at(10) * glm::translate(glm::mat4(1.0f), {0, 2, 0})});

    const std::string program = "depth";
    ShaderProgram depth(device, program + ".vs", program + ".fs", "", "");
    model->renderDepthOnly(&depth, nullptr);
    const auto& recorded = *device.programs.back();
    const std::vector<float> matrix = recorded.last("model");
    ASSERT_EQ(matrix.size(), 16u);
    EXPECT_FLOAT_EQ(matrix[12], 10.0f);
    EXPECT_FLOAT_EQ(matrix[13], 2.0f);
}

TEST_F(GltfModelDrawing, PerDrawUniformsCarryTheModelsLightAndTheLampGridFallsBackOnItsOwnTexture)
{
    const auto model = triangleModel();
    model->addInstance(glm::mat4(1.0f));
    model->setTimeOfDay(5);
    EXPECT_EQ(model->getTimeOfDay(), 2);
    model->setTimeOfDay(-1);
    EXPECT_EQ(model->getTimeOfDay(), 0);
    model->setDistanceColor({0.1f, 0.2f, 0.3f, 1.0f});
    KRLightGrid grid;
    grid.size = 8;
    grid.baseHeight = 40.0f;
    krtest::RecordingDevice textures;
    KRRhiTextureDesc desc;
    const std::unique_ptr<KRRhiTexture> lamp = textures.createTexture(desc, "lamp");
    model->lampGrid = {&grid, lamp.get(), nullptr};
    model->render(camera, nullptr);
    const RecordingProgram& program = pbrProgram();
    EXPECT_EQ(program.last("terrainWidth"), std::vector<float>{512});
    EXPECT_EQ(program.last("terrainHeight"), std::vector<float>{512});
    EXPECT_EQ(program.last("tileWidth"), std::vector<float>{16});
    EXPECT_EQ(program.last("distanceColor"), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(program.last("lightGridOn"), std::vector<float>{1});
    EXPECT_EQ(program.last("lampGridSize"), std::vector<float>{0});
    EXPECT_EQ(program.last("lightGridSize"), std::vector<float>{0});
    EXPECT_EQ(program.last("lightGridBaseY"), std::vector<float>{40});
    for (const char* sampler : {"lightGrid", "lampGrid", "lampGridRoom"}) {
        EXPECT_EQ(program.boundTexture(sampler), lamp.get()) << sampler;
    }
}

TEST_F(GltfModelDrawing, NormalisingCentresTheModelAndScalesItsLargestSideToOne)
{
    GltfWriter writer;
    tinygltf::Node node;
    node.scale = {4, 2, 2};
    node.mesh = writer.addMesh({writer.triangle()});
    tinygltf::Node deep;
    deep.translation = {0, 0, 2};
    deep.mesh = node.mesh;
    writer.setScene({writer.addNode(node), writer.addNode(deep)});
    const auto model = load(writer);
    testing::internal::CaptureStdout();
    model->normalizeVertices();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("max extent = 1.0 (was 4)"), std::string::npos);
    EXPECT_EQ(model->getBoundsMin(), glm::vec3(-0.5f, -0.25f, -0.25f));
    EXPECT_EQ(model->getBoundsMax(), glm::vec3(0.5f, 0.25f, 0.25f));

    GltfWriter point;
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = point.addFloats({1, 1, 1, 1, 1, 1, 1, 1, 1}, TINYGLTF_TYPE_VEC3);
    tinygltf::Node single;
    single.mesh = point.addMesh({primitive});
    point.setScene({point.addNode(single)});
    const auto dot = load(point, "point.gltf");
    testing::internal::CaptureStdout();
    dot->normalizeVertices();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(dot->getBoundsMin(), glm::vec3(1.0f));
}

TEST_F(GltfModelDrawing, OneImageUsedInTwoColourSpacesBecomesTwoTexturesAndModelsAreNormalisedOnRequest)
{
    GltfWriter writer;
    const int texture = writer.addTexture(2, 2, std::vector<std::uint8_t>(16, 200));
    tinygltf::Material material;
    material.pbrMetallicRoughness.baseColorTexture.index = texture;
    material.pbrMetallicRoughness.metallicRoughnessTexture.index = texture;
    tinygltf::Node node;
    node.scale = {8, 8, 8};
    node.mesh = writer.addMesh({writer.triangle(writer.addMaterial(material))});
    writer.setScene({writer.addNode(node)});
    ASSERT_TRUE(writer.write(folder / "shared.gltf"));
    KRGLTFModelLoader loader(device);
    const auto model = loader.load(folder / "shared.gltf");
    ASSERT_TRUE(model);
    const auto& made = model->getMeshes()[0]->getMaterial();
    ASSERT_TRUE(made->getBaseColorTexture() && made->getMetallicRoughnessTexture());
    EXPECT_TRUE(made->getBaseColorTexture()->isSRGB());
    EXPECT_FALSE(made->getMetallicRoughnessTexture()->isSRGB());
    EXPECT_EQ(device.textures.size(), 2u);
    EXPECT_FLOAT_EQ(model->getBoundsMax().x - model->getBoundsMin().x, 1.0f);
}

TEST(PbrMaterial, ANewMaterialBindsItsDefaultsAndLeavesAbsentTexturesScalesUnset)
{
    RecordingDevice device;
    ShaderProgram program(device, "a.vs", "a.fs", "", "");
    KRPBRMaterial("default").bind(program);
    const RecordingProgram& recorded = *device.programs.back();
    const std::pair<const char*, std::vector<float>> expected[] = {
        {"hasBaseColorTexture", {0}}, {"baseColorFactor", {1, 1, 1, 1}}, {"metallicFactor", {1}},
        {"roughnessFactor", {1}},     {"alphaMode", {0}},                {"alphaCutoff", {0.5f}},
        {"transmissionFactor", {0}},  {"attenuationColor", {1, 1, 1}},   {"hasNormalTexture", {0}},
    };
    for (const auto& [name, values] : expected) {
        EXPECT_EQ(recorded.last(name), values) << name;
    }
    EXPECT_EQ(recorded.count("normalScale"), 0);
    EXPECT_EQ(recorded.count("occlusionStrength"), 0);
}

TEST(PbrMaterial, TransmissionBlendsOnlyOpaqueMaterialsAndRenderStatesFollowTheAlphaMode)
{
    const struct {
        KRPBRMaterial::AlphaMode mode;
        float transmission;
        KRPBRMaterial::AlphaMode after;
    } cases[] = {{KRPBRMaterial::Opaque, 0.3f, KRPBRMaterial::Blend},
                 {KRPBRMaterial::Mask, 0.3f, KRPBRMaterial::Mask},
                 {KRPBRMaterial::Opaque, 0.0f, KRPBRMaterial::Opaque}};
    for (const auto& c : cases) {
        KRPBRMaterial material("m");
        material.setAlphaMode(c.mode);
        material.setTransmissionFactor(c.transmission);
        EXPECT_EQ(material.getAlphaMode(), c.after);
    }
    KRPBRMaterial glass("glass");
    glass.setAlphaMode(KRPBRMaterial::Blend);
    glass.setDoubleSided(true);
    const KRRhiFixedFunction blended = glass.renderState({});
    EXPECT_EQ(blended.cull, 0);
    EXPECT_TRUE(blended.blend);
    EXPECT_FALSE(blended.depth.write);
    EXPECT_EQ(blended.srcColor, KRRhiBlendFactor::SrcAlpha);
    EXPECT_EQ(blended.dstAlpha, KRRhiBlendFactor::OneMinusSrcAlpha);
    KRPBRMaterial leaves("leaves");
    leaves.setAlphaMode(KRPBRMaterial::Mask);
    KRRhiFixedFunction base;
    base.blend = true;
    base.depth.write = false;
    const KRRhiFixedFunction masked = leaves.renderState(base);
    EXPECT_EQ(masked.cull, 1);
    EXPECT_FALSE(masked.blend);
    EXPECT_TRUE(masked.depth.write);
}

TEST(PbrMaterial, SharedProgramsAreBuiltOncePerQualityAndAssignTheImageLightUnits)
{
    RecordingDevice device;
    KRPBRMaterial::setShaderDevice(&device);
    const auto full = KRPBRMaterial::getPBRShader(false);
    const auto low = KRPBRMaterial::getPBRShader(true);
    ASSERT_TRUE(full && low);
    EXPECT_NE(full, low);
    EXPECT_EQ(KRPBRMaterial::getPBRShader(false), full);
    EXPECT_EQ(device.programs.size(), 2u);
    EXPECT_EQ(device.programs[1]->desc.defines, "#define LOW_QUALITY 1");
    EXPECT_EQ(device.programs[0]->last("brdfLUT"), std::vector<float>{15});
    EXPECT_EQ(device.programs[1]->count("brdfLUT"), 0);
    KRPBRMaterial::releaseShaders();
    KRPBRMaterial::setShaderDevice(nullptr);
}

} // namespace
