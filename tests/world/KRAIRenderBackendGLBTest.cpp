// The glTF creature body the AI drives, on a recording device: animation timing from the AI's
// clock (hitches, steps back, switched names), per-frame boxes, and what a draw sets and binds.
#include "TerrainMapFixture.h"
#include "support/GltfWriter.h"
#include "support/RecordingDevice.h"

#include "platform/Camera.h"
#include "render/core/KRPBRMaterial.h"
#include "world/KRAIRenderBackendGLB.h"
#include "world/KRGLTFCharacterModel.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using krtest::RecordingDevice;

// A model whose one mesh spans (-1, 0, -2)..(1, 2, 2) and whose frames move every vertex by the
// frame's number.
std::shared_ptr<KRGLTFModel> framedModel(RecordingDevice& device, int frames)
{
    std::vector<Vertex> vertices(2);
    vertices[0].position = {-1.0f, 0.0f, -2.0f};
    vertices[1].position = {1.0f, 2.0f, 2.0f};
    auto mesh = std::make_shared<KRGLTFMesh>(device, vertices, std::vector<std::uint32_t>{0, 1, 0}, nullptr,
                                             std::vector<glm::vec4>{});
    mesh->computeAABB();
    for (int f = 0; f < frames; ++f) {
        KRGLTFMorphTarget target;
        target.positionDeltas.assign(6, static_cast<float>(f));
        mesh->addMorphTarget(std::move(target));
    }
    auto model = std::make_shared<KRGLTFModel>("framed");
    model->addMesh(mesh);
    return model;
}

class GlbCreatureBody : public testing::Test {
protected:
    void SetUp() override
    {
        character = std::make_shared<KRGLTFCharacterModel>(device);
        ASSERT_TRUE(character->addAnimation("walk", framedModel(device, 200), 100, nullptr));
        ASSERT_TRUE(character->addAnimation("run", framedModel(device, 4), 10, nullptr));
        body = std::make_unique<KRAIRenderBackendGLB>(character);
    }
    void TearDown() override
    {
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }

    krtest::RecordingProgram& program() const { return *device.programs.back(); }

    RecordingDevice device;
    std::shared_ptr<KRGLTFCharacterModel> character;
    std::unique_ptr<KRAIRenderBackendGLB> body;
};

TEST_F(GlbCreatureBody, AnimationStepsComeFromTheClockWithHitchesAsOneFrameAndNoStepBack)
{
    // "walk" plays 100 frames a second, so frame + blend shows the time advanced × 100.
    const struct {
        const char* name;
        double time;
        int frameA;
        float blend;
        bool changed;
    } steps[] = {
        {"walk", 5.0, 0, 0.0f, false},   // a new name restarts timing: no advance
        {"walk", 5.5, 1, 0.6f, true},    // a 0.5 s hitch counts as 0.016 s
        {"walk", 5.4, 1, 0.6f, false},   // a step back advances nothing
        {"walk", 5.45, 6, 0.6f, true},   // 0.05 s from the last time given
        {"run", 9.0, 0, 0.0f, false},    // switching restarts timing; the switch itself showed frame 0
        {"run", 9.05, 0, 0.5f, false},
    };
    for (const auto& step : steps) {
        const bool changed = body->updateAnimation(step.name, step.time, 123.0, true, false, false);
        EXPECT_EQ(changed, step.changed) << step.name << " " << step.time;
        EXPECT_EQ(body->getAnimationFrameA(), step.frameA) << step.name << " " << step.time;
        EXPECT_NEAR(body->getAnimationBlend(), step.blend, 1e-3f) << step.name << " " << step.time;
    }
}

TEST_F(GlbCreatureBody, AnimationBoxesAddTheBlendedFrameBoxToTheStaticBoxAndClampFramesToTheLast)
{
    float bounds[6] = {};
    body->getStaticBounds(bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]);
    EXPECT_EQ(std::vector<float>(bounds, bounds + 6), (std::vector<float>{-1, 0, -2, 1, 2, 2}));

    const struct {
        int frameA, frameB;
        float blend, shift;
    } cases[] = {{1, 2, 0.5f, 1.5f}, {1, 9, 0.25f, 1.5f}, {7, 40, 0.0f, 3.0f}, {0, 0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        MeshAabb box;
        ASSERT_TRUE(body->getAnimationAABB("run", c.frameA, c.frameB, c.blend, box));
        EXPECT_EQ(box.min, glm::vec3(-1, 0, -2) + c.shift) << c.frameA << " " << c.frameB;
        EXPECT_EQ(box.max, glm::vec3(1, 2, 2) + c.shift) << c.frameA << " " << c.frameB;
    }
    MeshAabb untouched{glm::vec3(7.0f), glm::vec3(8.0f)};
    EXPECT_FALSE(body->getAnimationAABB("swim", 0, 0, 0.0f, untouched));
    EXPECT_EQ(untouched.min, glm::vec3(7.0f));

    KRAIRenderBackendGLB empty(nullptr);
    EXPECT_FALSE(empty.getAnimationAABB("run", 0, 0, 0.0f, untouched));
    EXPECT_FALSE(empty.updateAnimation("run", 1.0, 0.0, true, false, false));
    EXPECT_EQ(empty.getAnimationDurationMs("run"), 0);
}

