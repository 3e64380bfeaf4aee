// Undo and redo of the modification overlay, trophy slots and custom water bodies: the stack
// limit, the redo stack emptied by a new push, the chunks a restore marks, and a restore that
// leaves the map data exactly as the restored state records it.
#include "TerrainMapFixture.h"

#include "world/KRTerrainModificationSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using Slot = KRTerrainModificationSystem::TrophySlotData;
using Body = KRTerrainModificationSystem::CustomWaterEntity;

constexpr int kUndoSide = krtest::kTerrainSide;

struct UndoTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    KRTerrainModificationSystem overlay;
    std::shared_ptr<V2MapFile> map;

    void bindTo(const LegacyMapWriter& writer)
    {
        map = fixture.load(writer);
        overlay.bind(map, 32);
        overlay.bindRscFile(fixture.resources);
    }
    std::string quietly(const std::function<void()>& action)
    {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(UndoTest, TheUndoStackKeepsTheNewestTwentySnapshots)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40));
    quietly([&] {
        for (int i = 0; i < 25; ++i) {
            overlay.pushUndoState();
            overlay.modifyHeight(1, 1, 1);
        }
    });
    EXPECT_EQ(overlay.undoStack.size(), 20u);
    std::string log = quietly([&] {
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(overlay.undo());
    });
    EXPECT_EQ(overlay.getModifiedHeight(1, 1), 45) << "the five oldest snapshots were dropped";
    log = quietly([&] { EXPECT_FALSE(overlay.undo()); });
    EXPECT_EQ(log, "[TerrainMod] Nothing to undo\n");
}

TEST_F(UndoTest, RedoReturnsTheEditAndANewPushForgetsIt)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40));
    std::string log = quietly([&] {
        overlay.pushUndoState();
        overlay.modifyHeight(5, 5, 3);
        overlay.undo();
    });
    EXPECT_NE(log.find("[TerrainMod] Pushed undo state. Stack size: 1\n"), std::string::npos);
    EXPECT_NE(log.find("[TerrainMod] Undo performed. Undo stack: 0, Redo stack: 1\n"), std::string::npos);
    EXPECT_EQ(overlay.getModifiedHeight(5, 5), 40);
    EXPECT_EQ(map->getRawHeightAt(5 + 5 * kUndoSide), 40);
    EXPECT_TRUE(overlay.hasUnsavedChanges());

    log = quietly([&] { EXPECT_TRUE(overlay.redo()); });
    EXPECT_EQ(log.substr(log.find("[TerrainMod] Redo")), "[TerrainMod] Redo performed. Undo stack: 1, Redo stack: 0\n");
    EXPECT_EQ(overlay.getModifiedHeight(5, 5), 43);
    EXPECT_EQ(map->getRawHeightAt(5 + 5 * kUndoSide), 43) << "the redone heights are written into the map";

    quietly([&] {
        overlay.undo();
        overlay.pushUndoState();
    });
    log = quietly([&] { EXPECT_FALSE(overlay.redo()); });
    EXPECT_EQ(log, "[TerrainMod] Nothing to redo\n");
}

TEST_F(UndoTest, ARestoreMarksTheChunksOfEveryCellEitherStateLists)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40));
    quietly([&] {
        overlay.modifyHeight(32, 40, 1);   // kept by the snapshot
        overlay.pushUndoState();
        overlay.modifyHeight(100, 100, 1);
        overlay.modifyTexture(200, 10, 2, -1, -1);
    });
    overlay.consumeDirtyChunks();
    quietly([&] { overlay.undo(); });
    const std::set<KRTerrainModificationSystem::ChunkKey> expected{{0, 1}, {1, 1}, {3, 3}, {6, 0}};
    EXPECT_EQ(overlay.consumeDirtyChunks(), expected);
}

TEST_F(UndoTest, ARestoreLeavesTheMapAsTheRestoredStateRecordsIt)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40).texture(7, 7, 3, 4).object(9, 9, 12).water(11, 11, 2));
    const int rotation = map->getTextureDirectionAt(7 + 7 * kUndoSide);
    quietly([&] {
        overlay.pushUndoState();
        overlay.modifyHeight(5, 5, 6);
        overlay.applyToMapData();                          // as a load or an earlier restore does
        map->setTextureIDAt(7 + 7 * kUndoSide, 20);            // the editor paints the map and the overlay
        map->setSecondaryTextureIDAt(7 + 7 * kUndoSide, 20);
        overlay.modifyTexture(7, 7, 20, 20, (rotation + 1) & 3);
        overlay.modifyNowayFlag(8, 8, true);
        overlay.modifyObject(10, 10, KRTerrainModificationSystem::spawnPointObject);
        overlay.placeObject(9, 9, -1, 0, KRTerrainModificationSystem::ObjectHeightMode::GroundLevel, 0.0f);
        overlay.modifyWater(11, 11, 0);
        map->setWaterIndexAt(11, 11, 0);
        overlay.addTrophySlot({12, 12, 90.0f, 0.0f, 0.0f});
    });
    ASSERT_EQ(map->landings.size(), 1u);

    quietly([&] { ASSERT_TRUE(overlay.undo()); });
    EXPECT_EQ(map->getRawHeightAt(5 + 5 * kUndoSide), 40);
    EXPECT_EQ(map->getTextureIDAt(7 + 7 * kUndoSide), 3);
    EXPECT_EQ(map->getSecondaryTextureIDAt(7 + 7 * kUndoSide), 4);
    EXPECT_EQ(map->getTextureDirectionAt(7 + 7 * kUndoSide), rotation);
    EXPECT_FALSE(map->isNoWayAt(8, 8));
    EXPECT_EQ(map->getObjectAt(10 + 10 * kUndoSide), 65535);
    EXPECT_EQ(map->getObjectAt(9 + 9 * kUndoSide), 12);
    EXPECT_EQ(map->getWaterAt(11 + 11 * kUndoSide), 2);
    EXPECT_TRUE(map->landings.empty());
    EXPECT_TRUE(overlay.trophySlots.empty());

    quietly([&] { ASSERT_TRUE(overlay.redo()); });
    EXPECT_EQ(map->getRawHeightAt(5 + 5 * kUndoSide), 46);
    EXPECT_EQ(map->getTextureIDAt(7 + 7 * kUndoSide), 20);
    EXPECT_TRUE(map->isNoWayAt(8, 8));
    EXPECT_EQ(map->getObjectAt(10 + 10 * kUndoSide), KRTerrainModificationSystem::spawnPointObject);
    EXPECT_EQ(map->getObjectAt(9 + 9 * kUndoSide), 65535);
    EXPECT_EQ(map->getWaterAt(11 + 11 * kUndoSide), 0);
    EXPECT_EQ(map->landings.size(), 1u);
    EXPECT_EQ(overlay.trophySlots.size(), 1u);
}

