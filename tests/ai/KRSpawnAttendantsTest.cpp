#include "ai/KRSpawnAttendants.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

nlohmann::json withBlock(const nlohmann::json& block) { return {{"spawnWith", block}}; }

TEST(KRSpawnAttendantsTest, ParsesOrRefusesTheSpawnWithBlock)
{
    struct Case {
        const char* what;
        nlohmann::json spawn;
        std::optional<std::string> host;   // none: refused
        std::string error;
        std::int32_t countMin = 1, countMax = 1;
    };
    const std::vector<Case> cases{
        {"bare name of the same mod", withBlock({{"spawn", "Chief"}}), "mymod.Chief", ""},
        {"mod path", withBlock({{"spawn", "mod://other/spawns/Chief"}}), "other.Chief", ""},
        {"mod path without spawns", withBlock({{"spawn", "mod://other/Chief"}}), std::nullopt,
         "spawnWith.spawn is not mod://<mod id>/spawns/<Name>"},
        {"mod path without a name", withBlock({{"spawn", "mod:///spawns/"}}), std::nullopt,
         "spawnWith.spawn is not mod://<mod id>/spawns/<Name>"},
        {"itself", withBlock({{"spawn", "mymod.Guard"}}), std::nullopt, "spawnWith.spawn names the spawn itself"},
        {"itself by bare name", withBlock({{"spawn", "Guard"}}), std::nullopt, "spawnWith.spawn names the spawn itself"},
        {"no host", withBlock({{"spawn", ""}}), std::nullopt, "spawnWith.spawn names no host"},
        {"host of the wrong type", withBlock({{"spawn", 7}}), std::nullopt, "spawnWith.spawn names no host"},
        {"no block", {{"spawnWith", "Chief"}}, std::nullopt, "no spawnWith block"},
        {"count 100", withBlock({{"spawn", "Chief"}, {"count", 100}}), "mymod.Chief", "", 64, 64},
        {"count 5 and 2", withBlock({{"spawn", "Chief"}, {"count", {5, 2}}}), "mymod.Chief", "", 5, 5},
        {"count -3", withBlock({{"spawn", "Chief"}, {"count", -3}}), "mymod.Chief", "", 0, 0},
        {"count of the wrong type", withBlock({{"spawn", "Chief"}, {"count", "many"}}), "mymod.Chief", "", 1, 1},
        {"count 0 to 2", withBlock({{"spawn", "Chief"}, {"count", {0, 2}}}), "mymod.Chief", "", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto rule = KRSpawnAttendants::parseRule(c.spawn, "mymod.Guard", "Guard", &error);
        ASSERT_EQ(rule.has_value(), c.host.has_value());
        if (!rule) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(rule->host, *c.host);
        EXPECT_EQ(rule->countMin, c.countMin);
        EXPECT_EQ(rule->countMax, c.countMax);
    }
}

TEST(KRSpawnAttendantsTest, ReadsNumbersAndIgnoresWrongTypes)
{
    const auto rule = KRSpawnAttendants::parseRule(
        withBlock({{"spawn", "Chief"}, {"radius", -4}, {"range", 0.5}, {"spread", "wide"}, {"offset", {1, 2, 3}}}),
        "m.A", "A", nullptr);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->radius, 0.0f);
    EXPECT_EQ(rule->range, 1.0f);
    EXPECT_EQ(rule->spread, 0.0f);
    EXPECT_EQ(rule->offset, glm::vec3(1.0f, 2.0f, 3.0f));
    const auto badOffset =
        KRSpawnAttendants::parseRule(withBlock({{"spawn", "Chief"}, {"offset", {1, "2", 3}}}), "m.A", "A", nullptr);
    ASSERT_TRUE(badOffset);
    EXPECT_EQ(badOffset->offset, glm::vec3(0.0f));
}

// A world of creatures for the scan: hosts and attendants, spawned and despawned by the doubles.
struct AttendantWorld {
    std::string hostKey = "m.Chief";
    std::vector<KRSpawnAttendants::Creature> creatures;
    std::vector<std::uint64_t> despawned;
    std::vector<std::uint64_t> spawnedFor;   // host id of every spawn
    std::uint64_t nextId = 1000;
    bool roomForAttendants = true;

