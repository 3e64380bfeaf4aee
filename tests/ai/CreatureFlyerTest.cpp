// Flyers: the height wave of the flight, perching with a model that has takeoff and landing clips
// (landing, idling, being flushed by a hunter and climbing out), and dive sorties at hunters.
#include "ai/KREngagementSnapshot.h"
#include "ai/KRFlyerSortie.h"
#include "support/CreatureMapRig.h"
#include "support/FrameRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;
using krtest::FrameRunner;

constexpr double kFlyerFrame = 1.0 / 30.0;

// The test creature's model with the clips a perching flyer needs.
krtest::LegacyCarWriter perchingFlyerModel(bool withLanding)
{
    krtest::LegacyCarWriter writer = CreatureTestWorld::creatureModel();
    const std::vector<std::vector<glm::vec3>> flap{krtest::LegacyCarWriter::rigidBodyPose(0.0f, 0.0f),
                                                   krtest::LegacyCarWriter::rigidBodyPose(20.0f, -20.0f)};
    writer.animation("TAKEOFF", 8, flap);
    if (withLanding) writer.animation("LAND", 8, flap);
    return writer;
}

nlohmann::json flyerRecord()
{
    nlohmann::json record = CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT);
    record["name"] = "Gull";
    record["animations"]["TAKEOFF"] = "TAKEOFF";
    record["animations"]["LAND"] = "LAND";
    record["perch"] = {{"spookChance", 0.0}, {"landsOnWater", false}};
    record["landedIdleGroups"] = nlohmann::json::array({{{"anims", {"IDLE"}}, {"startChance", 1.0}}});
    return record;
}

struct FlyerRig {
    CreatureMapRig rig;
    std::unique_ptr<KRClassicAIController> flyer;
    float ground = 0.0f;

    explicit FlyerRig(const nlohmann::json& record = flyerRecord(), bool withLanding = true)
    {
        rig.load(CreatureTestWorld::Map::Flat);
        flyer = rig.creature(record, 64, 64, rig.model(perchingFlyerModel(withLanding), withLanding ? "GULL.CAR" : "GULLNL.CAR"));
        ground = rig.map()->getInterpolatedGroundHeight(flyer->position.x, flyer->position.z);
        flyer->position.y = ground + 150.0f;
    }
    // Runs frames until the test says stop or the time runs out; false when it ran out.
    bool runUntil(FrameRunner& frames, double seconds, const std::function<bool()>& done)
    {
        bool reached = false;
        const int count = static_cast<int>(seconds / kFlyerFrame);
        for (int i = 0; i < count && !reached; ++i) {
            frames.run(1);
            reached = done();
        }
        return reached;
    }
    void step(FrameRunner& frames, int count = 1)
    {
        testing::internal::CaptureStdout();
        frames.run(count);
        testing::internal::GetCapturedStdout();
    }
    KRClassicAIController::PlayerInfo hunterAt(float units, std::uint8_t id = 1) const
    {
        KRClassicAIController::PlayerInfo hunter;
        hunter.id = id;
        hunter.position = {flyer->position.x + units, ground, flyer->position.z};
        return hunter;
    }
};

void drive(FrameRunner& frames, KRClassicAIController& creature)
{
    frames.each([&creature](const FrameRunner::Frame& f) { creature.Process(f.now, f.seconds); });
}

bool perchedNow(const KRClassicAIController& c) { return c.phase == AIPhase::LANDED || c.phase == AIPhase::AFLOAT; }

