// Placing static objects: the model cache, entries shared per model, heights and matrices,
// loading from the configuration, and layers.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "legacy/assets/V2MapFile.h"
#include "world/KRGLTFModel.h"
#include "world/StaticObjectFixture.h"

namespace static_object_manager_test {

using krtest::StaticObjectFixture;

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(StaticObjectManager, ObjectsOfOneFileShareAnEntry)
{
    StaticObjectFixture f;
    const std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
    f.manager.initialize(map.get(), nullptr);
    const std::string cube = f.cube();
    testing::internal::CaptureStdout();
    f.manager.loadFromConfig({StaticObjectFixture::place(cube, {1, 0, 1}), StaticObjectFixture::place(cube, {4, 0, 4}),
                              StaticObjectFixture::place((f.folder / "missing.gltf").string(), {2, 0, 2})});
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.manager.getEntries().size(), 1u);
    EXPECT_EQ(f.manager.getTotalInstanceCount(), 2u);
    EXPECT_EQ(f.manager.getEntries()[0].model->getInstances().size(), 2u) << "uploaded";
    EXPECT_NE(log.find("[StaticObjectManager] Loading 3 static object(s)...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[StaticObjectManager] Loaded 1 unique model(s) with 2 total instance(s)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[StaticObjectManager] Instance at tile (4, 4) -> world (64, "), std::string::npos) << log;
    EXPECT_NE(log.find(" [collision: stone]\n"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "[StaticObjectManager] Failed to load: "), 1u) << log;

    testing::internal::CaptureStdout();
    EXPECT_EQ(f.manager.modelFor((f.folder / "missing.gltf").string()), nullptr);
    EXPECT_EQ(occurrences(testing::internal::GetCapturedStdout(), "Failed to load"), 1u) << "failures are not cached";
    EXPECT_EQ(f.manager.getEntries().size(), 1u);
}

TEST(StaticObjectManager, TheFirstAnimationAModelHasIsSetForAllItsCopies)
{
    StaticObjectFixture f;
    const std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
    f.manager.initialize(map.get(), nullptr);
    const std::string rising = f.risingCube();
    ConfigStaticObject missing = StaticObjectFixture::place(rising, {1, 0, 1});
    missing.animation = "walk";
    ConfigStaticObject plain = StaticObjectFixture::place(rising, {2, 0, 1});
    ConfigStaticObject found = StaticObjectFixture::place(rising, {3, 0, 1});
    found.animation = "rise";
    ConfigStaticObject later = found;
    later.animation = "fall";
    testing::internal::CaptureStdout();
    f.manager.loadFromConfig({missing, plain, found, later});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[StaticObjectManager] Animation 'walk' not found in model: " + rising +
                       "\n  Available animations: 'rise' \n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[StaticObjectManager] Set animation 'rise' for model: " + rising + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("'fall'"), std::string::npos) << "no name is tried once one is set";
    EXPECT_EQ(f.manager.getTotalInstanceCount(), 4u);
}

TEST(StaticObjectManager, WithoutAMapNothingIsLoaded)
{
    StaticObjectFixture f;
    testing::internal::CaptureStdout();
    f.manager.loadFromConfig({StaticObjectFixture::place(f.cube(), {1, 0, 1})});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[StaticObjectManager] Cannot load objects - map not initialized\n");
    EXPECT_TRUE(f.manager.getEntries().empty());
    EXPECT_EQ(f.manager.addLayer({}, StaticLayerCulling::None), 1) << "an empty layer still gets its id";
    EXPECT_EQ(f.manager.addLayer({}, StaticLayerCulling::None), 2);
}

TEST(StaticObjectManager, HeightsFollowThePositionType)
{
    StaticObjectFixture f;
    const std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
    f.manager.initialize(map.get(), nullptr);
    struct Case {
        const char* what;
        std::int32_t type;
        glm::vec3 position;
        float expected;
    };
    const Case cases[] = {
        {"xyz ignores the offset", ConfigStaticObject::Xyz, {3, 40, 5}, 40.0f},
        {"ground adds it", ConfigStaticObject::Ground, {3, 40, 5}, map->getHeightAtWorldPosition({48, 0, 80}) + 7.0f},
        {"water of the clamped tile", ConfigStaticObject::Water, {-3, 40, 10000}, map->getWaterHeightAt(0, 255) + 7.0f},
    };
    for (const Case& c : cases) {
        ConfigStaticObject object = StaticObjectFixture::place("unused", c.position);
        object.positionType = c.type;
        object.heightOffset = 7.0f;
        EXPECT_FLOAT_EQ(f.manager.resolveYPosition(object), c.expected) << c.what;
    }
}

TEST(StaticObjectManager, ModelMatricesTurnAboutYThenXThenZAndScaleBySixteen)
{
    StaticObjectFixture f;
    const std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
    f.manager.initialize(map.get(), nullptr);
    ConfigStaticObject object = StaticObjectFixture::place("unused", {2, 5, 3});
    object.rotation = {0, 90, 0};
    const glm::mat4 m = f.manager.buildModelMatrix(object, 5.0f);
    EXPECT_EQ(glm::vec3(m[3]), glm::vec3(32, 5, 48));
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[c][r], 16.0f * turned[c][r], 1e-4f) << c << "," << r;

    object.rotation = {90, 90, 0};
    object.scale = {1, 2, 1};
    const glm::vec3 up = glm::vec3(f.manager.buildModelMatrix(object, 5.0f) * glm::vec4(0, 1, 0, 0));
    // Scaled to 32 up, turned about x onto +z, then about y onto +x.
    EXPECT_NEAR(up.x, 32.0f, 1e-3f);
    EXPECT_NEAR(up.y, 0.0f, 1e-3f);
    EXPECT_NEAR(up.z, 0.0f, 1e-3f);

    const WorldAABB box = KRStaticObjectManager::computeWorldAABB({-1, -1, -1}, {1, 1, 1},
                                                                  glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 1, 0}));
    EXPECT_NEAR(box.max.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box.min.z, -std::sqrt(2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(box.max.y, 1.0f);
}

TEST(StaticObjectManager, ForgettingAModel)
{
    StaticObjectFixture f;
    const std::string cube = f.cube();
    const std::string other = f.writeModel("other.gltf", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    f.manager.addLayer({StaticObjectFixture::place(cube, {0, 0, 0})}, StaticLayerCulling::None);
    const std::shared_ptr<KRGLTFModel> first = f.manager.modelFor(cube);
    f.manager.entryFor(f.manager.modelFor(other));
    ASSERT_EQ(f.manager.getEntries().size(), 2u);

    f.manager.forgetModel(other);
    EXPECT_EQ(f.manager.getEntries().size(), 1u) << "an empty entry goes with its model";
    f.manager.forgetModel(cube);
    f.manager.forgetModel("never cached");
    ASSERT_EQ(f.manager.getEntries().size(), 1u) << "an entry with instances stays";
    EXPECT_EQ(f.manager.getEntries()[0].model, first);
    EXPECT_NE(f.manager.modelFor(cube), first) << "the cache loads a second copy";

    const std::shared_ptr<KRGLTFModel> adopted = f.manager.modelFor(other);
    f.manager.adoptModel("camp:tent", adopted);
    f.manager.adoptModel("camp:tent", nullptr);
    EXPECT_EQ(f.manager.modelFor("camp:tent"), adopted);
}

} // namespace static_object_manager_test
