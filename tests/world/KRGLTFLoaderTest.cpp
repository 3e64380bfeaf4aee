#include "support/GltfWriter.h"
#include "support/TempDirectory.h"
#include "world/KRGLTFLoader.h"

#include <glm/gtc/epsilon.hpp>

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::GltfWriter;
using testing::HasSubstr;

constexpr float kTolerance = 1e-5f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, kTolerance)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

tinygltf::Node meshNode(int mesh)
{
    tinygltf::Node node;
    node.mesh = mesh;
    return node;
}

// One node holding one triangle mesh, as the default scene.
int addTriangleScene(GltfWriter& writer, tinygltf::Node node, int material = -1)
{
    node.mesh = writer.addMesh({writer.triangle(material)});
    const int index = writer.addNode(std::move(node));
    writer.setScene({index});
    return index;
}

struct LoadResult {
    std::shared_ptr<KRGLTFModelData> model;
    std::string error;
    std::vector<std::string> problems;
};

LoadResult writeAndLoad(const GltfWriter& writer, const std::string& name = "model.gltf", float scale = 1.0f)
{
    krtest::TempDirectory folder;
    const bool binary = name.ends_with(".glb");
    EXPECT_TRUE(writer.write(folder / name, binary));
    KRGLTFLoader loader;
    LoadResult result{loader.load(folder / name, scale), loader.getLastError(), loader.problems()};
    return result;
}

struct GoodCase {
    const char* name;
    std::function<void(GltfWriter&)> build;
    std::function<void(const KRGLTFModelData&)> check;
};

void buildTrsNode(GltfWriter& writer)
{
    tinygltf::Node node;
    node.translation = {1, 2, 3};
    node.scale = {2, 2, 2};
    addTriangleScene(writer, node);
}

void checkTrsNodeBaked(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    expectNear(model.meshes[0].vertices[1].position, {3, 2, 3});
    expectNear(model.nodes[0].restTranslation, {1, 2, 3});
    expectNear(model.nodes[0].restScale, {2, 2, 2});
    EXPECT_EQ(model.meshes[0].sourceNode, 0);
    EXPECT_EQ(model.meshes[0].animatedNode, -1);
    EXPECT_EQ(model.rootNodes, std::vector<int>{0});
}

// A quarter turn about z, scaled by 2 and moved to (5, 0, 0).
tinygltf::Node matrixNode()
{
    tinygltf::Node node;
    node.matrix = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1};
    return node;
}

void checkMatrixRestPose(const KRGLTFNode& node)
{
    expectNear(node.restTranslation, {5, 0, 0});
    expectNear(node.restScale, {2, 2, 2});
    expectNear(node.restRotation * glm::vec3(1, 0, 0), {0, 1, 0});
    expectNear(node.translation, node.restTranslation);
}

void buildAnimatedMatrixNode(GltfWriter& writer)
{
    const int node = addTriangleScene(writer, matrixNode());
    writer.addAnimation("spin", node, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC4, "LINEAR");
}