TEST(CreatureFlyerPerch, AFlyerPerchesIdlesIsFlushedAtTheScareRadiusAndClimbsOutSlowly)
{
    FlyerRig gull;
    KRClassicAIController& c = *gull.flyer;
    ASSERT_TRUE(c.config.perch.enabled());
    FrameRunner frames(100.0, kFlyerFrame);
    drive(frames, c);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(gull.runUntil(frames, 90.0, [&] { return perchedNow(c); })) << "the flyer perches";
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.phase, AIPhase::LANDED);
    EXPECT_NEAR(c.position.y, gull.ground, 1e-3f);
    EXPECT_EQ(c.currentAnimation, "IDLE") << "a forced idle starts on touchdown";
    gull.step(frames, 60);
    EXPECT_TRUE(perchedNow(c)) << "it idles while nothing comes near";

    const float scare = c.config.perch.scareRadius;
    c.players = {gull.hunterAt(scare + 2.0f)};
    gull.step(frames, 5);
    EXPECT_TRUE(perchedNow(c)) << "a hunter beyond the scare radius";
    c.players = {gull.hunterAt(scare - 2.0f)};
    gull.step(frames);
    EXPECT_EQ(c.phase, AIPhase::TAKEOFF);
    EXPECT_GE(c.perchFearMs, static_cast<std::int32_t>(c.config.perch.afraidSecondsMin * 1000.0f) - 40);
    EXPECT_EQ(c.currentAnimation, "TAKEOFF");
    EXPECT_LT(std::sin(c.tgalpha), 0.0f) << "it takes off away from the hunter to the east";
    c.players.clear();

    ASSERT_TRUE(gull.runUntil(frames, 10.0, [&] { return c.phase == AIPhase::FLY_UP; }));
    EXPECT_GE(c.position.y, gull.ground + c.config.perch.flareHeight);
    EXPECT_TRUE(c.climbLimited);
    const float climbPerFrame = c.config.perch.climbOutRate * static_cast<float>(kFlyerFrame);
    for (int i = 0; i < 120 && c.climbLimited; ++i) {
        const float before = c.position.y;
        gull.step(frames);
        EXPECT_LE(c.position.y - before, climbPerFrame + 1e-3f) << "frame " << i;
    }
    gull.step(frames, 300);
    EXPECT_FALSE(perchedNow(c)) << "a flushed flyer keeps flying while its fear lasts";
}

TEST(CreatureFlyerPerch, WithoutALandingClipAFlyerNeverPerches)
{
    FlyerRig gull(flyerRecord(), false);
    KRClassicAIController& c = *gull.flyer;
    EXPECT_FALSE(c.config.perch.enabled());
    FrameRunner frames(100.0, kFlyerFrame);
    drive(frames, c);
    std::set<AIPhase> phases;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1800; ++i) {
        frames.run(1);
        phases.insert(c.phase);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(phases, (std::set<AIPhase>{AIPhase::FLY_UP, AIPhase::FLY_DOWN}));
}

TEST(CreatureFlyerPerch, FlushingInFlightOnlyRaisesTheFear)
{
    FlyerRig gull;
    KRClassicAIController& c = *gull.flyer;
    c.phase = AIPhase::FLY_DOWN;
    c.flushPerch(5000);
    EXPECT_EQ(c.phase, AIPhase::FLY_DOWN);
    EXPECT_EQ(c.perchFearMs, 5000);
    c.flushPerch(1000);
    EXPECT_EQ(c.perchFearMs, 5000);
}

// Heights of a flyer without perching, frame by frame.
struct Flight {
    std::vector<float> heights;
    std::vector<bool> gliding;
};

Flight fly(FlyerRig& bird, double seconds)
{
    Flight flight;
    FrameRunner frames(100.0, kFlyerFrame);
    drive(frames, *bird.flyer);
    testing::internal::CaptureStdout();
    for (int i = 0; i < static_cast<int>(seconds / kFlyerFrame); ++i) {
        frames.run(1);
        flight.heights.push_back(bird.flyer->position.y - bird.ground);
        flight.gliding.push_back(bird.flyer->gliding);
    }
    testing::internal::GetCapturedStdout();
    return flight;
}

nlohmann::json plainFlyer(const nlohmann::json& extra = nlohmann::json::object())
{
    nlohmann::json record = CreatureTestWorld::record(BehaviorType::FLYING_AMBIENT);
    record.update(extra);
    return record;
}