TEST_F(UndoTest, TrophySlotsAreOnePerCellAndRemovalTakesEveryCopy)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    std::string log = quietly([&] {
        overlay.addTrophySlot({4, 5, 10.0f, 0.0f, 0.0f});
        overlay.addTrophySlot({4, 5, 20.0f, 1.5f, -2.0f});
        overlay.addTrophySlot({6, 5, 30.0f, 0.0f, 0.0f});
    });
    EXPECT_EQ(log, "[TerrainMod] Added trophy slot at 4,5 rotation=10\n"
                   "[TerrainMod] Updated trophy slot at 4,5 rotation=20\n"
                   "[TerrainMod] Added trophy slot at 6,5 rotation=30\n");
    ASSERT_EQ(overlay.trophySlots.size(), 2u);
    EXPECT_EQ(overlay.getTrophySlotAt(4, 5)->offsetZ, -2.0f);

    overlay.trophySlots.push_back({6, 5, 40.0f, 0.0f, 0.0f});   // as a file load appends
    quietly([&] { overlay.loadFromJsonData(nlohmann::json{{"version", 5}}, "test"); });
    EXPECT_FALSE(overlay.hasUnsavedChanges());
    log = quietly([&] {
        overlay.removeTrophySlot(7, 7);
        overlay.removeTrophySlot(6, 5);
    });
    EXPECT_EQ(log, "[TerrainMod] Removed trophy slot at 6,5\n");
    EXPECT_FALSE(overlay.hasTrophySlotAt(6, 5));
    EXPECT_TRUE(overlay.hasTrophySlotAt(4, 5));
    EXPECT_TRUE(overlay.hasUnsavedChanges());
}

TEST_F(UndoTest, CustomWaterBodiesShareResourceRecordsByTextureAndLevel)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    Body clear;
    clear.textureId = 3;
    clear.waterLevel = 60;
    Body murky = clear;
    murky.transparency = 0.1f;
    murky.fogR = 90;
    Body deep = clear;
    deep.waterLevel = 20;
    deep.name = "Deep";
    std::string log = quietly([&] {
        EXPECT_EQ(overlay.addCustomWaterEntity(clear), 0);
        EXPECT_EQ(overlay.addCustomWaterEntity(murky), 1);
        EXPECT_EQ(overlay.addCustomWaterEntity(deep), 2);
    });
    EXPECT_NE(log.find("[TerrainMod] Registered custom water 'Water 0' with RSC at index 0\n"), std::string::npos);
    EXPECT_NE(log.find("[TerrainMod] Custom water 'Water 1' matches existing RSC water index 0\n"), std::string::npos);
    EXPECT_NE(log.find("[TerrainMod] Added custom water entity [2]: Deep (RSC index: 1)\n"), std::string::npos);
    EXPECT_EQ(fixture.resources->getWaterCount(), 2);

    log = quietly([&] {
        overlay.updateCustomWaterEntity(3, clear);
        overlay.removeCustomWaterEntity(-1);
        overlay.removeCustomWaterEntity(0);
        EXPECT_EQ(overlay.addCustomWaterEntity(Body{}), 2);
    });
    EXPECT_NE(log.find("[TerrainMod] Invalid custom water entity index: 3\n"), std::string::npos);
    EXPECT_NE(log.find("[TerrainMod] Invalid custom water entity index for removal: -1\n"), std::string::npos);
    EXPECT_EQ(overlay.getCustomWaterEntity(0)->name, "Water 1");
    EXPECT_EQ(overlay.getCustomWaterEntity(2)->name, "Water 2");
    EXPECT_FALSE(overlay.getCustomWaterEntity(3).has_value());

    quietly([&] {
        overlay.pushUndoState();
        overlay.addCustomWaterEntity(deep);
        overlay.undo();
    });
    EXPECT_EQ(overlay.customWaterEntities.size(), 3u) << "undo takes the added body away again";
}

} // namespace
