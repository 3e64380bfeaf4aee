#include "ai/KRCreatureRagdolls.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureMovementAudio.h"
#include "audio/core/KRAudioSource.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2MapFile.h"
#include "physics/KRRagdollScuffDust.h"
#include "support/CreatureMapRig.h"
#include "support/RecordingRagdollWorld.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace creature_ragdolls_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

class RecordingScuffDust : public KRRagdollScuffDust {
public:
    void onScuffs(std::uint64_t key, const std::vector<KRHunterRagdoll::Scuff>& scuffs, double, const glm::vec3&) override
    {
        dusted.push_back({key, scuffs.size()});
    }
    void forget(std::uint64_t key) override { forgotten.push_back(key); }

    std::vector<std::pair<std::uint64_t, std::size_t>> dusted;
    std::vector<std::uint64_t> forgotten;
};

class KRCreatureRagdollsTest : public testing::Test {
protected:
    KRCreatureRagdollsTest()
    {
        map = rig.load(CreatureTestWorld::Map::Flat);
        KRCreatureRagdolls::Dependencies deps;
        deps.world = &world;
        deps.creatures = &creatures;
        deps.groundHeight = [this](float x, float z) { return map->getHeightAtWorldPosition({x, 0.0f, z}); };
        deps.obstaclesNear = [this](const glm::vec3&, float radius) {
            obstacleRadii.push_back(radius);
            return std::vector<KRRagdollObstacle>(2);
        };
        deps.scuffDust = &dust;
        deps.viewerPosition = [] { return glm::vec3(0.0f); };
        ragdolls = std::make_unique<KRCreatureRagdolls>(std::move(deps));
    }

    KRClassicAIController& add(float column, std::shared_ptr<V2CarFile> model = nullptr)
    {
        creatures.push_back(rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), column, 100,
                                         std::move(model)));
        return *creatures.back();
    }

    // Dead since time 0, playing its death clip.
    static void kill(KRClassicAIController& creature)
    {
        creature.dead = true;
        creature.phase = AIPhase::DIE;
        creature.currentAnimation = creature.config.dieAnim;
        creature.animationStartTime = 0.0;
    }

    double dieSeconds(const KRClassicAIController& creature) const
    {
        return creature.getModel()->findAnimation(creature.config.dieAnim)->getDurationMs() / 1000.0;
    }

    bool prepare(double now)
    {
        testing::internal::CaptureStdout();
        const bool live = ragdolls->prepare(now);
        log += testing::internal::GetCapturedStdout();
        return live;
    }

    CreatureMapRig rig;
    std::shared_ptr<V2MapFile> map;
    krtest::RecordingRagdollWorld world;
    RecordingScuffDust dust;
    KRCreatureRagdolls::CreatureList creatures;
    std::vector<float> obstacleRadii;
    std::unique_ptr<KRCreatureRagdolls> ragdolls;
    std::string log;
};

TEST_F(KRCreatureRagdollsTest, ADeadCreatureFallsUnderPhysicsOnceItsDeathClipHasPlayed)
{
    KRClassicAIController& creature = add(100);
    kill(creature);
    const double clipEnd = dieSeconds(creature);
    EXPECT_FALSE(prepare(clipEnd * 0.5));
    EXPECT_TRUE(world.requests.empty());

    EXPECT_TRUE(prepare(clipEnd + 0.01));
    ASSERT_EQ(world.requests.size(), 1u) << log;
    EXPECT_TRUE(ragdolls->tracks(creature.getUniqueId()));
    EXPECT_TRUE(creature.ragdollDriven);
    EXPECT_NE(log.find("[Ragdoll] " + creature.config.name + " (" + std::to_string(creature.getUniqueId()) +
                       ") lies down under physics: 80 kg, "),
              std::string::npos);
    const auto& request = world.requests[0];
    EXPECT_NE(request.skeleton, nullptr);
    EXPECT_EQ(request.obstacles, 2u);
    EXPECT_FLOAT_EQ(obstacleRadii.at(0), 48.0f);
    EXPECT_TRUE(request.tuning.creaturePlan);
    EXPECT_FLOAT_EQ(request.hit.strength, 0.0f);
    EXPECT_EQ(request.hit.point, creature.position);
    EXPECT_TRUE(creature.getGeometry()->externalPose);

    // Stepped each frame, its scuffs raise dust under the creature's body key.
    world.made[0]->scuff(std::vector<KRHunterRagdoll::Scuff>(3));
    ragdolls->update(clipEnd + 0.05);
    ASSERT_EQ(dust.dusted.size(), 1u);
    EXPECT_EQ(dust.dusted[0].first >> 56, 3u);
    EXPECT_EQ(dust.dusted[0].first & 0x00FFFFFFFFFFFFFFull, creature.getUniqueId());
    EXPECT_EQ(dust.dusted[0].second, 3u);

    // Claimed by a ship and at rest, it is frozen and its body settled.
    creature.takenByShip = true;
    world.made[0]->rest(true);
    EXPECT_FALSE(prepare(clipEnd + 1.0));
    EXPECT_EQ(world.made[0]->removals, 1);
    EXPECT_TRUE(creature.ragdollResting);
    ragdolls->update(clipEnd + 1.1);
    EXPECT_EQ(dust.dusted.size(), 1u);   // a frozen body raises no dust
}

