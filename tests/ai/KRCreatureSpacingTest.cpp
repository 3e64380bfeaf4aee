// Creature spacing: the comfort distance of two bodies (2.5 apart is pushed, 2.6 is not), pinned
// partners, heights that do not meet, the step limit, the capsule distance, and the creatures'
// side: a feeding creature stays put, a first update pushes nothing, tiny corrections are not
// applied, and the log line comes every half second even with spacing off.
#include "ai/KRCreatureSpacing.h"

#include "ai/KRClassicAIController.h"
#include "support/CreatureMapRig.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spacingtest {

using Spacing = KRCreatureSpacing;
using krtest::CreatureTestWorld;

Spacing::Body round(float x, float z, float radius = 1.0f)
{
    Spacing::Body body;
    body.position = {x, z};
    body.radius = radius;
    body.bottom = 0.0f;
    body.top = 10.0f;
    body.maxStep = 100.0f;
    return body;
}

TEST(CreatureSpacing, ComfortDistanceAndShares)
{
    struct Case {
        const char* what;
        Spacing::Body a, b;
        float gain;
        glm::vec2 expectA, expectB;
    };
    Spacing::Body heavy = round(2.5f, 0.0f);
    heavy.mass = 3.0f;
    Spacing::Body pinned = round(2.5f, 0.0f);
    pinned.pinned = true;
    Spacing::Body pinnedToo = round(0.0f, 0.0f);
    pinnedToo.pinned = true;
    Spacing::Body high = round(2.5f, 0.0f);
    high.bottom = 11.0f;
    high.top = 20.0f;
    const Case cases[] = {
        {"2.5 apart: inside 2.6, equal shares", round(0, 0), round(2.5f, 0), 1.0f, {-0.05f, 0}, {0.05f, 0}},
        {"2.6 apart: nothing", round(0, 0), round(2.6f, 0), 1.0f, {0, 0}, {0, 0}},
        {"half the gain closes half the gap", round(0, 0), round(2.5f, 0), 0.5f, {-0.025f, 0}, {0.025f, 0}},
        {"overlap is taken whole at gain 0", round(0, 0), round(1.5f, 0), 0.0f, {-0.25f, 0}, {0.25f, 0}},
        {"the heavier moves a quarter", round(0, 0), heavy, 1.0f, {-0.075f, 0}, {0.025f, 0}},
        {"next to a pinned body: the whole push", round(0, 0), pinned, 1.0f, {-0.1f, 0}, {0, 0}},
        {"two pinned bodies: never processed", pinnedToo, pinned, 1.0f, {0, 0}, {0, 0}},
        {"heights that do not meet", round(0, 0), high, 1.0f, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Spacing::Stats stats;
        const std::vector<glm::vec2> moves = Spacing::resolve({c.a, c.b}, {0.3f, c.gain, 10.0f}, &stats);
        EXPECT_NEAR(moves[0].x, c.expectA.x, 1e-4f) << c.what;
        EXPECT_NEAR(moves[0].y, c.expectA.y, 1e-4f) << c.what;
        EXPECT_NEAR(moves[1].x, c.expectB.x, 1e-4f) << c.what;
        EXPECT_NEAR(moves[1].y, c.expectB.y, 1e-4f) << c.what;
    }
    Spacing::Stats stats;
    Spacing::resolve({round(0, 0), round(1.5f, 0), round(50, 0), round(52.5f, 0)}, {0.3f, 1.0f, 10.0f}, &stats);
    EXPECT_EQ(stats.pairs, 2);
    EXPECT_EQ(stats.clipping, 1);
    EXPECT_NEAR(stats.deepest, 0.25f, 1e-5f);
}

TEST(CreatureSpacing, CorrectionsStopAtTheStepLimit)
{
    Spacing::Body a = round(0, 0);
    Spacing::Body b = round(0.5f, 0);
    a.maxStep = 0.1f;
    b.maxStep = 0.0f;   // the step's default
    const std::vector<glm::vec2> moves = Spacing::resolve({a, b}, {0.3f, 1.0f, 0.2f});
    EXPECT_NEAR(glm::length(moves[0]), 0.1f, 1e-5f);
    EXPECT_NEAR(glm::length(moves[1]), 0.2f, 1e-5f);
    // A first update: gain 0, limit 0.
    EXPECT_EQ(Spacing::gainFor(0.0), 0.0f);
    b.maxStep = a.maxStep = 0.0f;
    for (const glm::vec2& m : Spacing::resolve({a, b}, {0.3f, Spacing::gainFor(0.0), 0.0f})) EXPECT_EQ(m, glm::vec2(0.0f));
}

TEST(CreatureSpacing, CapsuleDistancesAndHelpers)
{
    Spacing::Body a = round(0, 0);
    a.halfLength = 2.0f;   // along z
    Spacing::Body side = round(3.0f, 1.0f);
    side.halfLength = 2.0f;
    glm::vec2 n;
    EXPECT_NEAR(Spacing::segmentDistance(a, side, n), 3.0f, 1e-5f);   // parallel, side by side
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    Spacing::Body across = round(0.0f, 4.0f);
    across.axis = {1.0f, 0.0f};
    across.halfLength = 1.0f;
    EXPECT_NEAR(Spacing::segmentDistance(a, across, n), 2.0f, 1e-5f);   // tip to the middle of a crossing body
    EXPECT_NEAR(n.y, -1.0f, 1e-5f);
    Spacing::Body same = round(0, 0);
    EXPECT_EQ(Spacing::segmentDistance(round(0, 0), same, n), 0.0f);
    EXPECT_EQ(n, glm::vec2(1.0f, 0.0f));   // coincident: across the first body's heading
    struct Formation {
        float halfLength, radius, setback, spacing;
    };
    for (const Formation f : {Formation{0.0f, 1.0f, 0.3f, 2.6f}, Formation{3.0f, 1.0f, 0.0f, 4.0f},
                              Formation{-2.0f, 1.0f, -1.0f, 2.0f}, Formation{1.0f, 0.0f, 0.3f, 0.0f}}) {
        EXPECT_NEAR(Spacing::formationSpacing(f.halfLength, f.radius, f.setback), f.spacing, 1e-5f);
    }
    EXPECT_NEAR(Spacing::gainFor(0.15), 1.0f - std::exp(-1.0f), 1e-6f);
    EXPECT_EQ(Spacing::gainFor(10.0), Spacing::gainFor(0.25));
    EXPECT_EQ(Spacing::gainFor(-1.0), 0.0f);
}

class Herd {
public:
    Herd()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        for (int i = 0; i < 2; ++i) {
            creatures.push_back(rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 100.0f, 100.0f));
        }
        creatures[1]->setPosition(creatures[0]->position + glm::vec3(0.5f, 0.0f, 0.0f));
        for (const auto& creature : creatures) {   // as measured on the first movement step
            creature->body.width = 8.0f;
            creature->body.length = 20.0f;
            creature->body.bottom = 0.0f;
            creature->body.known = true;
        }
    }
    glm::vec3 at(int i) const { return creatures[static_cast<std::size_t>(i)]->position; }

    krtest::CreatureMapRig rig;
    Spacing::CreatureList creatures;
};