TEST(CreatureFlight, TheHeightWave)
{
    // Two flyers of one kind ride the wave out of step: their ids give each its phase and period.
    {
        FlyerRig first(plainFlyer(), false), second(plainFlyer(), false);
        ASSERT_NE(first.flyer->uniqueId, second.flyer->uniqueId);
        const Flight a = fly(first, 20.0), b = fly(second, 20.0);
        float largestGap = 0.0f;
        for (std::size_t i = 0; i < a.heights.size(); ++i) largestGap = std::max(largestGap, std::fabs(a.heights[i] - b.heights[i]));
        EXPECT_GT(largestGap, 20.0f);
        EXPECT_NE(first.flyer->flyPhase, second.flyer->flyPhase);
    }
    // A level fraction of 0.9 keeps it level nine tenths of the time, half high and half low.
    {
        FlyerRig level(plainFlyer({{"flyLevelFraction", 0.9}, {"flyOscillationPeriod", 4.0}}), false);
        const Flight flight = fly(level, 80.0);
        const float middle = (level.flyer->config.altitudeUpperThreshold + level.flyer->config.altitudeLowerThreshold) / 2.0f;
        int glides = 0, high = 0;
        for (std::size_t i = 0; i < flight.heights.size(); ++i) {
            if (!flight.gliding[i]) continue;
            ++glides;
            if (flight.heights[i] > middle) ++high;
        }
        const double share = static_cast<double>(glides) / static_cast<double>(flight.heights.size());
        EXPECT_NEAR(share, 0.9, 0.03);
        EXPECT_NEAR(static_cast<double>(high) / glides, 0.5, 0.05);
    }
    // The wave may reach below the ground; the flyer never goes below "minAltitude" over it.
    {
        FlyerRig low(plainFlyer({{"altitudeUpperThreshold", 10.0}, {"altitudeLowerThreshold", -60.0}, {"minAltitude", 16.0}}),
                     false);
        const Flight flight = fly(low, 30.0);
        const float lowest = *std::min_element(flight.heights.begin(), flight.heights.end());
        EXPECT_GE(lowest, 16.0f - 1e-3f);
        EXPECT_LT(lowest, 16.5f) << "it does press down to the floor";
    }
}

KRFlyerSortie::Input sortieInput(const glm::vec3& flyer, const glm::vec3& target, double now)
{
    KRFlyerSortie::Input input;
    input.flyer = flyer;
    input.look = {1.0f, 0.0f};
    input.targetValid = true;
    input.target = target;
    input.homeHeight = flyer.y;
    input.now = now;
    input.dt = kFlyerFrame;
    return input;
}

