#include "ai/KRCreatureVisualLookup.h"

#include "ai/KRClassicAIController.h"
#include "combat/KRProjectileImpact.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

namespace creature_visual_lookup_test {

using krtest::CreatureTestWorld;

class KRCreatureVisualLookupTest : public testing::Test {
protected:
    KRCreatureVisualLookupTest()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        nlohmann::json record = CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE);
        creatures.push_back(rig.creature(record, 100, 100));
        lookup.creatures = &creatures;
        lookup.replicaBodies = &replicas;
        lookup.remotePlayers = &players;
        lookup.avatarBlood = &blood;
        lookup.localPlayerId = [] { return std::uint8_t{1}; };
        lookup.localCreature = [this] { return local; };
        lookup.hunterBody = &hunters;
    }

    std::shared_ptr<KRRemotePlayerController> body()
    {
        auto made = std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "WALK", "BODY.CAR");
        made->geometry = KRGeometry::cloneSharedBuffers(creatures[0]->getGeometry());
        return made;
    }

    static KRProjectileImpact onCreature(std::uint64_t id, KRClassicAIController* creature = nullptr)
    {
        KRProjectileImpact impact;
        impact.creatureId = id;
        impact.creature = creature;
        return impact;
    }
    static KRProjectileImpact onPlayer(std::uint8_t id, bool handlesWound = false)
    {
        KRProjectileImpact impact;
        impact.targetPlayerId = id;
        impact.handlesWound = handlesWound;
        return impact;
    }

    krtest::CreatureMapRig rig;
    KRCreatureVisualLookup::CreatureList creatures;
    KRCreatureVisualLookup::ReplicaMap replicas;
    KRCreatureVisualLookup::PlayerMap players;
    KRCreatureVisualLookup::BloodMap blood;
    std::optional<KRCreatureVisualLookup::LocalCreature> local;
    KRCreatureVisualLookup::HunterBody hunters = [](std::uint8_t) { return nullptr; };
    KRCreatureVisualLookup lookup;
};

TEST_F(KRCreatureVisualLookupTest, LocalCreaturesAnswerWithTheirOwnBloodHealthAndModel)
{
    KRClassicAIController& creature = *creatures[0];
    creature.config.bloodColor = {0.1f, 0.6f, 0.2f};
    creature.config.bloodColorSet = true;
    creature.health = 30.0f;
    creature.maxHealth = 120.0f;
    for (const KRProjectileImpact& impact : {onCreature(0, &creature), onCreature(creature.getUniqueId())}) {
        const auto visual = lookup(impact);
        ASSERT_TRUE(visual);
        EXPECT_EQ(visual->bloodColor, glm::vec3(0.1f, 0.6f, 0.2f));
        EXPECT_FLOAT_EQ(visual->healthFraction, 0.25f);
        EXPECT_EQ(visual->geometry(), creature.getGeometry().get());
        EXPECT_FALSE(visual->recordWound);
    }
    creature.maxHealth = 0.0f;
    EXPECT_FLOAT_EQ(lookup(onCreature(creature.getUniqueId()))->healthFraction, 1.0f);

    const auto visual = lookup(onCreature(creature.getUniqueId()));
    creatures.clear();
    EXPECT_EQ(visual->geometry(), nullptr);   // looked up again on each call
    EXPECT_FALSE(lookup(onCreature(12345)));  // gone from every list: no answer
}

TEST_F(KRCreatureVisualLookupTest, ReplicatedCreaturesTakeTheReplicasBloodAndWoundsStopWithTheirModel)
{
    replicas[777] = {body(), {0.9f, 0.8f, 0.7f}};
    const auto visual = lookup(onCreature(777));
    ASSERT_TRUE(visual && visual->recordWound);
    EXPECT_EQ(visual->bloodColor, glm::vec3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(visual->geometry(), replicas[777].body->geometry.get());
    visual->recordWound({0, 0, 0}, {0, 0, 1}, 1.0f, 0, 0.2f, 0.2f, {1, 0, 0}, WoundKind::Bullet);

    replicas[777].body->geometry.reset();
    EXPECT_EQ(visual->geometry(), nullptr);
    visual->recordWound({0, 0, 0}, {0, 0, 1}, 1.0f, 0, 0.2f, 0.2f, {1, 0, 0}, WoundKind::Bullet);   // nothing
}

TEST_F(KRCreatureVisualLookupTest, PlayersAlwaysGetAnAnswer)
{
    players[7] = body();
    blood[7] = {0.3f, 0.3f, 0.9f};
    const std::shared_ptr<KRGeometry> worn = body()->geometry;
    local = KRCreatureVisualLookup::LocalCreature{worn, glm::vec3(0.5f), 0.0f, 1.0f};
    replicas[KRCreatureVisualLookup::hunterReplicaKey(150)] = {body(), {}};
    struct Case {
        const char* who;
        KRProjectileImpact impact;
        bool model, wound;
        glm::vec3 blood;
    };
    const Case cases[] = {
        {"remote player", onPlayer(7), true, true, {0.3f, 0.3f, 0.9f}},
        {"remote player with its own wound", onPlayer(7, true), true, false, {0.3f, 0.3f, 0.9f}},
        {"local player wearing a creature", onPlayer(1), true, true, glm::vec3(0.5f)},
        {"computer hunter by its replica", onPlayer(150), true, true, glm::vec3(0.0f)},
        {"computer hunter without a body", onPlayer(151), false, false, glm::vec3(0.0f)},
        {"unknown player", onPlayer(42), false, false, glm::vec3(0.0f)},
    };
    for (const Case& c : cases) {
        const auto visual = lookup(c.impact);
        ASSERT_TRUE(visual) << c.who;
        EXPECT_EQ(static_cast<bool>(visual->geometry), c.model) << c.who;
        EXPECT_EQ(static_cast<bool>(visual->recordWound), c.wound) << c.who;
        EXPECT_EQ(visual->bloodColor, c.blood) << c.who;
    }
}

TEST_F(KRCreatureVisualLookupTest, TheLocalCreaturesHealthStaysWithinZeroAndOne)
{
    auto model = body()->geometry;
    struct Case {
        float health, maxHealth, fraction;
    };
    for (const Case c : {Case{50.0f, 1.0f, 0.5f}, Case{250.0f, 1.0f, 1.0f}, Case{-5.0f, 1.0f, 0.0f}, Case{100.0f, 2.0f, 0.5f}}) {
        local = KRCreatureVisualLookup::LocalCreature{model, std::nullopt, c.health, c.maxHealth};
        EXPECT_FLOAT_EQ(lookup(onPlayer(1))->healthFraction, c.fraction) << c.health;
    }
}

} // namespace creature_visual_lookup_test