TEST(CreatureSpacing, CreaturesArePushedApartButAFeederStaysPut)
{
    Herd herd;
    Spacing::Body body;
    ASSERT_TRUE(Spacing::bodyOf(*herd.creatures[0], 0.1, body));
    ASSERT_GT(body.radius, 0.0f);
    Spacing spacing;
    const glm::vec3 before0 = herd.at(0), before1 = herd.at(1);
    spacing.apply(herd.creatures, {true, 0.3f}, 0.0);   // first update: nothing
    EXPECT_EQ(herd.at(0), before0);
    EXPECT_EQ(herd.at(1), before1);

    herd.creatures[0]->feeding = true;
    spacing.apply(herd.creatures, {true, 0.3f}, 0.1);
    EXPECT_EQ(herd.at(0), before0);
    EXPECT_GT(herd.at(1).x, before1.x);
    EXPECT_EQ(Spacing::bodyOf(*herd.creatures[0], 0.1, body), true);
    EXPECT_TRUE(body.pinned);

    herd.creatures[1]->dead = true;
    EXPECT_FALSE(Spacing::bodyOf(*herd.creatures[1], 0.1, body));
}

TEST(CreatureSpacing, OffWithTheLogSwitchMovesNothingButLogsEveryHalfSecond)
{
    krtest::ScopedEnvironment environment;
    environment.set("KR_SPACING_LOG", "1");
    Herd herd;
    Spacing spacing;
    const glm::vec3 before = herd.at(1);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 15; ++frame) spacing.apply(herd.creatures, {false, 0.3f}, 0.1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(herd.at(1), before);
    std::size_t lines = 0;
    for (std::size_t at = log.find("[Spacing] off: 2 bodies, 1 pairs inside their setback, 1 clipping (deepest ");
         at != std::string::npos; at = log.find("[Spacing] off:", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3u);   // at 0.5, 1.0 and 1.5 s
}

TEST(CreatureSpacing, TinyCorrectionsAreNotApplied)
{
    Herd herd;
    Spacing::Body body;
    ASSERT_TRUE(Spacing::bodyOf(*herd.creatures[0], 0.1, body));
    // Just inside the comfort distance, 0.01 s after the last update: a push far below 0.01.
    const float comfort = 1.3f * 2.0f * body.radius;
    herd.creatures[1]->setPosition(herd.at(0) + glm::vec3(comfort - 0.01f, 0.0f, 0.0f));
    herd.creatures[0]->alpha = herd.creatures[1]->alpha = 0.0f;   // both heading along z: side by side
    const glm::vec3 before = herd.at(1);
    Spacing spacing;
    spacing.apply(herd.creatures, {true, 0.3f}, 0.01);
    EXPECT_EQ(herd.at(1), before);
}

} // namespace spacingtest
