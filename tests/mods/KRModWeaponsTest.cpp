#include "mods/ModTree.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using krtest::capturedLog;
using testing::HasSubstr;

namespace {

class KRModWeaponsTest : public testing::Test {
protected:
    krtest::ModTree tree;
    KRModLoader loader;
    std::string log;

    KRModLoader::WeaponConfig read(const char* entry) {
        KRModLoader::WeaponConfig weapon;
        log = capturedLog([&] { weapon = loader.parseModWeapon(json::parse(entry), "gun", tree.mods / "m"); });
        return weapon;
    }
};

TEST_F(KRModWeaponsTest, ReadsAWeaponEntryWithTheModRules) {
    auto w = read(R"({"rounds": -5, "weaponSlot": 9, "crosshair": "dot", "crosshairStyle": "ring",
                      "zoom": {"scopeZoomLevels": [2, 4], "hasScope": false, "scopeEdgeStretch": 1},
                      "projectiles": {"sprintSpread": -1, "numProjectiles": 33, "spread": -3, "velocity": 500},
                      "muzzleTip": [2, -1, 0.5], "fireModes": []})");
    EXPECT_EQ(w.weaponId, "m.gun");
    EXPECT_EQ(w.rounds, -1);
    EXPECT_EQ(w.maxAmmo, -2);
    EXPECT_EQ(w.weaponSlot, 9);
    EXPECT_TRUE(w.crosshair);
    EXPECT_EQ(w.crosshairStyle, "ring");
    EXPECT_TRUE(w.zoom.hasScope);
    EXPECT_FLOAT_EQ(w.zoom.scopeEdgeStretch, 0.3f);
    EXPECT_EQ(w.sprintSpread, 0.0f);
    EXPECT_EQ(w.numProjectiles, 1);
    EXPECT_EQ(w.spread, 16.0f);
    EXPECT_EQ(w.muzzleVelocity, 500.0f);
    EXPECT_EQ(w.muzzleTip, glm::vec3(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(w.fireModes, std::vector<std::int32_t>{1});
    EXPECT_THAT(log, HasSubstr("[ModLoader] Warning: numProjectiles for 'gun' must be between 1 and 32. Using default.\n"));

    w = read(R"({"rounds": 6, "maxAmmo": 2.5, "muzzleTip": [1, 1], "weaponSlot": 10})");
    EXPECT_EQ(w.maxAmmo, 12);
    EXPECT_FALSE(w.muzzleTip.has_value());
    EXPECT_EQ(w.weaponSlot, 1);
    EXPECT_THAT(log, HasSubstr("[ModLoader] Warning: weaponSlot for 'gun' must be 1-9. Using slot 1.\n"));

    EXPECT_THROW(read(R"({"rounds": "six"})"), std::exception);
}

TEST_F(KRModWeaponsTest, BreathSoundsComeFromTheModFolderInAnyLetterCase) {
    tree.write(tree.mods, "m/soundfx/Breath1.wav");
    fs::create_directories(tree.mods / "m/soundfx/BREATH2.WAV");
    auto w = read(R"({})");
    EXPECT_TRUE(w.holdBreath.enabled);
    EXPECT_EQ(w.holdBreath.inhaleSound, (tree.mods / "m/soundfx/Breath1.wav").string());
    EXPECT_EQ(w.holdBreath.exhaleSound, "") << "a folder of that name is no sound";
    w = read(R"({"holdBreath": {"inhaleSound": "@/mine.wav"}})");
    EXPECT_EQ(w.holdBreath.inhaleSound, (tree.mods / "m/mine.wav").string());
    w = read(R"({"holdBreath": {"enabled": false}})");
    EXPECT_EQ(w.holdBreath.inhaleSound, "");
}

} // namespace
