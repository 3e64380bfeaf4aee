// The document of the player profile, trophies, equipment and the content lists: which keys are
// written when, mod-owned entries left out, and stored paths made relative to the base folder.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;

namespace {

TEST(ContentDocument, EmptyListsWriteOnlySpawnsAndTheProfile)
{
    const json document = KRGameConfiguration().toJson();
    EXPECT_EQ(document["spawns"], json::array());
    EXPECT_EQ(document["playerProfile"], KRPlayerProfile().toJson());
    for (const char* key : {"trophies", "spawnGroups", "licenses", "objects", "equipment", "weapons"})
        EXPECT_FALSE(document.contains(key)) << key;
}

TEST(ContentDocument, ModOwnedEntriesAreLeftOutButGroupsStay)
{
    KRGameConfiguration config;
    config.basePath = "/games/base";
    ConfigSpawn own;
    own.file = "/games/base/models/rex.car";
    own.json = {{"file", own.file}, {"groups", {"old"}}, {"hdMaterials", {{"hd", "/games/base/models/rex_hd.dds"}, {"normal", ""}}}};
    ConfigSpawn ungrouped = own;
    ungrouped.json["file"] = "/elsewhere/t.car";
    ungrouped.file = "/elsewhere/t.car";
    ConfigSpawn fromMod = own;
    fromMod.modFolder = "isle";
    own.groups = {"land", "v2"};
    config.spawns = {own, ungrouped, fromMod};
    config.spawnGroups = {{"land", "Land", ""}, {"sea", "Sea", "Fish"}};
    ConfigLicense modLicense;
    modLicense.id = "isle.Boat";
    modLicense.modFolder = "isle";
    config.licenses = {modLicense};

    const json document = config.toJson();
    EXPECT_EQ(document["spawns"],
              json({{{"file", "models/rex.car"}, {"groups", {"land", "v2"}},
                     {"hdMaterials", {{"hd", "models/rex_hd.dds"}, {"normal", ""}}}},
                    {{"file", "/elsewhere/t.car"}, {"hdMaterials", {{"hd", "models/rex_hd.dds"}, {"normal", ""}}}}}))
        << "an empty group list removes the stored groups";
    EXPECT_EQ(document["spawnGroups"],
              json({{{"name", "land"}, {"displayName", "Land"}}, {{"name", "sea"}, {"displayName", "Sea"}, {"description", "Fish"}}}));
    EXPECT_EQ(document["licenses"], json::array()) << "only mod-owned licences leave an empty list";
}

TEST(ContentDocument, LicenceIdsAndMenus)
{
    struct Case {
        const char* id;
        const char* written;
    };
    const Case cases[] = {{"CANONICAL.Bow", "Bow"}, {"isle.CANONICAL.Bow", "isle.CANONICAL.Bow"}, {"CANONICAL", "CANONICAL"},
                          {"CANONICAL.", ""}};
    for (const Case& c : cases) {
        KRGameConfiguration config;
        ConfigLicense license;
        license.id = c.id;
        license.name = "Bow hunting";
        config.licenses = {license};
        EXPECT_EQ(config.toJson()["licenses"][0], json({{"id", c.written}, {"name", "Bow hunting"}})) << c.id;
    }
    KRGameConfiguration config;
    config.basePath = "/games/base";
    ConfigLicense license;
    license.id = "CANONICAL.Gold";
    license.name = "Gold";
    license.groups = {"land"};
    license.menu = true;
    license.menuPrice = 250;
    license.menuImage = "/games/base/menu/gold.png";
    license.unlockRank = "GOLD";
    license.menuImageLocked = "/games/base/menu/locked.png";
    config.licenses = {license};
    EXPECT_EQ(config.toJson()["licenses"][0], json({{"id", "Gold"}, {"name", "Gold"}, {"groups", {"land"}},
                                                   {"menu", {{"menuPrice", 250}, {"menuImage", "menu/gold.png"}}}}))
        << "the unlock rank and the locked picture are never written";
}

TEST(ContentDocument, StaticObjectsWriteTheirSourceWithCollisionAndOffsetOver)
{
    struct Case {
        json source;
        bool collision;
        std::int32_t shape;
        float heightOffset;
        json written;
    };
    const json base = {{"file", "rock.glb"}, {"heightOffset", 2}, {"collision", {{"enabled", false}, {"shape", "box"}}}};
    const Case cases[] = {
        {base, false, ConfigStaticObject::Mesh, 0.0f, {{"file", "rock.glb"}}},
        {base, false, ConfigStaticObject::Mesh, -0.0f, {{"file", "rock.glb"}}},
        {base, true, ConfigStaticObject::Mesh, 1.5f,
         {{"file", "rock.glb"}, {"heightOffset", 1.5},
          {"collision", {{"enabled", true}, {"blocksMovement", true}, {"blocksShots", true}, {"blocksAI", true}, {"material", "default"}}}}},
        {base, true, ConfigStaticObject::Solid, 0.0f,
         {{"file", "rock.glb"},
          {"collision", {{"enabled", true}, {"blocksMovement", true}, {"blocksShots", true}, {"blocksAI", true},
                         {"material", "default"}, {"shape", "solid"}}}}},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        ConfigStaticObject object;
        object.source = c.source;
        object.collisionEnabled = c.collision;
        object.collisionShape = c.shape;
        object.heightOffset = c.heightOffset;
        config.staticObjects = {object};
        EXPECT_EQ(config.toJson()["objects"][0], c.written) << c.written.dump();
    }
}

TEST(ContentDocument, TrophiesWriteEachKeyUnderItsCondition)
{
    KRGameConfiguration config;
    config.basePath = "/games/base";
    TrophyRecord bare;
    bare.heightOffset = -0.0f;
    config.trophies = {bare};
    const json written = config.toJson()["trophies"][0];
    for (const char* key : {"uuid", "spawnId", "modelRef", "modelPath", "note", "heightOffset"})
        EXPECT_FALSE(written.contains(key)) << key;
    for (const char* key : {"name", "poseAnimation", "weapon", "date", "time", "scale", "slotIndex", "wasMortalKill"})
        EXPECT_TRUE(written.contains(key)) << key;
    EXPECT_EQ(written["name"], "Unknown");
    EXPECT_EQ(written["slotIndex"], -1);

    const std::pair<const char*, const char*> paths[] = {
        {"/games/base/models/t.car", "models/t.car"},
        {"/games/base\\models\\t.car", "models\\t.car"},
        {"/games/base//t.car", "/t.car"},
        {"/other/t.car", "/other/t.car"},
        {"/x/games/base/t.car", "/x/games/base/t.car"},
    };
    for (const auto& [path, relative] : paths) {
        TrophyRecord trophy;
        trophy.modelPath = path;
        trophy.heightOffset = 0.15f;
        config.trophies = {trophy};
        const json entry = config.toJson()["trophies"][0];
        EXPECT_EQ(entry["modelPath"], relative) << path;
        EXPECT_EQ(entry["heightOffset"], 0.15000000596046448);
    }
}

TEST(ContentDocument, EquipmentAsReadWinsOverTheWorkingCopy)
{
    struct Case {
        json asRead;
        json working;
        json written;   // null: no key
    };
    const Case cases[] = {
        {json(), json(), json()},
        {json::object(), json::array(), json()},
        {json(), {{"binoculars", true}}, {{"binoculars", true}}},
        {{{"binoculars", false}}, {{"binoculars", true}}, {{"binoculars", false}}},
        {json(), 3, 3},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        config.equipmentBase = c.asRead;
        config.equipment = c.working;
        const json document = config.toJson();
        if (c.written.is_null())
            EXPECT_FALSE(document.contains("equipment")) << c.working.dump();
        else
            EXPECT_EQ(document["equipment"], c.written) << c.working.dump();
    }
}

} // namespace
