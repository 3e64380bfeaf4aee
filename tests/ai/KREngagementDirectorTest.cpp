#include "ai/KREngagementDirector.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

constexpr float kEngageTile = 16.0f;

KREngagementDirector::Config directorOn()
{
    KREngagementDirector::Config config;
    config.enabled = true;
    return config;
}

KREngagementPlayer hunterAt(std::uint8_t id, float xTiles, float health = 100.0f, bool alive = true)
{
    return {id, glm::vec3(xTiles * kEngageTile, 0.0f, 0.0f), alive, health};
}

KREngagementRequest attackRequest(std::uint64_t creature, std::uint8_t player, float cost, float distanceTiles,
                           std::uint32_t pack = 0, bool budgeted = true)
{
    return {creature, player, cost, distanceTiles * kEngageTile, budgeted, pack};
}

KREngagementSnapshot::Grant grantHeld(const KREngagementDirector& director, std::uint64_t creature)
{
    const auto grant = director.snapshot().grantOf(creature);
    EXPECT_TRUE(grant.has_value()) << "creature " << creature << " holds no grant";
    return grant.value_or(KREngagementSnapshot::Grant{});
}

} // namespace

TEST(KREngagementDirector, SwitchedOffEveryAttackIsAllowedAndNothingIsGranted)
{
    KREngagementDirector director(KREngagementDirector::Config{}, kEngageTile);
    director.step(1.0, 0.016, {hunterAt(1, 0.0f)}, {attackRequest(7, 1, 2.0f, 5.0f)});
    EXPECT_TRUE(director.snapshot().mayCommit(7, 1));
    EXPECT_FALSE(director.snapshot().grantOf(7).has_value());
    EXPECT_TRUE(director.clusters().empty());
}

TEST(KREngagementDirector, PlayersJoinWithinTheMergeDistanceAndPartBeyondTheSplitDistance)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    struct Case {
        float apartTiles;
        std::size_t clusters;
        const char* why;
    };
    const Case walk[] = {
        {15.0f, 2, "15 tiles apart start in two clusters (beyond 12)"},
        {12.5f, 2, "still beyond the merge distance"},
        {12.0f, 1, "at 12 tiles they join"},
        {17.5f, 1, "once joined they stay together within 18 tiles"},
        {18.0f, 1, "at 18 tiles still together"},
        {18.5f, 2, "beyond 18 tiles they part"},
        {15.0f, 2, "parted, 15 tiles is again too far"},
    };
    double now = 0.0;
    for (const Case& c : walk) {
        director.step(now += 0.1, 0.1, {hunterAt(1, 0.0f), hunterAt(2, c.apartTiles)}, {});
        EXPECT_EQ(director.clusters().size(), c.clusters) << c.why;
    }
}

TEST(KREngagementDirector, ClusterIdsAndMetersSurviveRegrouping)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    director.step(0.0, 0.1, {hunterAt(1, 0.0f), hunterAt(2, 100.0f)}, {});
    const auto before = director.clusters();
    ASSERT_EQ(before.size(), 2u);
    const std::int32_t firstId = before[0].members == std::vector<std::uint8_t>{1} ? before[0].id : before[1].id;
    director.noteStrike(2, 9, 50.0f, false, 0.5);
    director.step(1.0, 0.1, {hunterAt(1, 0.0f), hunterAt(2, 5.0f)}, {});
    const auto joined = director.clusters();
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].id, firstId) << "ties between previous clusters go to the lower id";
    EXPECT_NEAR(joined[0].meter, 0.5f, 1e-4f) << "the state of the hottest previous cluster is kept";
    EXPECT_EQ(joined[0].members, (std::vector<std::uint8_t>{1, 2}));
}

TEST(KREngagementDirector, RelaxCutsTheBudgetButTheFirstAttackerIsStillGranted)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    const std::vector<KREngagementPlayer> alone{hunterAt(1, 0.0f)};
    director.step(0.0, 0.1, alone, {});
    director.noteStrike(1, 9, 100.0f, false, 0.0);
    director.step(0.1, 0.1, alone, {});
    ASSERT_EQ(director.clusters()[0].phase, KREngagementDirector::Phase::Peak);
    director.noteStrike(1, 9, 10.0f, false, 7.0);   // keeps the meter from decaying
    director.step(7.1, 0.1, alone, {});
    director.step(8.2, 0.1, alone, {attackRequest(20, 1, 2.0f, 8.0f), attackRequest(21, 1, 2.0f, 9.0f)});
    const auto cluster = director.clusters()[0];
    EXPECT_EQ(cluster.phase, KREngagementDirector::Phase::Relax);
    EXPECT_FLOAT_EQ(cluster.budget, 0.75f);
    EXPECT_TRUE(grantHeld(director, 20).granted) << "no creature holds yet";
    EXPECT_FALSE(grantHeld(director, 21).granted);
    EXPECT_EQ(cluster.waiting, 1);
    EXPECT_FALSE(director.snapshot().mayCommit(21, 1));
}

