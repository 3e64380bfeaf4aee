// The map editor's free camera: where it starts, the three flying speeds, level strafing, the
// tile and ground queries off and beyond the map, and how it answers as a player controller.
#include "TerrainMapFixture.h"

#include "player/core/ICapsuleCollision.h"
#include "world/KREditorController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace {

using krtest::LegacyMapWriter;

// A capsule that tells when it is destroyed.
struct WatchedCapsule : ICapsuleCollision {
    explicit WatchedCapsule(bool& flag) : destroyed(flag) {}
    ~WatchedCapsule() override { destroyed = true; }
    bool& destroyed;
};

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

TEST(EditorController, AnswersAsABodilessPlayerControllerThatSeesEverything)
{
    const auto editor = editorCamera(nullptr);
    KRBasePlayerController& player = *editor;
    EXPECT_FLOAT_EQ(player.getSightRange(), 1000.0f);
    EXPECT_FLOAT_EQ(player.getHearingRange(), 1000.0f);
    EXPECT_FLOAT_EQ(player.getTerrainRadius(), 100.0f);
    EXPECT_TRUE(player.isOmniscient());

    player.setPosition({30.0f, 40.0f, 50.0f});
    player.setSpeedModifier(3.0f);
    player.kill(1.0);
    player.setSeaState(2.0f, 3.0f, 1.0);
    player.processRemoteCommand("jump", {1.0f});
    player.setStaticObjectManager(nullptr);
    bool capsuleDestroyed = false;
    player.setCapsuleCollision(std::make_unique<WatchedCapsule>(capsuleDestroyed));
    EXPECT_TRUE(capsuleDestroyed) << "a controller without a body discards the capsule";
    EXPECT_EQ(player.getPosition(), glm::vec3(30.0f, 40.0f, 50.0f));
    EXPECT_EQ(player.getWorldPosition(), glm::vec2(30.0f, 50.0f)) << "world x and z, not the map cell";
    EXPECT_EQ(player.getCamera()->position, player.getPosition());
    EXPECT_FLOAT_EQ(editor->currentSpeed(), 600.0f);

    struct Flag {
        const char* name;
        std::function<bool()> answer;
        bool expected;
    };
    const Flag flags[] = {
        {"isRemoteController", [&] { return player.isRemoteController(); }, false},
        {"isAlive", [&] { return player.isAlive(5.0); }, true},
        {"isDead", [&] { return player.isDead(); }, false},
        {"isUnderwater", [&] { return player.isUnderwater(); }, false},
        {"isTreadingWater", [&] { return player.isTreadingWater(); }, false},
        {"isWading", [&] { return player.isWading(); }, false},
        {"isInWater", [&] { return player.isInWater(); }, false},
        {"isCrouched", [&] { return player.isCrouched(); }, false},
        {"isJumping", [&] { return player.isJumping(); }, false},
        {"isWalkMode", [&] { return player.isWalkMode(); }, false},
        {"isInAIReachableArea", [&] { return player.isInAIReachableArea(); }, true},
    };
    for (const Flag& flag : flags) EXPECT_EQ(flag.answer(), flag.expected) << flag.name;

    struct Amount {
        const char* name;
        std::function<float()> answer;
        float expected;
    };
    const Amount amounts[] = {
        {"getWadingDepthRatio", [&] { return player.getWadingDepthRatio(); }, 0.0f},
        {"getCurrentWaterLevel", [&] { return player.getCurrentWaterLevel(); }, -3.4028235e38f},
        {"getWaterDepth", [&] { return player.getWaterDepth(); }, 0.0f},
        {"getCurrentSpeed", [&] { return player.getCurrentSpeed(); }, 0.0f},
        {"getPlayerHeight", [&] { return player.getPlayerHeight(); }, 10.0f},
        {"getRespawnCountdown", [&] { return player.getRespawnCountdown(5.0); }, 0.0f},
    };
    for (const Amount& amount : amounts) EXPECT_EQ(amount.answer(), amount.expected) << amount.name;

    glm::vec3 focus{7.0f};
    float radius = 9.0f;
    EXPECT_FALSE(player.deathWaterFocus(focus, radius));
    EXPECT_EQ(focus, glm::vec3(7.0f)) << "outputs untouched";
    EXPECT_FLOAT_EQ(radius, 9.0f);
}

TEST(EditorController, RebindingTheMapMovesTheGroundQueriesToTheNewMap)
{
    krtest::TerrainMapFixture fixture;
    const auto first = fixture.loadFlat();
    const auto second = fixture.loadFlat();
    first->setGroundLevelAt(3, 4, 20.0f, 0.0f);
    second->setGroundLevelAt(3, 4, 70.0f, 0.0f);
    const auto editor = editorCamera(first);
    editor->setPosition({3.5f * 16.0f, 300.0f, 4.5f * 16.0f});
    EXPECT_FLOAT_EQ(editor->getTerrainHeightAtPosition(), 20.0f);

    KRBasePlayerController& player = *editor;
    EXPECT_EQ(player.getMapResources(), nullptr);
    player.rebindMap(second, fixture.resources);
    EXPECT_EQ(player.getMap(), second);
    EXPECT_EQ(player.getMapResources(), fixture.resources);
    EXPECT_FLOAT_EQ(editor->getTerrainHeightAtPosition(), 70.0f);
    player.rebindMap(nullptr, nullptr);
    EXPECT_EQ(first.use_count(), 1) << "the old map is released";
    EXPECT_FLOAT_EQ(editor->getTerrainHeightAtPosition(), 0.0f);
}

} // namespace