void checkAnimatedMatrixNode(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    expectNear(model.meshes[0].vertices[1].position, {1, 0, 0});
    EXPECT_EQ(model.meshes[0].animatedNode, 0);
    checkMatrixRestPose(model.nodes[0]);
    ASSERT_EQ(model.animations.size(), 1u);
    const KRGLTFAnimationSampler& sampler = model.animations[0]->samplers[0];
    EXPECT_EQ(sampler.interpolation, "LINEAR");
    EXPECT_EQ(sampler.values[1], glm::vec4(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(model.animations[0]->duration, 1.0f);
}

void buildStepAndCubicSamplers(GltfWriter& writer)
{
    const int node = addTriangleScene(writer, tinygltf::Node{});
    writer.addAnimation("step", node, "translation", {0, 2}, {0, 1, 0, 0, -1, 0}, TINYGLTF_TYPE_VEC3, "STEP");
    writer.addAnimation("cubic", node, "translation", {0, 1},
                        {9, 9, 9, 1, 2, 3, 9, 9, 9, 8, 8, 8, 4, 5, 6, 8, 8, 8}, TINYGLTF_TYPE_VEC3, "CUBICSPLINE");
}

void checkStepAndCubicSamplers(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.animations.size(), 2u);
    const KRGLTFAnimation& step = *model.animations[0];
    EXPECT_EQ(step.samplers[0].interpolation, "STEP");
    EXPECT_EQ(step.samplers[0].values, (std::vector<glm::vec4>{{0, 1, 0, 0}, {0, -1, 0, 0}}));
    EXPECT_FLOAT_EQ(step.duration, 2.0f);
    EXPECT_EQ(step.channels[0].targetPath, "translation");
    EXPECT_EQ(model.animations[1]->samplers[0].values, (std::vector<glm::vec4>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
}

// Two morph targets on the triangle and a weights sampler of 10 keys x 4 weights.
void buildMorphTargets(GltfWriter& writer)
{
    tinygltf::Primitive primitive = writer.triangle();
    primitive.targets.push_back({{"POSITION", writer.addFloats({0, 1, 0, 0, 2, 0, 0, 3, 0}, TINYGLTF_TYPE_VEC3)},
                                 {"NORMAL", writer.addFloats(std::vector<float>(9, 0.5f), TINYGLTF_TYPE_VEC3)}});
    primitive.targets.push_back({{"POSITION", writer.addFloats(std::vector<float>(9, 1.0f), TINYGLTF_TYPE_VEC3)}});
    primitive.targets.push_back({{"NORMAL", writer.addFloats(std::vector<float>(9, 1.0f), TINYGLTF_TYPE_VEC3)}});
    tinygltf::Node node;
    node.translation = {0, 0, 10};
    node.mesh = writer.addMesh({primitive});
    writer.setScene({writer.addNode(node)});
    std::vector<float> times(10);
    for (std::size_t key = 0; key < times.size(); ++key) {
        times[key] = static_cast<float>(key) * 0.5f;
    }
    std::vector<float> weights(40);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = static_cast<float>(i);
    }
    writer.addAnimation("breathe", 0, "weights", times, weights, TINYGLTF_TYPE_SCALAR, "LINEAR");
}

void checkMorphTargets(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    const std::vector<KRGLTFMorphTarget>& targets = model.meshes[0].morphTargets;
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].positionDeltas, (std::vector<float>{0, 1, 0, 0, 2, 0, 0, 3, 0}));
    EXPECT_EQ(targets[0].normalDeltas.size(), 9u);
    expectNear(targets[0].minDelta, {0, 1, 0});
    expectNear(targets[0].maxDelta, {0, 3, 0});
    EXPECT_TRUE(targets[1].normalDeltas.empty());
    EXPECT_EQ(model.morphTargetCount(), 2u);
    const KRGLTFAnimationSampler& sampler = model.animations.at(0)->samplers[0];
    EXPECT_EQ(sampler.weightsPerKey, 4);
    EXPECT_EQ(sampler.weights.size(), 40u);
    EXPECT_TRUE(sampler.values.empty());
    EXPECT_FLOAT_EQ(model.animations[0]->duration, 4.5f);
}

tinygltf::Value::Object extrasObject()
{
    return {{"worldMapped", tinygltf::Value(1)},
            {"lodBias", tinygltf::Value(-0.5)},
            {"triplanar", tinygltf::Value(true)}};
}

void buildMaterials(GltfWriter& writer)
{
    tinygltf::Material mask;
    mask.name = "leaves";
    mask.alphaMode = "MASK";
    mask.alphaCutoff = 0.3;
    mask.doubleSided = true;
    mask.extras = tinygltf::Value(extrasObject());
    tinygltf::Material blend;
    blend.name = "glass";
    blend.alphaMode = "BLEND";
    tinygltf::Material extended;
    extended.name = "water";
    extended.extensions["KHR_materials_transmission"] =
        tinygltf::Value(tinygltf::Value::Object{{"transmissionFactor", tinygltf::Value(0.4)}});
    extended.extensions["KHR_materials_volume"] = tinygltf::Value(tinygltf::Value::Object{
        {"attenuationColor",
         tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(0.1), tinygltf::Value(0.2), tinygltf::Value(0.3)})}});
    const int first = writer.addMaterial(mask);
    writer.addMaterial(blend);
    writer.addMaterial(extended);
    const int mesh = writer.addMesh({writer.triangle(first), writer.triangle(first + 1), writer.triangle(first + 2),
                                     writer.triangle(99)});
    writer.setScene({writer.addNode(meshNode(mesh))});
}