TEST(KREngagementDirector, RelaxEndsWhenTheMeterFallsAndCapsIt)
{
    KREngagementDirector::Config config = directorOn();
    config.quietSeconds = 0.0f;
    config.decayPerSecond = 1.0f;
    config.peakSeconds = 0.0f;
    KREngagementDirector director(config, kEngageTile);
    const std::vector<KREngagementPlayer> alone{hunterAt(1, 0.0f)};
    director.step(0.0, 0.0, alone, {});
    director.noteStrike(1, 9, 100.0f, true, 0.0);
    struct Case {
        double now;
        double dt;
        KREngagementDirector::Phase phase;
        const char* why;
    };
    const Case steps[] = {
        {0.1, 0.0, KREngagementDirector::Phase::Peak, "a full meter starts the peak"},
        {0.2, 0.1, KREngagementDirector::Phase::Relax, "a peak of 0 s ends at once"},
        {0.3, 0.1, KREngagementDirector::Phase::Relax, "the meter is still above 0.3"},
        {1.0, 0.7, KREngagementDirector::Phase::Build, "the meter fell to 0.3 or below"},
    };
    for (const Case& c : steps) {
        director.step(c.now, c.dt, alone, {});
        EXPECT_EQ(director.clusters()[0].phase, c.phase) << c.why;
    }
    EXPECT_LE(director.clusters()[0].meter, 0.3f);
}

TEST(KREngagementDirector, MercyTurnsAttackersAwayFromAHurtPlayerForFourSeconds)
{
    struct Case {
        float health;
        double now;
        bool mercy;
        const char* why;
    };
    const Case cases[] = {
        {25.0f, 10.0, true, "health 25 is low enough"},
        {26.0f, 10.0, false, "health 26 is not"},
        {25.0f, 13.9, true, "within 4 s of the fall"},
        {25.0f, 14.0, false, "4 s after the fall mercy is over, though health stays low"},
    };
    for (const Case& c : cases) {
        KREngagementDirector director(directorOn(), kEngageTile);
        const std::vector<KREngagementPlayer> healthy{hunterAt(1, 0.0f), hunterAt(2, 4.0f)};
        director.step(9.0, 0.1, healthy, {});
        const std::vector<KREngagementPlayer> hurt{hunterAt(1, 0.0f, c.health), hunterAt(2, 4.0f)};
        director.step(10.0, 0.1, hurt, {});
        director.step(c.now, 0.1, hurt, {attackRequest(30, 1, 1.0f, 8.0f), attackRequest(31, 1, 1.0f, 8.0f, 0, false)});
        EXPECT_EQ(director.underMercy(1, c.now), c.mercy) << c.why;
        EXPECT_EQ(grantHeld(director, 30).player, c.mercy ? 2 : 1) << c.why;
        EXPECT_TRUE(grantHeld(director, 30).granted) << c.why;
        EXPECT_EQ(grantHeld(director, 31).player, 1) << "unbudgeted attackers keep their target: " << c.why;
    }
}

TEST(KREngagementDirector, AHurtPlayerAloneMakesAttackersWait)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    director.step(0.0, 0.1, {hunterAt(1, 0.0f, 20.0f)}, {attackRequest(30, 1, 1.0f, 8.0f)});
    const auto grant = grantHeld(director, 30);
    EXPECT_FALSE(grant.granted);
    EXPECT_EQ(grant.player, 1);
    EXPECT_EQ(director.clusters()[0].waiting, 1);
}

TEST(KREngagementDirector, AKnockDownGivesMercyToo)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    director.noteStrike(1, 9, 10.0f, true, 5.0);
    EXPECT_TRUE(director.underMercy(1, 8.9));
    EXPECT_FALSE(director.underMercy(1, 9.0));
}

TEST(KREngagementDirector, APackMateCostsItsShareOnceItsPackHolds)
{
    struct Case {
        std::uint32_t firstPack;
        std::uint32_t secondPack;
        bool secondGranted;
        float spent;
        const char* why;
    };
    const Case cases[] = {
        {7, 7, true, 3.0f, "the second of pack 7 costs 1 of its 2"},
        {7, 8, false, 2.0f, "another pack pays in full"},
        {0, 0, false, 2.0f, "no pack pays in full"},
    };
    for (const Case& c : cases) {
        KREngagementDirector director(directorOn(), kEngageTile);
        director.step(0.0, 0.1, {hunterAt(1, 0.0f)},
                      {attackRequest(40, 1, 2.0f, 5.0f, c.firstPack), attackRequest(41, 1, 2.0f, 6.0f, c.secondPack)});
        EXPECT_TRUE(grantHeld(director, 40).granted) << c.why;
        EXPECT_EQ(grantHeld(director, 41).granted, c.secondGranted) << c.why;
        EXPECT_FLOAT_EQ(director.clusters()[0].spent, c.spent) << c.why;
    }
}

