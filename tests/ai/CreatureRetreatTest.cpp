// A roaming dangerous creature keeps clear of the landings where hunters arrive: near one it
// retreats to a point clear of all of them, looks further round when its way is changed, and stops
// after 60 s or when it is engaged. A map crowded with landings switches all this off.
#include "ai/KRLandingClearance.h"
#include "ai/KRPathfindingService.h"
#include "legacy/assets/V2MapFile.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

constexpr float kLanding = 128.0f;   // tiles, x and z

struct RetreatRig {
    CreatureMapRig rig;
    std::unique_ptr<KRPathfindingService> service;
    std::optional<krtest::ScopedValue<KRPathfindingService*>> installed;

    explicit RetreatRig(std::vector<glm::vec2> landings = {{kLanding, kLanding}})
    {
        rig.load(CreatureTestWorld::Map::Flat)->landings = std::move(landings);
        testing::internal::CaptureStdout();
        service = std::make_unique<KRPathfindingService>(rig.map(), rig.resources(), nullptr, "");
        testing::internal::GetCapturedStdout();
        installed.emplace(KRClassicAIController::s_pathfindingService, service.get());
    }
    ~RetreatRig()
    {
        installed.reset();
        testing::internal::CaptureStdout();
        service.reset();
        testing::internal::GetCapturedStdout();
    }
    // A predator that many tiles east of the landing.
    std::unique_ptr<KRClassicAIController> predator(float tilesOff)
    {
        return rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), kLanding + tilesOff, kLanding);
    }
    static std::string frame(KRClassicAIController& creature, double now)
    {
        testing::internal::CaptureStdout();
        creature.Process(now, 1.0 / 30.0);
        return testing::internal::GetCapturedStdout();
    }
    float tilesFromLanding(const glm::vec3& place) const
    {
        return service->landingClearance()->tilesToNearest(place.x / 16.0f, place.z / 16.0f);
    }
};

float degreesFrom(const glm::vec3& from, const glm::vec3& to)
{
    return std::atan2(to.z - from.z, to.x - from.x) * 57.29578f;
}

TEST(CreatureLandingRetreat, OnlyCreaturesWithinTheRetreatRadiusRetreatAndOnlyToClearPoints)
{
    const struct {
        const char* what;
        std::vector<glm::vec2> landings;
        float tilesOff;
        bool retreats;
    } rows[] = {
        {"30 tiles off: inside the keep-out but beyond the retreat radius", {{kLanding, kLanding}}, 30.0f, false},
        {"15 tiles off", {{kLanding, kLanding}}, 15.0f, true},
        {"15 tiles off on a map more than half covered",
         {{64, 64}, {64, 128}, {64, 192}, {128, 64}, {128, 128}, {128, 192}, {192, 64}, {192, 128}, {192, 192}},
         15.0f,
         false},
    };
    for (const auto& row : rows) {
        RetreatRig retreat(row.landings);
        auto creature = retreat.predator(row.tilesOff);
        const std::string log = RetreatRig::frame(*creature, 100.0);
        EXPECT_EQ(creature->landingRetreatActive, row.retreats) << row.what;
        if (!row.retreats) {
            EXPECT_EQ(log.find("[LandingClearance]"), std::string::npos) << row.what;
            continue;
        }
        EXPECT_GE(retreat.tilesFromLanding(creature->retreatPoint), 40.0f) << row.what;
        EXPECT_EQ(creature->targetPlace, creature->retreatPoint);
        EXPECT_EQ(creature->routeGoal, creature->retreatPoint);
        EXPECT_NE(log.find("[LandingClearance] TestAGGRESSIVE_PREDATOR 15 tiles from a landing: retreating to ("),
                  std::string::npos)
            << log;
    }

    RetreatRig retreat;
    auto creature = retreat.predator(30.0f);
    const glm::vec3 thirtyOff = CreatureMapRig::tileCentre(kLanding - 30.0f, kLanding);
    const glm::vec3 fiftyOff = CreatureMapRig::tileCentre(kLanding - 50.0f, kLanding);
    EXPECT_TRUE(creature->inLandingKeepOut(thirtyOff)) << "a wander target 30 tiles off is refused";
    EXPECT_FALSE(creature->inLandingKeepOut(fiftyOff));
}

TEST(CreatureLandingRetreat, ARetreatWhoseWayIsChangedLooksFurtherRoundEachTime)
{
    RetreatRig retreat;
    auto creature = retreat.predator(15.0f);
    RetreatRig::frame(*creature, 100.0);
    ASSERT_TRUE(creature->landingRetreatActive);
    EXPECT_NEAR(degreesFrom(creature->position, creature->retreatPoint), 0.0f, 1.0f) << "straight away from it";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        creature->routeGoal = creature->position;   // the route went elsewhere
        const std::string log = RetreatRig::frame(*creature, 100.0 + attempt);
        ASSERT_TRUE(creature->landingRetreatActive);
        EXPECT_EQ(creature->retreatAttempt, attempt);
        EXPECT_NEAR(degreesFrom(creature->position, creature->retreatPoint), 25.0f * attempt, 1.0f) << attempt;
        EXPECT_NE(log.find(" tiles, another way\n"), std::string::npos) << log;
    }
}

TEST(CreatureLandingRetreat, ARetreatEndsAfterSixtySecondsOrWhenEngaged)
{
    const struct {
        const char* what;
        double at;
        std::function<void(KRClassicAIController&)> make;
        const char* line;
    } rows[] = {
        {"still on its way", 159.0, [](KRClassicAIController&) {}, nullptr},
        {"out of time", 161.0, [](KRClassicAIController&) {},
         "[LandingClearance] TestAGGRESSIVE_PREDATOR stops retreating: out of time, 15 tiles from a landing\n"},
        {"engaged", 101.0, [](KRClassicAIController& c) { c.state = AIState::ACTIVE; },
         "[LandingClearance] TestAGGRESSIVE_PREDATOR stops retreating: engaged\n"},
        {"afraid", 101.0, [](KRClassicAIController& c) { c.afraidTimeMs = 4000; },
         "[LandingClearance] TestAGGRESSIVE_PREDATOR stops retreating: afraid\n"},
        {"arrived", 101.0, [](KRClassicAIController& c) { c.position = c.retreatPoint; },
         "[LandingClearance] TestAGGRESSIVE_PREDATOR stops retreating: arrived, clear of the landings\n"},
    };
    for (const auto& row : rows) {
        RetreatRig retreat;
        auto creature = retreat.predator(15.0f);
        RetreatRig::frame(*creature, 100.0);
        ASSERT_TRUE(creature->landingRetreatActive);
        row.make(*creature);
        const std::string log = RetreatRig::frame(*creature, row.at);
        EXPECT_EQ(creature->landingRetreatActive, row.line == nullptr) << row.what;
        if (row.line) {
            EXPECT_NE(log.find(row.line), std::string::npos) << row.what << ": " << log;
        }
        EXPECT_EQ(creature->retreatAttempt, 0);
    }
}

} // namespace
