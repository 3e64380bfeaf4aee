// The shadow manager on the recording device: the light frames (elevation floor, flat maps, local
// distances, texel snapping, vertical beams, cycle steps, an overhead sun), the background
// re-bake (threshold, budget, swap), the pass brackets, the alpha-test choice and the map hash.
#include "support/RecordingDevice.h"
#include "WorldModelShapes.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "player/core/Transform.h"

#include <cmath>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace shadow_manager_test {

using krtest::ShapeBuilder;

bool finite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) return false;
        }
    }
    return true;
}

bool near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) { return glm::length(a - b) <= tolerance; }

// One row: a name and a check that answers an empty text when it holds, else what went wrong.
struct FrameCase {
    const char* name;
    std::function<std::string()> check;
};

TEST(KRShadowManagerFrames, LightFramesFollowTheirRules)
{
    const FrameCase cases[] = {
        {"a horizontal light is a sun at the 0.06 floor on the other side",
         [] {
             KRShadowManager manager;
             manager.setLightDirection({1.0f, 0.0f, 0.0f});
             const auto frame = manager.buildLightFrame(glm::vec3(0.0f), 100.0f);
             const glm::vec3 toSun = glm::normalize(glm::vec3(-1.0f, 0.06f, 0.0f));
             return near(glm::normalize(frame.lightPosition), toSun) && finite(frame.lightSpaceMatrix)
                        ? std::string()
                        : "eye not along (-1, 0.06, 0)";
         }},
        {"a light travelling upward is grazing too",
         [] {
             return near(KRShadowManager::directionToSun({0.0f, 0.5f, 1.0f}), glm::normalize(glm::vec3(0, 0.06f, -1)))
                        ? std::string()
                        : "not floored";
         }},
        {"a flat map keeps the static light 4 radii + 100 away",
         [] {
             KRShadowManager manager;
             manager.setTerrainHeightRange(10.0f, 30.0f);
             const auto frame = manager.buildLightFrame(glm::vec3(5.0f), 250.0f);
             return frame.lightDistance == 1100.0f ? std::string() : "distance " + std::to_string(frame.lightDistance);
         }},
        {"an overhead sun gives a finite static frame",
         [] {
             KRShadowManager manager;
             manager.setLightDirection({0.0f, -1.0f, 0.0f});
             const auto frame = manager.buildLightFrame(glm::vec3(100.0f, 0.0f, 100.0f), 500.0f);
             const glm::vec4 centre = frame.lightSpaceMatrix * glm::vec4(100.0f, 0.0f, 100.0f, 1.0f);
             return finite(frame.lightSpaceMatrix) && std::abs(centre.x) < 1e-3f && std::abs(centre.y) < 1e-3f
                        ? std::string()
                        : "not finite or centre off axis";
         }},
        {"local distances and far planes are multiples of 64, the distance at least 400",
         [] {
             for (const glm::vec3 direction : {glm::vec3(0, -1, 0), glm::vec3(1, -1, 0), glm::vec3(1, -0.01f, 0.3f)}) {
                 const auto frame = KRShadowManager::localLightFrame({3, 7, 9}, 384.0f, direction, -20.0f, 90.0f, 4096);
                 if (std::fmod(frame.lightDistance, 64.0f) != 0.0f || std::fmod(frame.farPlane, 64.0f) != 0.0f ||
                     frame.lightDistance < 400.0f || frame.nearPlane != 0.1f || !finite(frame.lightSpaceMatrix)) {
                     return "distance " + std::to_string(frame.lightDistance) + " far " + std::to_string(frame.farPlane);
                 }
             }
             return std::string();
         }},
        {"positions in one texel cell share the local matrix, the next cell does not",
         [] {
             // Overhead sun with up (0, 0, 1): view x runs along world -x; cells are 0.5 wide.
             const glm::vec3 down(0.0f, -1.0f, 0.0f);
             const auto at = [&](float x) {
                 return KRShadowManager::localLightFrame({x, 0, 0}, 256.0f, down, 0.0f, 10.0f, 1024).lightSpaceMatrix;
             };
             if (at(10.1f) != at(10.3f)) return std::string("same cell, different matrices");
             if (at(10.1f) == at(10.7f)) return std::string("next cell, same matrix");
             return std::string();
         }},
        {"a vertical beam uses up (0, 0, 1) and its right is cross(d, x)",
         [] {
             KRShadowManager manager;
             manager.calculateFlashlightMatrices({0, 50, 0}, {0, -3, 0});
             const glm::vec3 expected = glm::normalize(glm::cross(glm::vec3(0, -1, 0), glm::vec3(1, 0, 0)));
             const glm::vec4 ahead = manager.flashlightSpaceMatrix * glm::vec4(0, 10, 0, 1);
             return finite(manager.flashlightSpaceMatrix) && near(manager.flashlightRight, expected) &&
                            std::abs(ahead.x / ahead.w) < 1e-4f
                        ? std::string()
                        : "degenerate beam frame";
         }},
        {"cycle positions within one of 207360 steps give one direction",
         [] {
             KRShadowManager a;
             KRShadowManager b;
             const glm::vec3 start(1.0f, 0.2f, 0.1f);
             const double step = 1.0 / 207360.0;
             a.followCycle({0, 1, 0}, start, 1000.0 * step + 0.1 * step);
             b.followCycle({0, 1, 0}, start, 1000.0 * step + 0.8 * step);
             KRShadowManager c;
             c.followCycle({0, 1, 0}, start, 1001.0 * step + 0.1 * step);
             if (a.lightDirection != b.lightDirection) return std::string("one step, two directions");
             if (a.lightDirection == c.lightDirection) return std::string("next step did not move");
             return a.lightDirection.y < 0.0f && a.shadingLightDirection == glm::vec3(0, -1, 0)
                        ? std::string()
                        : "light not travelling down";
         }},
        {"a light moved with a current static frame keeps its eye on the frame",
         [] {
             KRShadowManager manager;
             manager.calculateLightMatrices({10, 0, 10}, 100.0f);
             manager.setLightDirection({-1.0f, -1.0f, 0.0f});
             const glm::vec3 expected = glm::vec3(10, 0, 10) + manager.lightDistance * glm::normalize(glm::vec3(1, 1, 0));
             return near(manager.lightPosition, expected, 1e-2f) ? std::string() : "eye left behind";
         }},
    };
    for (const FrameCase& row : cases) {
        EXPECT_EQ(row.check(), "") << row.name;
    }
}