TEST(FlyerSortie, OrdersAreLimitedAndRunOutsDiveAfterTwelveSeconds)
{
    KRFlyerSortie::Order order;
    order.angle = 85.0f;
    order.room = 4.0f;
    order.carrySeconds = 0.0f;
    order.speed = 9.0f;
    order.pace = 0.1f;
    order.carryPace = 5.0f;
    KRFlyerSortie sortie;
    ASSERT_TRUE(sortie.begin(order, sortieInput({0.0f, 200.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, 1.0)));
    EXPECT_FLOAT_EQ(sortie.order().angle, 70.0f);
    EXPECT_FLOAT_EQ(sortie.order().room, 16.0f);
    EXPECT_FLOAT_EQ(sortie.order().carrySeconds, 0.5f);
    EXPECT_FLOAT_EQ(sortie.order().speed, 6.0f);
    EXPECT_FLOAT_EQ(sortie.order().pace, 0.5f);
    EXPECT_FLOAT_EQ(sortie.order().carryPace, 3.0f);
    EXPECT_FALSE(sortie.begin(order, sortieInput({}, {}, 1.0))) << "one run at a time";

    // The hunter keeps pace with the flyer running out: there is never room, it dives after 12 s.
    double now = 1.0;
    for (; now < 12.9; now += 0.1) {
        const KRFlyerSortie::Output out = sortie.step(sortieInput({-float(now) * 10.0f, 200.0f, 0.0f}, {100.0f - float(now) * 10.0f, 0.0f, 0.0f}, now));
        ASSERT_EQ(out.state, KRFlyerSortie::RunOut) << now;
        EXPECT_LT(out.steer.x, -float(now) * 10.0f) << "flies away from the hunter";
    }
    EXPECT_EQ(sortie.step(sortieInput({-130.0f, 200.0f, 0.0f}, {-30.0f, 0.0f, 0.0f}, 13.1)).state, KRFlyerSortie::Dive);
}

TEST(FlyerSortie, AGrabLetsGoAtTheTopOfTheCarryAndBreaksAway)
{
    KRFlyerSortie::Order order;
    order.kind = KRFlyerSortie::Grab;
    order.carryHeight = 40.0f;
    order.carrySeconds = 10.0f;
    KRFlyerSortie sortie;
    ASSERT_TRUE(sortie.begin(order, sortieInput({0.0f, 100.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, 0.0)));
    sortie.startCarry(1.0, 60.0f);
    KRFlyerSortie::Output out = sortie.step(sortieInput({0.0f, 50.0f, 0.0f}, {0.0f, 45.0f, 0.0f}, 1.5));
    EXPECT_EQ(out.state, KRFlyerSortie::Carry);
    EXPECT_FLOAT_EQ(out.targetHeight, 60.0f);
    EXPECT_FALSE(out.release);
    KRFlyerSortie::Input atTop = sortieInput({0.0f, 59.0f, 0.0f}, {0.0f, 55.0f, 0.0f}, 2.0);
    atTop.homeHeight = 150.0f;
    out = sortie.step(atTop);
    EXPECT_TRUE(out.release);
    EXPECT_EQ(out.state, KRFlyerSortie::Break);
}

struct SortieRig : FlyerRig {
    SortieRig() : FlyerRig(plainFlyer(), false)
    {
        flyer->phase = AIPhase::FLY_DOWN;
        flyer->alpha = flyer->tgalpha = 0.0f;
        flyer->lookDirection = {0.0f, 1.0f};
        KRClassicAIController::PlayerInfo hunter;
        hunter.id = 3;
        hunter.position = {flyer->position.x, ground, flyer->position.z + 500.0f};
        flyer->players = {hunter};
    }
    KRFlyerSortie::Order order(std::uint8_t kind) const
    {
        KRFlyerSortie::Order made;
        made.hunter = 3;
        made.kind = kind;
        made.angle = 30.0f;
        made.room = 96.0f;
        made.pace = 1.6f;
        made.damage = 25.0f;
        return made;
    }
};

TEST(FlyerSortie, RefusedOrdersAreSilent)
{
    const struct {
        const char* what;
        std::function<void(KRClassicAIController&)> make;
    } rows[] = {
        {"a dead hunter", [](KRClassicAIController& c) { c.players[0].alive = false; }},
        {"an ignored hunter", [](KRClassicAIController& c) { c.players[0].ignored = true; }},
        {"a computer-controlled hunter", [](KRClassicAIController& c) { c.players[0].isHunter = true; }},
        {"a hunter not in the list", [](KRClassicAIController& c) { c.players[0].id = 9; }},
        {"a perched flyer", [](KRClassicAIController& c) { c.phase = AIPhase::LANDED; }},
        {"a flyer on its way to a perch", [](KRClassicAIController& c) { c.perchApproach = true; }},
    };
    for (const auto& row : rows) {
        SortieRig rig;
        row.make(*rig.flyer);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(rig.flyer->orderDive(rig.order(KRFlyerSortie::Knock), 100.0)) << row.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.what;
        EXPECT_FALSE(rig.flyer->sortie.running());
    }
}

// Flies one whole run and returns its log; counts the frames with a pending strike.
std::string flyRun(SortieRig& rig, std::uint8_t kind, int& strikes, double seconds = 60.0)
{
    KRClassicAIController& c = *rig.flyer;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(c.orderDive(rig.order(kind), 100.0));
    FrameRunner frames(100.0, kFlyerFrame);
    drive(frames, c);
    strikes = 0;
    for (int i = 0; i < static_cast<int>(seconds / kFlyerFrame) && c.sortie.running(); ++i) {
        frames.run(1);
        if (c.contact.pending) {
            ++strikes;
            c.contact.pending = false;
        }
    }
    return testing::internal::GetCapturedStdout();
}

TEST(FlyerSortie, AKnockStrikesOnceAPassNeverAndARefusedEngagementHoldsBack)
{
    {
        SortieRig rig;
        int strikes = 0;
        const std::string log = flyRun(rig, KRFlyerSortie::Knock, strikes);
        EXPECT_NE(log.find("[Sortie] TestFLYING_AMBIENT breaks off to knock hunter 3 (30 degrees, from 150 up and 500 off)"),
                  std::string::npos)
            << log;
        EXPECT_EQ(strikes, 1);
        EXPECT_NE(log.find("comes through hunter 3 to knock"), std::string::npos) << log;
        EXPECT_NE(log.find("is back in formation"), std::string::npos);
        EXPECT_FALSE(rig.flyer->sortie.running());
        EXPECT_EQ(rig.flyer->contact.player, 3);
        EXPECT_TRUE(rig.flyer->contact.knocksDown);
        EXPECT_FLOAT_EQ(rig.flyer->contact.damage, 25.0f);
    }
    {
        SortieRig rig;
        int strikes = 0;
        const std::string log = flyRun(rig, KRFlyerSortie::Pass, strikes);
        EXPECT_EQ(strikes, 0);
        EXPECT_TRUE(rig.flyer->sortie.struck) << "it did fly through";
        EXPECT_EQ(log.find("comes through"), std::string::npos);
    }
    {
        SortieRig rig;
        KREngagementSnapshot refusing;
        refusing.setEnabled(true);
        refusing.replaceGrants({{rig.flyer->uniqueId, KREngagementSnapshot::Grant{false, 3, 0.0f}}});
        refusing.replacePlayerClusters({{3, 0}});
        rig.flyer->setEngagement(&refusing);
        int strikes = 0;
        const std::string log = flyRun(rig, KRFlyerSortie::Knock, strikes);
        EXPECT_EQ(strikes, 0);
        const std::string held = "comes through hunter 3 and is held back (engagement)";
        EXPECT_NE(log.find(held), std::string::npos) << log;
        EXPECT_EQ(log.find(held), log.rfind(held)) << "said once";
        EXPECT_NE(log.find("is back in formation"), std::string::npos);
    }
}

TEST(FlyerSortie, AGrabThatLandsCarriesTheHunterUpAndLetsGo)
{
    SortieRig rig;
    KRClassicAIController& c = *rig.flyer;
    KRFlyerSortie::Order order = rig.order(KRFlyerSortie::Grab);
    order.carryHeight = 30.0f;
    order.carryClimb = 20.0f;
    order.carrySeconds = 8.0f;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(c.orderDive(order, 100.0));
    FrameRunner frames(100.0, kFlyerFrame);
    drive(frames, c);
    for (int i = 0; i < 1800 && !c.contact.pending; ++i) frames.run(1);
    ASSERT_TRUE(c.contact.pending);
    EXPECT_TRUE(c.contact.grab);
    EXPECT_EQ(c.dive.phase, KRCreatureDive::kGrab);
    // What the contact resolver does when the knockdown lands.
    c.dive.phase = KRCreatureDive::kCarry;
    c.dive.carryStart = frames.now();
    c.dive.carryHeight = c.position.y + c.dive.lift;
    for (int i = 0; i < 900 && c.sortie.state != KRFlyerSortie::Break; ++i) frames.run(1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.sortie.state, KRFlyerSortie::Break);
    EXPECT_EQ(c.dive.phase, 0);
    EXPECT_NE(log.find("[Sortie] TestFLYING_AMBIENT lets go of hunter 3 "), std::string::npos) << log;
}

} // namespace
