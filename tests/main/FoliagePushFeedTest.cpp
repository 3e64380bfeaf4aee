// The frame's foliage pushers from the session's creatures: those within 128 tiles of a player or
// of the viewer push plants, the others do not, and every frame starts the push field afresh.
#include "main/KRFoliagePushFeed.h"

#include "ai/KRClassicAIController.h"
#include "legacy/assets/V2MapFile.h"
#include "main/KRSessionRecord.h"
#include "support/CreatureMapRig.h"
#include "world/KRFoliagePushField.h"

#include <gtest/gtest.h>

namespace foliage_push_feed_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

TEST(KRFoliagePushFeed, CreaturesTheCharacterRowAnimatesPushPlants)
{
    CreatureMapRig rig;
    KRSessionRecord session;
    session.map = rig.load(CreatureTestWorld::Map::Flat);
    auto near = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 20, 20);
    auto far = rig.creature(CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE), 200, 200);
    near->nearestPlayerTiles = 30.0f;
    far->nearestPlayerTiles = 129.0f;
    session.creatures = {near.get(), far.get(), nullptr};

    KRFoliagePushField field;
    KRFoliagePushFeed::frame(field, session, 1.0);
    ASSERT_FALSE(field.pushers().empty());
    for (const KRFoliagePusher& body : field.pushers()) EXPECT_EQ(body.id, near->getUniqueId() * 4);
    EXPECT_EQ(field.now(), 1.0);

    const glm::vec3 viewer = far->position + glm::vec3(16.0f, 0.0f, 0.0f);
    KRFoliagePushFeed::frame(field, session, 2.0, viewer);
    bool farPushes = false;
    for (const KRFoliagePusher& body : field.pushers()) farPushes |= body.id == far->getUniqueId() * 4;
    EXPECT_TRUE(farPushes) << "near the viewer";
    EXPECT_EQ(field.view(), viewer);
    session.creatures.clear();
    session.map.reset();
}

} // namespace foliage_push_feed_test