    KRSpawnAttendants service()
    {
        KRSpawnAttendants made({[this](std::vector<KRSpawnAttendants::Creature>& out) { out = creatures; },
                                [this](const KRSpawnAttendants::Rule&, const KRSpawnAttendants::Creature& host) {
                                    spawnedFor.push_back(host.id);
                                    if (!roomForAttendants) return std::uint64_t{0};
                                    creatures.push_back({nextId, nullptr, host.position, false});
                                    return nextId++;
                                },
                                [this](std::uint64_t id) {
                                    despawned.push_back(id);
                                    std::erase_if(creatures, [id](const auto& c) { return c.id == id; });
                                },
                                16.0f});
        KRSpawnAttendants::Rule rule;
        rule.spawnIndex = 0;
        rule.spawn = "Chief";
        rule.host = hostKey;
        made.addRule(rule);
        return made;
    }
    void addHost(std::uint64_t id, float tilesFromOrigin)
    {
        creatures.push_back({id, &hostKey, {tilesFromOrigin * 16.0f, 0.0f, 0.0f}, false});
    }
};

TEST(KRSpawnAttendantsTest, AttendantsComeWithinRangeAndLeaveBeyondRangePlusEight)
{
    AttendantWorld world;
    world.addHost(1, 29.9f);
    KRSpawnAttendants service = world.service();
    const std::vector<glm::vec3> player{{0.0f, 0.0f, 0.0f}};
    service.update(0.0, player);
    ASSERT_EQ(world.spawnedFor, std::vector<std::uint64_t>{1});
    EXPECT_EQ(service.standing(), 1u);

    world.creatures[0].position.x = 37.9f * 16.0f;
    service.update(250.0, player);
    EXPECT_TRUE(world.despawned.empty());
    EXPECT_EQ(world.spawnedFor.size(), 1u);   // a served host is not served again

    world.creatures[0].position.x = 38.1f * 16.0f;
    service.update(499.0, player);   // 249 ms later: no scan
    EXPECT_TRUE(world.despawned.empty());
    service.update(500.0, player);
    EXPECT_EQ(world.despawned, std::vector<std::uint64_t>{1000});
    EXPECT_EQ(service.standing(), 0u);
}

TEST(KRSpawnAttendantsTest, WithoutPlayersEveryBondIsDropped)
{
    AttendantWorld world;
    world.addHost(1, 5.0f);
    KRSpawnAttendants service = world.service();
    service.update(0.0, {{0.0f, 0.0f, 0.0f}});
    ASSERT_EQ(service.standing(), 1u);
    service.update(250.0, {});
    EXPECT_EQ(world.despawned, std::vector<std::uint64_t>{1000});
    EXPECT_EQ(world.spawnedFor.size(), 1u);
}

TEST(KRSpawnAttendantsTest, ServesTwelveHostsAScanNearestFirst)
{
    AttendantWorld world;
    for (std::uint64_t id = 1; id <= 20; ++id) world.addHost(id, 21.0f - static_cast<float>(id));
    KRSpawnAttendants service = world.service();
    const std::vector<glm::vec3> player{{0.0f, 0.0f, 0.0f}};
    service.update(0.0, player);
    ASSERT_EQ(world.spawnedFor.size(), 12u);
    EXPECT_EQ(world.spawnedFor.front(), 20u);   // the nearest
    EXPECT_EQ(world.spawnedFor.back(), 9u);
    service.update(250.0, player);
    EXPECT_EQ(world.spawnedFor.size(), 20u);
}

TEST(KRSpawnAttendantsTest, AFailedSpawningIsRetriedAfterFiveSeconds)
{
    AttendantWorld world;
    world.roomForAttendants = false;
    world.addHost(1, 5.0f);
    KRSpawnAttendants service = world.service();
    const std::vector<glm::vec3> player{{0.0f, 0.0f, 0.0f}};
    service.update(0.0, player);
    service.update(4750.0, player);
    EXPECT_EQ(world.spawnedFor.size(), 1u);
    service.update(5000.0, player);
    EXPECT_EQ(world.spawnedFor.size(), 2u);
}

} // namespace