TEST_F(GlbCreatureBody, LivingBodiesAreCounted)
{
    const int before = KRAIRenderBackendGLB::liveInstances();
    {
        KRAIRenderBackendGLB other(character);
        EXPECT_EQ(KRAIRenderBackendGLB::liveInstances(), before + 1);
    }
    EXPECT_EQ(KRAIRenderBackendGLB::liveInstances(), before);
}

TEST_F(GlbCreatureBody, NothingIsDrawnWithoutTheSharedProgramOrACurrentAnimationAndTheProgramIsFetchedLater)
{
    body->render(nullptr);
    EXPECT_TRUE(device.draws.empty());
    KRPBRMaterial::setShaderDevice(&device);
    body->render(nullptr); // no animation chosen yet
    EXPECT_TRUE(device.draws.empty());
    body->updateAnimation("walk", 1.0, 0.0, true, false, false);
    body->render(nullptr);
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(GlbCreatureBody, ADrawSetsTheFramesBendsAndMorphTexturesAndDrawsOneInstanceAtTheMatrix)
{
    KRPBRMaterial::setShaderDevice(&device);
    body->updateAnimation("walk", 1.0, 0.0, true, false, false);
    body->updateAnimation("walk", 1.025, 0.0, true, false, false);
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 2.0f, -4.0f));
    body->uploadInstanceMatrix(placed);
    body->setBodyBend(0.25f);
    body->setPitchBend(-0.5f);
    body->setCharacterScale(1.5f);
    body->render(nullptr);

    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].instanceCount, 1);
    const krtest::RecordingProgram& drawn = program();
    const std::pair<const char*, std::vector<float>> uniforms[] = {
        {"useAnimation", {1}},        {"animationFrameA", {2}},  {"animationFrameB", {3}},
        {"animationNumVertices", {2}}, {"animationTexture", {6}}, {"useAnimatedNormals", {0}},
        {"useCrossFade", {0}},        {"bodyBend", {0.25f}},     {"pitchBend", {-0.5f}},
        {"characterScale", {1.5f}},
    };
    for (const auto& [name, values] : uniforms) {
        EXPECT_EQ(drawn.last(name), values) << name;
    }
    EXPECT_NEAR(drawn.last("animationBlend").at(0), 0.5f, 1e-3f);
    EXPECT_NE(drawn.boundTexture("animationTexture"), nullptr);
    EXPECT_EQ(drawn.count("crossFadeBlend"), 0);
    bool matrixWritten = false;
    for (const auto& buffer : device.buffers) {
        if (buffer->bytes.size() == sizeof(glm::mat4)) {
            glm::mat4 written;
            std::memcpy(&written, buffer->bytes.data(), sizeof written);
            matrixWritten = matrixWritten || written == placed;
        }
    }
    EXPECT_TRUE(matrixWritten);
}

TEST_F(GlbCreatureBody, ACrossFadeBindsThePreviousAnimationsFramesAndTexture)
{
    KRPBRMaterial::setShaderDevice(&device);
    body->updateAnimation("walk", 1.0, 0.0, true, false, false);
    body->updateAnimation("walk", 1.03, 0.0, true, false, false);
    ASSERT_TRUE(character->crossFadeTo("run", 0.5f));
    body->render(nullptr);

    const krtest::RecordingProgram& drawn = program();
    EXPECT_EQ(drawn.last("useCrossFade"), std::vector<float>{1});
    EXPECT_GT(drawn.last("crossFadeBlend").at(0), 0.0f);
    EXPECT_EQ(drawn.last("prevAnimationFrameA"), std::vector<float>{3});
    EXPECT_EQ(drawn.last("prevAnimationFrameB"), std::vector<float>{4});
    EXPECT_EQ(drawn.last("prevAnimationTexture"), std::vector<float>{7});
    ASSERT_NE(drawn.boundTexture("prevAnimationTexture"), nullptr);
    EXPECT_NE(drawn.boundTexture("prevAnimationTexture"), drawn.boundTexture("animationTexture"));
    EXPECT_EQ(drawn.count("prevAnimationNormalTexture"), 0);
}

TEST_F(GlbCreatureBody, FrameInputsReachTheSharedProgramOnlyWhileABodyLivesAndStandInForAMissingMap)
{
    KRPBRMaterial::setShaderDevice(&device);
    Camera camera(glm::vec3(1.0f, 2.0f, 3.0f), 1.0f, 1.5f, 0.5f, 1000.0f);
    const glm::vec3 light(0.0f, -1.0f, 0.0f);
    body.reset();
    ASSERT_EQ(KRAIRenderBackendGLB::liveInstances(), 0);
    KRAIRenderBackendGLB::configureFrameUniforms(camera, nullptr, nullptr, light);
    EXPECT_TRUE(device.programs.empty());

    KRAIRenderBackendGLB living(character);
    KRAIRenderBackendGLB::configureFrameUniforms(camera, nullptr, nullptr, light);
    const std::pair<const char*, std::vector<float>> uniforms[] = {
        {"terrainWidth", {512}}, {"terrainHeight", {512}}, {"tileWidth", {16}},   {"lightDirection", {0, -1, 0}},
        {"cameraPos", {1, 2, 3}}, {"lightningReveal", {1}}, {"lightGridOn", {0}}, {"airlightEnabled", {1}},
        {"ambientBoost", {0}},    {"windInfluence", {0}},
    };
    for (const auto& [name, values] : uniforms) {
        EXPECT_EQ(program().last(name), values) << name;
    }
    EXPECT_EQ(program().count("distanceColor"), 0); // no resource file, no fade colour
}