TEST(KREngagementDirector, AStalledGrantLosesItsPriorityAfterSixSeconds)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    const std::vector<KREngagementPlayer> alone{hunterAt(1, 0.0f)};
    const KREngagementRequest far = attackRequest(50, 1, 2.0f, 10.0f);
    const KREngagementRequest near = attackRequest(51, 1, 2.0f, 8.0f);
    struct Case {
        double now;
        bool farGranted;
        bool nearGranted;
        const char* why;
    };
    director.step(0.0, 0.1, alone, {far});
    const Case steps[] = {
        {1.0, true, false, "the older grant keeps its place though the newcomer is nearer"},
        {5.9, true, false, "not yet stalled"},
        {6.0, false, true, "6 s without a close approach: it competes by distance again"},
    };
    for (const Case& c : steps) {
        director.step(c.now, 0.1, alone, {far, near});
        EXPECT_EQ(grantHeld(director, 50).granted, c.farGranted) << c.why;
        EXPECT_EQ(grantHeld(director, 51).granted, c.nearGranted) << c.why;
    }
}

TEST(KREngagementDirector, AClosingCreatureKeepsItsGrantLive)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    const std::vector<KREngagementPlayer> alone{hunterAt(1, 0.0f)};
    director.step(0.0, 0.1, alone, {attackRequest(50, 1, 2.0f, 10.0f)});
    director.step(5.0, 0.1, alone, {attackRequest(50, 1, 2.0f, 2.5f)});   // within 3 tiles
    director.step(9.0, 0.1, alone, {attackRequest(50, 1, 2.0f, 10.0f), attackRequest(51, 1, 2.0f, 8.0f)});
    EXPECT_TRUE(grantHeld(director, 50).granted);
    EXPECT_FALSE(grantHeld(director, 51).granted);
}

TEST(KREngagementDirector, HoldRadiiStayPutWithinTheHoldBand)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    std::vector<KREngagementRequest> requests;
    for (std::uint64_t creature = 1; creature <= 200; ++creature) requests.push_back(attackRequest(creature, 1, 0.0f, 12.0f));
    director.step(0.0, 0.1, {hunterAt(1, 0.0f)}, requests);
    const auto first = director.snapshot().allGrants();
    director.step(1.0, 0.1, {hunterAt(1, 0.0f)}, requests);
    float lowest = 1e9f, highest = 0.0f;
    for (const auto& request : requests) {
        const float radius = grantHeld(director, request.creature).holdRadius;
        EXPECT_FLOAT_EQ(radius, first.at(request.creature).holdRadius);
        EXPECT_FLOAT_EQ(radius, director.holdRadiusFor(request.creature));
        lowest = std::min(lowest, radius);
        highest = std::max(highest, radius);
    }
    EXPECT_GE(lowest, 6.0f * kEngageTile);
    EXPECT_LE(highest, 10.0f * kEngageTile);
    EXPECT_GT(highest - lowest, 3.0f * kEngageTile) << "the radii spread over the band";
}

TEST(KREngagementDirector, RequestsOutsideTheClustersOrBeyondReach)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    director.step(0.0, 0.1, {hunterAt(1, 0.0f), hunterAt(2, 50.0f, 0.0f, false)},
                  {attackRequest(60, 1, 1.0f, 15.0f), attackRequest(61, 2, 1.0f, 5.0f)});
    EXPECT_FALSE(director.snapshot().grantOf(60).has_value()) << "beyond 14 tiles nothing is managed";
    EXPECT_TRUE(grantHeld(director, 61).granted) << "a dead player stands in no cluster";
}

TEST(KREngagementDirector, DeathsAndFallenAttackersRaiseTheMeter)
{
    KREngagementDirector director(directorOn(), kEngageTile);
    director.step(0.0, 0.1, {hunterAt(1, 0.0f), hunterAt(2, 2.0f)}, {attackRequest(70, 1, 1.0f, 5.0f)});
    director.noteAttackerDown(70);
    director.noteAttackerDown(70);   // said again while it lies dead: counted once
    EXPECT_FALSE(director.snapshot().grantOf(70).has_value());
    director.step(0.1, 0.1, {hunterAt(1, 0.0f), hunterAt(2, 2.0f, 0.0f, false)}, {});
    ASSERT_EQ(director.clusters().size(), 1u);
    EXPECT_NEAR(director.clusters()[0].meter, 0.1f + 0.5f, 1e-4f);
}

TEST(KREngagementDirector, TheClusterLogNamesItsPlayersAndHolds)
{
    KREngagementDirector::Config config = directorOn();
    config.logSeconds = 5.0f;
    KREngagementDirector director(config, kEngageTile);
    testing::internal::CaptureStdout();
    director.step(0.0, 0.1, {hunterAt(1, 0.0f), hunterAt(3, 2.0f), hunterAt(4, 200.0f)},
                  {attackRequest(80, 1, 1.0f, 6.26f), attackRequest(81, 3, 1.0f, 7.0f)});
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("[Engagement] cluster 1 (players 1 3)", 0), 0u)
        << "the step logs when a period has passed";
    std::ostringstream out;
    director.log(10.0, out);
    EXPECT_EQ(out.str(), "[Engagement] cluster 1 (players 1 3): build 0, budget 4.5, spent 2 (2 holding at 6.3 7.0 "
                         "tiles, 0 waiting)\n");
    std::ostringstream soon;
    director.log(12.0, soon);
    EXPECT_EQ(soon.str(), "") << "within 5 s of the last log";
}