TEST_F(KRCreatureRagdollsTest, AKnockedOutCreatureFallsAtOnceWithTheBlowsCappedSpeed)
{
    KRClassicAIController& creature = add(100);
    kill(creature);
    creature.knockedOut = true;
    creature.ragdollHitDirection = {0.0f, 0.0f, 2.0f};
    creature.ragdollHitPoint = creature.position + glm::vec3(0, 3, 0);
    creature.ragdollVelocity = {300.0f, 0.0f, 400.0f};
    EXPECT_TRUE(prepare(0.0));
    ASSERT_EQ(world.requests.size(), 1u) << log;
    const auto& hit = world.requests[0].hit;
    EXPECT_EQ(hit.direction, glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(hit.strength, 35.0f);
    EXPECT_EQ(hit.point, creature.ragdollHitPoint);
    EXPECT_NEAR(glm::length(hit.velocity), 240.0f, 1e-3f);
    EXPECT_NEAR(world.requests[0].tuning.maxStartSpeed, 240.0f, 1e-3f);
    EXPECT_GE(world.requests[0].tuning.slideDistance, 240.0f - 1e-3f);
}

TEST_F(KRCreatureRagdollsTest, BodiesThatCannotFallKeepTheirDeathPoseUntilTheCreatureLivesAgain)
{
    KRClassicAIController& hanging = add(100);
    kill(hanging);
    hanging.position.y = map->getHeightAtWorldPosition(hanging.position) + 1.5f;   // caught in a tree
    KRClassicAIController& refusedByWorld = add(104);
    kill(refusedByWorld);
    world.refusal = "no ground";
    const double after = dieSeconds(hanging) + 0.1;
    EXPECT_FALSE(prepare(after));
    EXPECT_TRUE(ragdolls->refuses(hanging.getUniqueId()));
    EXPECT_TRUE(ragdolls->refuses(refusedByWorld.getUniqueId()));
    EXPECT_EQ(world.requests.size(), 1u);   // the hanging one was never asked for
    EXPECT_NE(log.find(") keeps its death pose: no ground\n"), std::string::npos);
    EXPECT_FALSE(refusedByWorld.ragdollDriven);

    world.refusal.clear();
    prepare(after + 1.0);
    EXPECT_EQ(world.requests.size(), 1u);   // not tried again while dead
    refusedByWorld.dead = false;
    prepare(after + 2.0);
    EXPECT_FALSE(ragdolls->refuses(refusedByWorld.getUniqueId()));
}

TEST_F(KRCreatureRagdollsTest, AModelWithoutASkeletonSaysSoOnce)
{
    // One rigid box that never moves: no bones can be told apart.
    const std::vector<glm::vec3> still{{-4, 0, -4}, {4, 0, -4}, {4, 8, -4}, {-4, 8, -4},
                                       {-4, 0, 4},  {4, 0, 4},  {4, 8, 4},  {-4, 8, 4}};
    krtest::LegacyCarWriter boxWriter;
    boxWriter.box({-4, 0, -4}, {4, 8, 4}, 0).texture(1).animation("WALK", 10, {still, still}).animation("DIE", 10, {still, still});
    KRClassicAIController& creature = add(100, rig.model(boxWriter, "BOX.CAR"));
    ASSERT_NE(creature.getGeometry(), nullptr);
    kill(creature);
    prepare(10.0);
    prepare(11.0);
    const std::string line = ") keeps its death pose: no recoverable skeleton\n";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
    EXPECT_TRUE(world.requests.empty());
}

TEST_F(KRCreatureRagdollsTest, ABodyIsDroppedWhenItsIdNamesALivingCreatureOrNoCreature)
{
    KRClassicAIController& creature = add(100);
    kill(creature);
    creature.knockedOut = true;
    prepare(0.0);
    const std::uint64_t id = creature.getUniqueId();
    ASSERT_TRUE(ragdolls->tracks(id));

    creatures[0] = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 100, 100);
    creatures[0]->uniqueId = id;   // the id now names a new, living creature
    prepare(0.1);
    EXPECT_FALSE(ragdolls->tracks(id));
    EXPECT_EQ(dust.forgotten, std::vector<std::uint64_t>{KRCreatureRagdolls::scuffKey(id)});

    kill(*creatures[0]);
    creatures[0]->knockedOut = true;
    prepare(0.2);
    ASSERT_TRUE(ragdolls->tracks(id));
    creatures.clear();
    prepare(0.3);
    EXPECT_FALSE(ragdolls->tracks(id));
}

TEST(KRCreatureMovementAudio, ConfiguresACreatureVoiceInWholeUnits)
{
    KRAudioSource source(nullptr, KRAudioSource::Normal, false);
    KRCreatureMovementAudio{0.6f, 12.9f, 1.5f, 300.7f}.configure(source);
    EXPECT_EQ(source.getCategory(), KRAudioSource::Category::Creatures);
    EXPECT_FLOAT_EQ(source.getGain(), 0.6f);
    EXPECT_FLOAT_EQ(source.getClampDistance(), 12.0f);
    EXPECT_FLOAT_EQ(source.getMaxDistance(), 300.0f);
    EXPECT_FLOAT_EQ(source.getRolloffFactor(), 1.5f);
    EXPECT_TRUE(source.getDistanceReverb().enabled);
    EXPECT_FLOAT_EQ(source.getDistanceReverb().startDistance, 96.0f);
}

} // namespace creature_ragdolls_test