void checkMaterials(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 4u);
    const KRGLTFMaterialData& mask = *model.meshes[0].material;
    EXPECT_EQ(mask.name, "leaves");
    EXPECT_EQ(mask.alphaMode, KRGLTFAlphaMode::Mask);
    EXPECT_FLOAT_EQ(mask.alphaCutoff, 0.3f);
    EXPECT_TRUE(mask.doubleSided);
    EXPECT_FLOAT_EQ(mask.worldMapped, 1.0f);
    EXPECT_FLOAT_EQ(mask.lodBias, -0.5f);
    EXPECT_FLOAT_EQ(mask.triplanar, 0.0f) << "true is no number";
    EXPECT_EQ(model.meshes[1].material->alphaMode, KRGLTFAlphaMode::Blend);
    EXPECT_FALSE(model.meshes[1].material->doubleSided);
    const KRGLTFMaterialData& water = *model.meshes[2].material;
    EXPECT_FLOAT_EQ(water.transmissionFactor, 0.4f);
    EXPECT_EQ(water.alphaMode, KRGLTFAlphaMode::Blend);
    expectNear(water.attenuationColor, {0.1f, 0.2f, 0.3f});
    EXPECT_EQ(model.meshes[3].material->name, "default");
}

// One image used as base colour by two materials and as metallic-roughness by one of them.
void buildSharedImage(GltfWriter& writer)
{
    const int texture = writer.addTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255});
    tinygltf::Material material;
    material.pbrMetallicRoughness.baseColorTexture.index = texture;
    material.pbrMetallicRoughness.metallicRoughnessTexture.index = texture;
    const int first = writer.addMaterial(material);
    const int second = writer.addMaterial(material);
    const int mesh = writer.addMesh({writer.triangle(first), writer.triangle(second)});
    writer.setScene({writer.addNode(meshNode(mesh))});
}

void checkSharedImage(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 2u);
    const KRGLTFMaterialData& first = *model.meshes[0].material;
    ASSERT_TRUE(first.baseColorTexture && first.metallicRoughnessTexture);
    EXPECT_TRUE(first.baseColorTexture->srgb);
    EXPECT_FALSE(first.metallicRoughnessTexture->srgb) << "metallic-roughness data is linear";
    EXPECT_EQ(first.baseColorTexture->pixels, first.metallicRoughnessTexture->pixels);
    EXPECT_EQ(first.baseColorTexture->width, 2);
    EXPECT_EQ(model.meshes[1].material->baseColorTexture, first.baseColorTexture) << "decoded once per colour space";
    EXPECT_EQ(model.meshes[1].material->metallicRoughnessTexture, first.metallicRoughnessTexture);
}

void buildPointsAndLines(GltfWriter& writer)
{
    tinygltf::Primitive points = writer.triangle();
    points.mode = TINYGLTF_MODE_POINTS;
    tinygltf::Primitive lines = writer.triangle();
    lines.mode = TINYGLTF_MODE_LINE;
    const int mixed = writer.addMesh({points, writer.triangle(), lines});
    const int linesOnly = writer.addMesh({lines});
    writer.setScene({writer.addNode(meshNode(mixed)), writer.addNode(meshNode(linesOnly))});
}

void checkOneTriangleMesh(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    const Vertex& vertex = model.meshes[0].vertices[2];
    EXPECT_EQ(vertex.uv, glm::vec2(0, 1));
    expectNear(vertex.normal, {0, 0, 1});
    EXPECT_FLOAT_EQ(vertex.faceValue, 1.0f);
    EXPECT_FALSE(vertex.hidden);
}

