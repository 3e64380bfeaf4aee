// The "weapons" section and the weapon entry reader: slots in key order, the default weapon,
// ids and names, each key's rule, and mistyped entries from outside skipped with a message.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/core/KRConfigSection.h"

using nlohmann::json;
using configtest::captured;

namespace {

using Weapon = KRGameConfiguration::WeaponConfig;

struct EntryCase {
    const char* name;
    json entry;
    std::function<void(const Weapon&)> check;
    const char* message = "";
};

TEST(WeaponEntry, EachKeyFollowsItsRule)
{
    using W = const Weapon&;
    const EntryCase cases[] = {
        {"empty entry", json::object(),
         [](W w) { EXPECT_EQ(w.maxAmmo, 60); EXPECT_EQ(w.fireModes, std::vector<std::int32_t>{1}); EXPECT_TRUE(w.holdBreath.enabled); }},
        {"slot 0", {{"weaponSlot", 0}}, [](W w) { EXPECT_EQ(w.weaponSlot, 1); }, "[Weapon] Warning: weaponSlot for 'Gun' must be 1-9. Using slot 1."},
        {"slot 10", {{"weaponSlot", 10}}, [](W w) { EXPECT_EQ(w.weaponSlot, 1); }, "must be 1-9"},
        {"slot 9", {{"weaponSlot", 9}}, [](W w) { EXPECT_EQ(w.weaponSlot, 9); }},
        {"33 projectiles", {{"projectiles", {{"numProjectiles", 33}}}}, [](W w) { EXPECT_EQ(w.numProjectiles, 1); },
         "[Weapon] Warning: numProjectiles for 'Gun' must be between 1 and 32. Using default."},
        {"2.9 projectiles", {{"projectiles", {{"numProjectiles", 2.9}}}}, [](W w) { EXPECT_EQ(w.numProjectiles, 2); }},
        {"huge projectile count", {{"projectiles", {{"numProjectiles", 1e30}}}}, [](W w) { EXPECT_EQ(w.numProjectiles, 1); }, "must be between"},
        {"max ammo absent", {{"rounds", 5}}, [](W w) { EXPECT_EQ(w.maxAmmo, 10); }},
        {"negative max ammo", {{"maxAmmo", -7}}, [](W w) { EXPECT_EQ(w.maxAmmo, -1); }},
        {"fractional max ammo", {{"rounds", 4}, {"maxAmmo", 12.5}}, [](W w) { EXPECT_EQ(w.maxAmmo, 8); }},
        {"fire modes", {{"fireModes", {0, 3, "x", -1}}}, [](W w) { EXPECT_EQ(w.fireModes, (std::vector<std::int32_t>{3, -1})); },
         "[Weapon] Warning: invalid fire mode value 0 for 'Gun'. Ignoring."},
        {"empty fire modes", {{"fireModes", json::array()}}, [](W w) { EXPECT_EQ(w.fireModes, std::vector<std::int32_t>{1}); }},
        {"zero fire rate", {{"fireRate", 0}}, [](W w) { EXPECT_EQ(w.fireRate, 10.0f); }, "[Weapon] Warning: fireRate must be positive for 'Gun'. Using default 10.0."},
        {"pickup only needs a rate", {{"pickupOnly", true}}, [](W w) { EXPECT_FALSE(w.pickupOnly); }},
        {"scope levels", {{"zoom", {{"scopeZoomLevels", {2, 4}}, {"scopeEdgeStretch", 0.5}}}},
         [](W w) { EXPECT_TRUE(w.zoom.hasScope); EXPECT_EQ(w.zoom.scopeEdgeStretch, 0.3f); }},
        {"crosshair text", {{"crosshair", "dot"}, {"crosshairStyle", "ring"}},
         [](W w) { EXPECT_TRUE(w.crosshair); EXPECT_EQ(w.crosshairStyle, "ring"); }},
        {"collect object", {{"projectileModel", {{"collect", {{"lookAngle", 120}, {"reach", 0}}}}}},
         [](W w) { EXPECT_TRUE(w.projectileModel.collect.enabled); EXPECT_EQ(w.projectileModel.collect.lookAngle, 90.0f); EXPECT_EQ(w.projectileModel.collect.reach, 0.25f); }},
        {"collect false", {{"projectileModel", {{"collect", false}}}}, [](W w) { EXPECT_FALSE(w.projectileModel.collect.enabled); }},
        {"world model of another type", {{"worldModel", 5}}, [](W w) { EXPECT_TRUE(w.worldModel.present); EXPECT_TRUE(w.worldModel.file.empty()); }},
        {"melee without rounds", {{"melee", json::object()}}, [](W w) { EXPECT_EQ(w.rounds, -1); EXPECT_EQ(w.maxAmmo, -1); }},
        {"melee with rounds", {{"melee", json::object()}, {"rounds", 4}, {"projectiles", json::object()}},
         [](W w) { EXPECT_EQ(w.rounds, 4); EXPECT_EQ(w.maxAmmo, 8); }, "[Weapon] Warning: 'Gun' swings (melee); its projectiles block is ignored."},
        {"melee note", {{"melee", {{"range", 20}}}}, [](W w) { EXPECT_EQ(w.melee.range, 16.0f); },
         "[Weapon] Warning: 'Gun' melee.range 20.000000 is outside 0.100000..16.000000; using 16.000000"},
        {"hd maps need a model", {{"hdMaterials", {{"normal", "n.png"}}}}, [](W w) { EXPECT_EQ(w.hdMaterials, KRPathUtilities::SidecarOverrides{}); }},
        {"tracer frequency", {{"tracer", {{"frequency", 0}}}}, [](W w) { EXPECT_EQ(w.tracer.frequency, 1); }},
        {"spread clamps", {{"projectiles", {{"sprintSpread", 3}, {"penetration", -5}, {"spread", -1}}}},
         [](W w) { EXPECT_EQ(w.sprintSpread, 1.0f); EXPECT_EQ(w.penetration, 0.0f); EXPECT_TRUE(w.penetrationSet); EXPECT_EQ(w.spread, 16.0f); },
         "[Weapon] Warning: spread for 'Gun' cannot be negative. Using default."},
        {"pellet cloud", {{"projectiles", {{"numProjectiles", 4}, {"cloud", {{"pellets", 9}}}}}},
         [](W w) { EXPECT_EQ(w.cloud.pellets, 9); EXPECT_EQ(w.numProjectiles, 4); }, "[Weapon] Warning: 'Gun' fires a pellet cloud; numProjectiles is ignored."},
        {"animations assigned together", {{"animations", {{"fire", "shoot"}}}},
         [](W w) { EXPECT_EQ(w.fire, "shoot"); EXPECT_EQ(w.draw, ""); }},
    };
    const KRGameConfiguration config;
    for (const EntryCase& c : cases) {
        Weapon weapon;
        const std::string out = captured([&] { weapon = config.parseWeaponEntry(c.entry, "Gun"); });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(weapon.weaponName, "Gun");
        EXPECT_EQ(weapon.sourceJson, c.entry);
        c.check(weapon);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(WeaponsSection, SlotsHoldWeaponsInKeyOrderAndTheDefaultIsTheFirst)
{
    KRGameConfiguration config;
    const json weapons = {{"Shotgun", {{"weaponSlot", 2}, {"weaponId", 7}}}, {"Rifle", {{"weaponSlot", 2}, {"weaponId", "mod.rifle"}}},
                          {"Pistol", {{"weaponSlot", 3}, {"weaponName", "Old Pistol"}}}, {"Note", "not an entry"}};
    const std::string out = captured([&] { config.parseWeaponConfig({{"weapons", weapons}}); });
    ASSERT_EQ(config.weaponSlots.size(), 2u);
    const auto& slot2 = config.weaponSlots.at(2);
    ASSERT_EQ(slot2.size(), 2u);
    EXPECT_EQ(slot2[0].weaponName, "Rifle");
    EXPECT_EQ(slot2[0].weaponId, "mod.rifle");
    EXPECT_EQ(slot2[1].weaponId, "CANONICAL.Shotgun");
    EXPECT_EQ(config.weaponSlots.at(3)[0].weaponName, "Old Pistol");
    EXPECT_EQ(config.weapon.weaponName, "Rifle");
    EXPECT_EQ(config.weaponsJson, weapons);
    EXPECT_NE(out.find("[Weapon] Loaded 'Pistol' in slot 3 (weapon 1 in slot)"), std::string::npos);
    EXPECT_NE(out.find("[Weapon] No weapon in slot 1, using slot 2 as default."), std::string::npos);
    EXPECT_NE(out.find("[Weapon] Total weapons loaded: 3 across 2 slots"), std::string::npos);

    const KRGameConfiguration before = config;
    config.parseWeaponConfig({{"weapons", json::array()}});
    EXPECT_TRUE(config == before) << "an array in place of the object changes nothing";
    captured([&] { config.parseWeaponConfig({{"weapons", json::object()}}); });
    EXPECT_TRUE(config.weaponSlots.empty());
    EXPECT_EQ(config.weapon.weaponName, "Rifle") << "no weapon: the default keeps its value";
}

TEST(WeaponsSection, AMistypedEntryFromOutsideIsSkippedWithItsKeyNamed)
{
    KRGameConfiguration config;
    const json weapons = {{"Axe", {{"rounds", "many"}}}, {"Bow", {{"weaponSlot", 1}}}};
    const std::string out = captured([&] { config.parseWeaponEntries(weapons, true); });
    ASSERT_EQ(config.weaponSlots.at(1).size(), 1u);
    EXPECT_EQ(config.weaponSlots.at(1)[0].weaponName, "Bow");
    EXPECT_NE(out.find("[Weapon] Skipping 'Axe': weapons.Axe.rounds: type must be number, but is string"), std::string::npos) << out;

    EXPECT_THROW(captured([&] { config.parseWeaponEntries(weapons, false); }), KRConfigTypeError);
}

TEST(WeaponsSection, AWeaponRecordIsAnIndependentValue)
{
    Weapon source;
    source.avatarGrip = {{"name", "rifle"}};
    source.sourceJson = {{"rounds", 5}};
    Weapon copy = source;
    EXPECT_TRUE(copy == source);
    copy.avatarGrip["name"] = "bow";
    EXPECT_EQ(source.avatarGrip["name"], "rifle");
    const Weapon fresh;
    EXPECT_EQ(fresh.crosshairStyle, "simple");
    EXPECT_EQ(fresh.projectileModel.forward, "+z");
    EXPECT_EQ(fresh.projectileModel.collect.name, "projectile");
    EXPECT_EQ(fresh.worldModel.support, glm::vec3(0, 0, -40));
    EXPECT_TRUE(fresh.menu);
}

} // namespace