// A GLB triangle with the given number of whole-body morph frames.
std::filesystem::path writeFramedGlb(const std::filesystem::path& path, int frames)
{
    krtest::GltfWriter writer;
    tinygltf::Primitive primitive = writer.triangle();
    for (int f = 0; f < frames; ++f) {
        primitive.targets.push_back(
            {{"POSITION", writer.addFloats(std::vector<float>(9, static_cast<float>(f)), TINYGLTF_TYPE_VEC3)}});
    }
    tinygltf::Node node;
    node.mesh = writer.addMesh({primitive});
    writer.setScene({writer.addNode(node)});
    EXPECT_TRUE(writer.write(path, true));
    return path;
}

TEST(GlbCreatureSpawn, AnimationsThatDoNotLoadOrAreRefusedAreLoggedAndSkippedAndNoneLeavesNoBody)
{
    krtest::TerrainMapFixture fixture;
    fixture.loadResources(krtest::LegacyRscWriter(4).texture(0x7C00));
    const std::string walk = writeFramedGlb(fixture.folder / "walk.glb", 3).string();
    const std::string still = writeFramedGlb(fixture.folder / "still.glb", 0).string();
    const std::string missing = (fixture.folder / "missing.glb").string();
    const std::shared_ptr<V2MapFile> map; // a body keeps whatever map it is given

    testing::internal::CaptureStdout();
    auto body = KRAIRenderBackendGLB::forSpawn(
        {{"walk", walk, "", 12}, {"lost", missing, "", 10}, {"still", still, "", 10}}, map, fixture.resources, "raptor");
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(body, nullptr);
    EXPECT_THAT(log, testing::HasSubstr("[Spawner] Failed to load GLB animation 'lost' from: " + missing + "\n"));
    EXPECT_THAT(log, testing::HasSubstr("[Spawner] Failed to add GLB animation: still\n"));
    EXPECT_THAT(log, testing::HasSubstr("[Spawner] Created GLB character model with 1 animations\n"));
    EXPECT_TRUE(body->hasAnimation("walk"));
    EXPECT_EQ(body->getAnimationDurationMs("walk"), 250); // 3 frames at 12 a second
    EXPECT_FALSE(body->hasAnimation("still"));
    EXPECT_EQ(body->getModelIdentifier(), "raptor");

    testing::internal::CaptureStdout();
    EXPECT_EQ(KRAIRenderBackendGLB::forSpawn({{"lost", missing, "", 10}}, map, fixture.resources, "raptor"), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("[Spawner] GLB character model is invalid (no animations loaded)\n"));
    EXPECT_EQ(KRAIRenderBackendGLB::forSpawn({}, map, fixture.resources, "raptor"), nullptr);
}

TEST(GlbCreatureFrame, TheMapGivesTheTerrainSizeAndTheDayFadeColourIsBrightenedAndCapped)
{
    krtest::TerrainMapFixture fixture;
    fixture.loadResources(krtest::LegacyRscWriter(4).texture(0x7C00).skyColours({0, 0, 0}, {51, 255, 102}, {0, 0, 0}));
    const auto map = fixture.load(krtest::LegacyMapWriter(KRMapType::Small));
    KRPBRMaterial::setShaderDevice(&fixture.device);
    KRAIRenderBackendGLB living(nullptr);
    const Camera camera(glm::vec3(0.0f), 1.0f, 1.5f, 0.5f, 1000.0f);
    KRAIRenderBackendGLB::configureFrameUniforms(camera, map.get(), fixture.resources.get(), glm::vec3(0, -1, 0));

    const krtest::RecordingProgram& program = *fixture.device.programs.back();
    EXPECT_EQ(program.last("terrainWidth"), std::vector<float>{256});
    EXPECT_EQ(program.last("terrainHeight"), std::vector<float>{256});
    EXPECT_EQ(program.last("tileWidth"), std::vector<float>{16});
    const std::vector<float> distance = program.last("distanceColor");
    ASSERT_EQ(distance.size(), 4u);
    EXPECT_NEAR(distance[0], 0.24f, 1e-5f);
    EXPECT_EQ(distance[1], 1.0f);
    EXPECT_NEAR(distance[2], 0.48f, 1e-5f);
    EXPECT_EQ(distance[3], fixture.resources->getFadeColor().w);
    KRPBRMaterial::releaseShaders();
    KRPBRMaterial::setShaderDevice(nullptr);
}

} // namespace