TEST(KRShadowManagerFrames, TallObjectsReachFurtherUnderALowSun)
{
    KRShadowManager manager;
    manager.setLightDirection({1.0f, -1.0f, 0.0f});
    EXPECT_NEAR(2560.0f / 16.0f * manager.shadowReachFactor(), 160.0f, 1e-3f);
    manager.setLightDirection({1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(2560.0f / 16.0f * manager.shadowReachFactor(), 640.0f);
}

struct ShadowManagerOnDevice : testing::Test {
    krtest::RecordingDevice device;
    KRShadowManager manager{KRShadowMapSizes{64, 32, 16}};
    std::unique_ptr<KRWorldModel> model;

    void SetUp() override
    {
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        KRTexture::setDevice(&device);
        testing::internal::CaptureStdout();
        manager.initialize(device, "runtime/shaders");
        model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = ShapeBuilder().box({-8, 0, -8}, {8, 32, 8}).source();
        model->buildFromMesh(source);
        for (int i = 0; i < 5; ++i) {
            model->addNear(Transform(glm::vec3(40.0f * i, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
        }
        model->updateNearInstances();
        model->buildInstanceCells(128.0f);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        model.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    int drawsInLastPass() const { return device.passes.empty() ? -1 : device.passes.back().draws; }
};

TEST_F(ShadowManagerOnDevice, InitializeMakesSquareDepthMapsAndThreePrograms)
{
    ASSERT_GE(device.programs.size(), 3u) << "the manager's three come first";
    EXPECT_EQ(device.programs[0]->desc.vertex, "runtime/shaders/shadow_depth.vs");
    EXPECT_EQ(device.programs[1]->desc.vertex, "runtime/shaders/shadow_depth_instanced.vs");
    EXPECT_EQ(device.programs[2]->desc.vertex, "runtime/shaders/shadow_depth_animated.vs");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(device.programs[i]->desc.fragment, "runtime/shaders/shadow_depth.fs");
    const struct {
        const char* label;
        int side;
    } maps[] = {{"Static shadow map", 64}, {"Local shadow map", 32}, {"Flashlight shadow map", 16}};
    for (const auto& expected : maps) {
        const auto record = device.last(expected.label);
        ASSERT_NE(record, nullptr) << expected.label;
        EXPECT_EQ(record->desc.format, KRRhiFormat::Depth24);
        EXPECT_EQ(record->desc.width, expected.side);
        EXPECT_EQ(record->desc.height, expected.side);
        EXPECT_EQ(record->desc.usage, 5);
        EXPECT_EQ(record->desc.sampler.wrapS, 3);
        EXPECT_EQ(record->desc.sampler.borderColor, 2) << "outside the map reads as lit";
        EXPECT_EQ(record->uploads.count({0, 0}), 1u) << "storage made before the first pass";
    }
    EXPECT_EQ(device.last("Static shadow map (back)"), nullptr) << "made on the first re-bake only";
}

TEST_F(ShadowManagerOnDevice, ReBakeStartsAtTwoDegreesAndSwapsOnlyWhenEveryInstanceIsDrawn)
{
    int callbacks = 0;
    manager.generateShadowMapWithCallback({model.get()}, glm::vec3(80, 0, 0), 200.0f,
                                          [&](ShaderProgram*, const glm::mat4&) { ++callbacks; });
    ASSERT_EQ(callbacks, 1);
    EXPECT_EQ(drawsInLastPass(), 5) << "the bake draws every instance once";
    KRRhiTexture* bakedMap = manager.staticMap.texture.get();
    const glm::vec3 baked = manager.bakedLightDirection;

    const auto turnedBy = [&](float degrees) {
        const float a = glm::radians(degrees);
        return glm::vec3(std::sin(a), -std::cos(a), 0.0f);
    };
    manager.setLightDirection(turnedBy(1.9f));
    const std::size_t passesBefore = device.passes.size();
    manager.updateStaticRebake(2.0f, 0);
    EXPECT_EQ(device.passes.size(), passesBefore) << "1.9 degrees starts nothing";
    EXPECT_FALSE(manager.rebakeInProgress);

    manager.setLightDirection(turnedBy(2.05f));
    testing::internal::CaptureStdout();
    manager.updateStaticRebake(2.0f, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(manager.rebakeInProgress);
    EXPECT_EQ(callbacks, 2) << "the start frame replays the scene callback";
    EXPECT_EQ(drawsInLastPass(), 0);
    EXPECT_NE(device.last("Static shadow map (back)"), nullptr);

    // Budget 0 draws one instance a frame, like budget 1; the map swaps with the fifth.
    for (int frame = 1; frame <= 5; ++frame) {
        EXPECT_EQ(manager.staticMap.texture.get(), bakedMap) << "swapped early, frame " << frame;
        manager.updateStaticRebake(2.0f, 0);
        EXPECT_EQ(drawsInLastPass(), 1) << "frame " << frame;
        EXPECT_FALSE(device.passes.back().desc.depth.load == KRRhiLoadClear) << "later frames keep the depth";
    }
    EXPECT_NE(manager.staticMap.texture.get(), bakedMap);
    EXPECT_FALSE(manager.rebakeInProgress);
    EXPECT_NE(manager.bakedLightDirection, baked);
    EXPECT_EQ(manager.bakedLightDirection, manager.lightDirection);
}

TEST_F(ShadowManagerOnDevice, PassesRebindTheTargetTheyFoundAndSetTheirSwayBand)
{
    KRWorldModel::s_swayShadowCutoff = 0.15f;
    device.bound.framebuffer = 77;
    struct Row {
        const char* label;
        std::function<void()> begin;
        std::function<void()> end;
        float swayMax;
    };
    const Row rows[] = {
        {"Static shadows", [&] { manager.beginShadowPass(); }, [&] { manager.endShadowPass(); }, 0.15f},
        {"Local shadows", [&] { manager.beginDynamicShadowPass({0, 0, 0}, 100.0f); },
         [&] { manager.endDynamicShadowPass(); }, 2.0f},
        {"Flashlight shadows", [&] { manager.beginFlashlightShadowPass({0, 10, 0}, {0, 0, -1}); },
         [&] { manager.endFlashlightShadowPass(); }, 2.0f},
    };
    for (const Row& row : rows) {
        const std::size_t rebinds = device.rebinds.size();
        row.begin();
        ASSERT_STREQ(device.passes.back().desc.label, row.label);
        EXPECT_EQ(device.passes.back().desc.depth.load, KRRhiLoadClear) << row.label;
        EXPECT_EQ(device.programs[0]->last("swayMax"), std::vector<float>{row.swayMax}) << row.label;
        row.end();
        ASSERT_EQ(device.rebinds.size(), rebinds + 1) << row.label;
        EXPECT_EQ(device.rebinds.back().framebuffer, 77u) << row.label;
    }
    KRWorldModel::s_swayShadowCutoff = 0.15f;
}

TEST_F(ShadowManagerOnDevice, WorldObjectCastersLeanWithTheTreesOrNotAtAll)
{
    const auto instanced = std::find_if(device.programs.begin(), device.programs.end(), [](const auto* program) {
        return program->desc.vertex.ends_with("shadow_depth_instanced.vs");
    });
    ASSERT_NE(instanced, device.programs.end());
    const krtest::RecordingProgram& program = **instanced;
    int leans = 0;
    const KRShadowManager::CasterLean lean = [&](KRRhiShaderProgram& target) {
        ++leans;
        target.setInt("uFlexCount", 3);
    };
    manager.beginDynamicShadowPass({0, 0, 0}, 400.0f);
    manager.renderDynamicRigidCasters({model.get()}, {0, 0, 0}, 400.0f, lean);
    manager.endDynamicShadowPass();
    EXPECT_EQ(leans, 1);
    EXPECT_EQ(program.last("uFlexCount"), std::vector<float>{3.0f});
    EXPECT_EQ(program.last("uPushModelBase"), std::vector<float>{model->boundsMin.y});
    EXPECT_EQ(program.last("uPushModelSpan"), std::vector<float>{model->boundsMax.y - model->boundsMin.y});

    manager.beginFlashlightShadowPass({0, 20, 60}, {0, 0, -1});
    manager.renderFlashlightCasters({model.get()}, {0, 20, 60}, 500.0f);
    manager.endFlashlightShadowPass();
    EXPECT_EQ(program.last("uFlexCount"), std::vector<float>{0.0f}) << "no lean given: none left over";
}

TEST_F(ShadowManagerOnDevice, AMapWithoutTargetBeginsNothing)
{
    KRShadowManager bare;
    testing::internal::CaptureStdout();
    bare.beginShadowPass();
    bare.beginDynamicShadowPass({0, 0, 0}, 10.0f);
    bare.endDynamicShadowPass();
    bare.generateShadowMapWithCallback({model.get()}, glm::vec3(0.0f), 10.0f, nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(device.passes.empty());
    EXPECT_NE(log.find("FATAL ERROR: Cannot begin shadow pass - shadow map not initialized!"), std::string::npos);
    EXPECT_NE(log.find("FATAL ERROR: Shadow map not initialized!"), std::string::npos);
}

TEST_F(ShadowManagerOnDevice, ClassicObjectShadowsKeepModelsOutOfSunMapsAndTheHash)
{
    KRShadowManager::s_classic_object_shadows_active = true;
    manager.setLightDirection({0.0f, -1.0f, 0.0f});
    EXPECT_EQ(manager.generateMapHash({model.get()}),
              std::to_string(std::hash<std::string>{}("algo=5-lightflags|0,-1,0|")));
    manager.generateShadowMapWithCallback({model.get()}, glm::vec3(0.0f), 200.0f, nullptr);
    EXPECT_EQ(drawsInLastPass(), 0);
    manager.beginFlashlightShadowPass({0, 20, 60}, {0, 0, -1});
    manager.renderFlashlightCasters({model.get()}, {0, 20, 60}, 500.0f);
    manager.endFlashlightShadowPass();
    EXPECT_EQ(drawsInLastPass(), 1) << "the flashlight still sees world models";
    KRShadowManager::s_classic_object_shadows_active = false;
    EXPECT_NE(manager.generateMapHash({model.get()}),
              std::to_string(std::hash<std::string>{}("algo=5-lightflags|0,-1,0|")));
}

TEST_F(ShadowManagerOnDevice, AlphaTestOnlyBelowA0999OpaqueShare)
{
    const struct {
        int holes; // texels without the opaque bit, of 1000
        bool alphaTested;
    } rows[] = {{0, false}, {1, false}, {2, true}, {30, true}};
    for (const auto& row : rows) {
        std::vector<std::uint16_t> texels(1000, 0x8000 | 0x7C00);
        for (int i = 0; i < row.holes; ++i) texels[i] = 0;
        model->getGeometry()->texture = std::make_shared<KRTexture>(texels, texels.size(), 25, 40, true, true, 1);
        manager.bindAlphaTest(*manager.shadowProgram, *model->getGeometry());
        EXPECT_EQ(device.programs[0]->last("enableAlphaTest"), std::vector<float>{row.alphaTested ? 1.0f : 0.0f})
            << row.holes << " holes, share " << model->getGeometry()->texture->opaqueShare();
        EXPECT_EQ(device.programs[0]->boundTexture("alphaTexture") != nullptr, row.alphaTested) << row.holes;
    }
}

} // namespace shadow_manager_test