// Meshes outside any scene, with a node transform that must not apply.
void buildNoScene(GltfWriter& writer)
{
    tinygltf::Node node = meshNode(writer.addMesh({writer.triangle()}));
    node.translation = {7, 7, 7};
    writer.addNode(node);
}

void checkNoScene(const KRGLTFModelData& model)
{
    checkOneTriangleMesh(model);
    expectNear(model.meshes[0].vertices[1].position, {1, 0, 0});
    EXPECT_EQ(model.meshes[0].sourceNode, -1);
    EXPECT_TRUE(model.rootNodes.empty());
}

void buildParentAndChild(GltfWriter& writer)
{
    tinygltf::Node child = meshNode(writer.addMesh({writer.triangle()}));
    child.translation = {0, 1, 0};
    const int childIndex = writer.addNode(child);
    tinygltf::Node parent;
    parent.translation = {10, 0, 0};
    parent.children = {childIndex};
    writer.setScene({writer.addNode(parent)});
}

void checkParentAndChild(const KRGLTFModelData& model)
{
    ASSERT_EQ(model.meshes.size(), 1u);
    expectNear(model.meshes[0].vertices[0].position, {10, 1, 0});
    EXPECT_EQ(model.nodes[0].parent, 1);
    EXPECT_EQ(model.rootNodes, std::vector<int>{1});
}

void PrintTo(const GoodCase& goodCase, std::ostream* out)
{
    *out << goodCase.name;
}

