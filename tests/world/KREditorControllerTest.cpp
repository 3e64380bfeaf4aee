// The map editor's free camera: where it starts, the three flying speeds, level strafing, and
// the tile and ground queries off and beyond the map.
#include "TerrainMapFixture.h"

#include "world/KREditorController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using krtest::LegacyMapWriter;

std::unique_ptr<KREditorController> editorCamera(std::shared_ptr<V2MapFile> map)
{
    return std::make_unique<KREditorController>(256.0f, 256.0f, 16.0f, std::move(map), nullptr, 1.0f,
                                                AspectRatio::Wide, 1.0f, 5000.0f);
}

TEST(EditorController, StartsFiftyUnitsOverTheMiddleOfTheMap)
{
    krtest::TerrainMapFixture fixture;
    const auto map = fixture.loadFlat();
    map->setGroundLevelAt(128, 128, 40.0f, 0.0f);   // as the terrain build writes it
    const auto flying = editorCamera(map);
    EXPECT_EQ(flying->getPosition(), glm::vec3(2048.0f, 40.0f + 50.0f, 2048.0f));
    EXPECT_EQ(flying->getCamera()->position, flying->getPosition());
    EXPECT_EQ(flying->getControllerType(), "editor");

    const auto unbound = editorCamera(nullptr);
    EXPECT_FLOAT_EQ(unbound->getPosition().y, 50.0f);
    EXPECT_FLOAT_EQ(unbound->getTerrainHeightAtPosition(), 0.0f);
}

TEST(EditorController, FliesAtFiftyTwoHundredAndSixHundredUnitsASecond)
{
    const auto flying = editorCamera(nullptr);
    flying->lookAt({0.0f, 0.0f, 2.0f});
    EXPECT_EQ(flying->lookDirection, glm::vec3(0.0f, 0.0f, 1.0f));
    for (const auto& [modifier, speed] : {std::pair{0.25f, 50.0f}, {1.0f, 200.0f}, {3.0f, 600.0f}}) {
        SCOPED_TRACE(modifier);
        flying->setPosition({0.0f, 0.0f, 0.0f});
        flying->setSpeedModifier(modifier);
        flying->moveForward(1.0f);
        EXPECT_FLOAT_EQ(flying->getPosition().z, speed);
        EXPECT_FLOAT_EQ(flying->currentSpeed(), speed);
        EXPECT_EQ(flying->getCamera()->position, flying->getPosition());
    }

    const float down = glm::radians(89.0f);
    flying->lookAt({0.0f, -std::sin(down), std::cos(down)});
    flying->setSpeedModifier(1.0f);
    flying->setPosition({0.0f, 100.0f, 0.0f});
    flying->strafeRight(1.0f);
    EXPECT_NEAR(flying->getPosition().x, -200.0f, 1e-3f) << "right of +z is -x";
    EXPECT_FLOAT_EQ(flying->getPosition().y, 100.0f) << "strafing is level";
    EXPECT_NEAR(flying->getPosition().z, 0.0f, 1e-3f);
    flying->moveForward(1.0f);
    EXPECT_LT(flying->getPosition().y, 0.0f) << "forward while looking down descends";
    flying->moveUp(-0.5f);
    flying->setElevation(7.0f);
    EXPECT_FLOAT_EQ(flying->getCamera()->position.y, 7.0f);
}

TEST(EditorController, TileAndGroundQueriesTruncateAndClampOntoTheMap)
{
    krtest::TerrainMapFixture fixture;
    const auto map = fixture.loadFlat();
    for (const auto& [x, ground] : {std::pair{0, 20.0f}, {1, 30.0f}, {128, 40.0f}, {255, 120.0f}}) {
        map->setGroundLevelAt(x, 6, ground, 0.0f);
    }
    const auto flying = editorCamera(map);
    struct Case {
        float x;
        int tileX;
        float ground;
    };
    const Case cases[] = {
        {-20.0f, -1, 20.0f}, {-10.0f, 0, 20.0f}, {20.0f, 1, 30.0f}, {2060.0f, 128, 40.0f}, {9000.0f, 562, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        flying->setPosition({c.x, 300.0f, 100.0f});
        EXPECT_EQ(flying->getTileX(), c.tileX);
        EXPECT_EQ(flying->getTileZ(), 6);
        EXPECT_FLOAT_EQ(flying->getTerrainHeightAtPosition(), c.ground);
    }
}

} // namespace