class GoodDocument : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodDocument, ReadsMeshesNodesMaterialsAndAnimations)
{
    GltfWriter writer;
    GetParam().build(writer);
    const LoadResult result = writeAndLoad(writer);
    ASSERT_TRUE(result.model) << result.error;
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    GetParam().check(*result.model);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoodDocument,
    testing::Values(GoodCase{"TrsNodeBakedIntoVertices", buildTrsNode, checkTrsNodeBaked},
                    GoodCase{"MatrixNodeBakedAndTakenApart",
                             [](GltfWriter& writer) { addTriangleScene(writer, matrixNode()); },
                             [](const KRGLTFModelData& model) {
                                 expectNear(model.meshes.at(0).vertices[1].position, {5, 2, 0});
                                 checkMatrixRestPose(model.nodes[0]);
                             }},
                    GoodCase{"AnimatedMatrixNodeKeepsItsRestPose", buildAnimatedMatrixNode, checkAnimatedMatrixNode},
                    GoodCase{"StepAndCubicSplineSamplers", buildStepAndCubicSamplers, checkStepAndCubicSamplers},
                    GoodCase{"MorphTargetsAndWeights", buildMorphTargets, checkMorphTargets},
                    GoodCase{"MaskBlendDoubleSidedExtrasAndExtensions", buildMaterials, checkMaterials},
                    GoodCase{"ImageSharedByBaseColourAndMetallicRoughness", buildSharedImage, checkSharedImage},
                    GoodCase{"PointAndLinePrimitivesSkipped", buildPointsAndLines, checkOneTriangleMesh},
                    GoodCase{"NoSceneReadsMeshesDirectly", buildNoScene, checkNoScene},
                    GoodCase{"ChildUnderParentTransform", buildParentAndChild, checkParentAndChild}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(KRGLTFLoader, ReadsEightSixteenAndThirtyTwoBitIndicesFromTextAndBinaryFiles)
{
    for (const int componentType : {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}) {
        for (const char* name : {"model.gltf", "model.glb"}) {
            SCOPED_TRACE(std::to_string(componentType) + " " + name);
            GltfWriter writer;
            tinygltf::Primitive primitive = writer.triangle();
            primitive.indices = writer.addIndices({2, 1, 0}, componentType);
            writer.setScene({writer.addNode(meshNode(writer.addMesh({primitive})))});
            const LoadResult result = writeAndLoad(writer, name);
            ASSERT_TRUE(result.model) << result.error;
            EXPECT_EQ(result.model->meshes.at(0).indices, (std::vector<std::uint32_t>{2, 1, 0}));
            EXPECT_EQ(result.model->name, name);
        }
    }
}

TEST(KRGLTFLoader, ScaleMovesVerticesButNeitherMorphDeltasNorNodes)
{
    GltfWriter writer;
    buildMorphTargets(writer);
    const LoadResult result = writeAndLoad(writer, "model.gltf", 2.0f);
    ASSERT_TRUE(result.model) << result.error;
    const KRGLTFMeshData& mesh = result.model->meshes.at(0);
    expectNear(mesh.vertices[1].position, {2, 0, 0}); // animated: node space, then scaled
    EXPECT_EQ(mesh.morphTargets[0].positionDeltas[4], 2.0f);
    expectNear(result.model->nodes[0].restTranslation, {0, 0, 10});
}

TEST(KRGLTFLoader, PrintsTheLoadedLineWithMorphTargetsAndAnimations)
{
    GltfWriter writer;
    buildMorphTargets(writer);
    testing::internal::CaptureStdout();
    const LoadResult result = writeAndLoad(writer, "creature.gltf");
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.model) << result.error;
    EXPECT_THAT(output, HasSubstr("[KRGLTFLoader]   2 morph target(s) loaded (3 vertices each)\n"));
    EXPECT_THAT(output, HasSubstr("[KRGLTFLoader]   Weight sampler: 10 keyframes x 4 weights (LINEAR)\n"));
    EXPECT_THAT(output, HasSubstr("[KRGLTFLoader] Loaded 'creature.gltf' with 1 mesh(es), 2 morph target(s), "
                                  "1 animation(s)\n"));
}

TEST(KRGLTFLoader, FailsWithoutTriangleMeshesAndOnMissingFiles)
{
    GltfWriter writer;
    tinygltf::Primitive lines = writer.triangle();
    lines.mode = TINYGLTF_MODE_LINE;
    writer.setScene({writer.addNode(meshNode(writer.addMesh({lines})))});
    EXPECT_EQ(writeAndLoad(writer).error, "No meshes found in glTF file");

    KRGLTFLoader loader;
    EXPECT_FALSE(loader.load("/nonexistent/model.gltf", 1.0f));
    EXPECT_FALSE(loader.getLastError().empty());
}

// Hostile documents: each is refused with its reason and nothing outside a buffer is read (the
// sanitized build reports any such read).
struct HostileCase {
    const char* name;
    std::function<void(GltfWriter&, tinygltf::Primitive&)> breakDocument;
    const char* reason;
};

tinygltf::Accessor& positions(GltfWriter& writer, const tinygltf::Primitive& primitive)
{
    return writer.document().accessors[static_cast<std::size_t>(primitive.attributes.at("POSITION"))];
}

void PrintTo(const HostileCase& hostileCase, std::ostream* out)
{
    *out << hostileCase.name;
}

class HostileDocument : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDocument, IsRefusedWithItsReason)
{
    GltfWriter writer;
    tinygltf::Primitive primitive = writer.triangle();
    GetParam().breakDocument(writer, primitive);
    writer.setScene({writer.addNode(meshNode(writer.addMesh({primitive})))});
    const LoadResult result = writeAndLoad(writer);
    std::string reasons = result.error;
    for (const std::string& problem : result.problems) {
        reasons += "\n" + problem;
    }
    EXPECT_THAT(reasons, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileDocument,
    testing::Values(
        HostileCase{"AccessorPastItsBuffer",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        positions(writer, primitive).byteOffset = 8;
                    },
                    "runs past its buffer"},
        HostileCase{"HugeCount",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        positions(writer, primitive).count = std::size_t{1} << 60;
                    },
                    "runs past its buffer"},
        HostileCase{"StrideShorterThanElements",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        writer.document().bufferViews[0].byteStride = 4;
                        (void)primitive;
                    },
                    "has a stride shorter than its elements"},
        HostileCase{"SparseAccessor",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        tinygltf::Accessor& accessor = positions(writer, primitive);
                        accessor.sparse.isSparse = true;
                        accessor.sparse.count = 1;
                        accessor.sparse.indices.bufferView = 0;
                        accessor.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
                        accessor.sparse.values.bufferView = 0;
                    },
                    "sparse"},
        HostileCase{"NoBufferView",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        positions(writer, primitive).bufferView = -1;
                    },
                    "has no buffer view"},
        HostileCase{"IndexPastVertexCount",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        primitive.indices = writer.addIndices({0, 1, 3}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
                    },
                    "index 3 is at or past the vertex count 3"},
        HostileCase{"FloatIndices",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        primitive.indices = writer.addFloats({0, 1, 2}, TINYGLTF_TYPE_SCALAR);
                    },
                    "Unsupported index component type"},
        HostileCase{"IndexAccessorOutOfRange",
                    [](GltfWriter&, tinygltf::Primitive& primitive) { primitive.indices = 99; },
                    "indices accessor out of bounds"},
        HostileCase{"IntegerPositions",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        positions(writer, primitive).componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
                    },
                    "does not hold 32-bit floats"},
        HostileCase{"MorphDeltasShorterThanVertices",
                    [](GltfWriter& writer, tinygltf::Primitive& primitive) {
                        primitive.targets.push_back(
                            {{"POSITION", writer.addFloats({0, 1, 0}, TINYGLTF_TYPE_VEC3)}});
                    },
                    "morph target POSITION deltas do not match the vertex count"},
        HostileCase{"ValuesShorterThanKeys",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        writer.addAnimation("short", 0, "translation", {0, 1, 2}, {0, 0, 0, 1, 1, 1},
                                            TINYGLTF_TYPE_VEC3, "LINEAR");
                    },
                    "fewer values than keys"},
        HostileCase{"CubicValuesShorterThanKeys",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        writer.addAnimation("short", 0, "translation", {0, 1}, {0, 0, 0, 1, 1, 1, 2, 2, 2},
                                            TINYGLTF_TYPE_VEC3, "CUBICSPLINE");
                    },
                    "fewer values than keys"},
        HostileCase{"WeightsShorterThanKeys",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        writer.addAnimation("short", 0, "weights", {0, 1, 2, 3}, {0, 1}, TINYGLTF_TYPE_SCALAR,
                                            "LINEAR");
                    },
                    "fewer values than keys"},
        HostileCase{"ChannelOnNodeOutsideTheList",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        writer.addAnimation("lost", 5, "translation", {0}, {1, 1, 1}, TINYGLTF_TYPE_VEC3, "STEP");
                    },
                    "targets no node"},
        HostileCase{"NodeCycle",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        tinygltf::Node first;
                        first.children = {1};
                        tinygltf::Node second;
                        second.children = {0};
                        writer.addNode(first);
                        writer.addNode(second);
                    },
                    "Node hierarchy has a cycle at node 0"},
        HostileCase{"NodeItsOwnChild",
                    [](GltfWriter& writer, tinygltf::Primitive&) {
                        tinygltf::Node node;
                        node.children = {0};
                        writer.addNode(node);
                    },
                    "cycle at node 0"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(KRGLTFLoader, RefusesATruncatedBinaryFile)
{
    GltfWriter writer;
    addTriangleScene(writer, tinygltf::Node{});
    krtest::TempDirectory folder;
    ASSERT_TRUE(writer.write(folder / "whole.glb", true));
    const std::string bytes = krtest::readFile(folder / "whole.glb");
    const std::size_t whole = bytes.size();
    for (const std::size_t length : {std::size_t{0}, std::size_t{11}, std::size_t{20}, whole / 2, whole - 1}) {
        SCOPED_TRACE(length);
        krtest::writeFile(folder / "cut.glb", bytes.substr(0, length));
        KRGLTFLoader loader;
        EXPECT_FALSE(loader.load(folder / "cut.glb", 1.0f));
        EXPECT_FALSE(loader.getLastError().empty());
    }
}

} // namespace
