// The weapon loadout between host and guest: the slot queries, the text a host sends, and a guest
// taking it with every path kept inside its own game folders and its own slots kept when nothing
// of the loadout can be used.
#include <filesystem>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/KRWeaponLoadoutWire.h"
#include "mods/KRModLoader.h"

using nlohmann::json;
using configtest::captured;
namespace fs = std::filesystem;

namespace {

using Weapon = KRGameConfiguration::WeaponConfig;

std::string baseOf(const krtest::TempDirectory& folder, const char* name)
{
    return (folder / name).string() + "/";
}

// A configuration whose weapons are read from `weapons` with the given base folder.
KRGameConfiguration configWith(const std::string& basePath, const json& weapons)
{
    fs::create_directories(basePath);
    KRGameConfiguration config;
    config.basePath = basePath;
    captured([&] { config.parseWeaponConfig(json{{"weapons", weapons}}); });
    return config;
}

std::vector<std::string> idsInSlot(const KRGameConfiguration& config, int slot)
{
    std::vector<std::string> ids;
    for (const Weapon& weapon : config.getWeaponsInSlot(slot)) ids.push_back(weapon.weaponId);
    return ids;
}

// A mod folder in the user's mods folder, removed at the end of the test.
struct ModFolder {
    fs::path path = KRModLoader::getModsDirectory() / "loadout-test-mod";
    ModFolder() { krtest::writeFile(path / "weapons" / "bow.car", "bow"); }
    ~ModFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(WeaponSlots, QueriesAnswerForMissingSlotsAsEmpty)
{
    krtest::TempDirectory folder;
    const KRGameConfiguration config = configWith(baseOf(folder, "game"), {{"a", {{"weaponSlot", 3}}}, {"b", {{"weaponSlot", 3}}}});
    EXPECT_TRUE(config.hasWeaponInSlot(3));
    EXPECT_EQ(config.getWeaponCountInSlot(3), 2u);
    for (int slot : {0, -1, 5, 10}) {
        EXPECT_FALSE(config.hasWeaponInSlot(slot)) << slot;
        EXPECT_EQ(config.getWeaponCountInSlot(slot), 0u) << slot;
        EXPECT_TRUE(config.getWeaponsInSlot(slot).empty()) << slot;
    }
    EXPECT_EQ(&config.getWeaponsInSlot(5), &config.getWeaponsInSlot(6));
}

TEST(WeaponLoadout, EntryKeysKeepSlotAndIndexOrder)
{
    Weapon weapon;
    weapon.weaponId = "CANONICAL.rifle";
    EXPECT_EQ(KRWeaponLoadoutWire::entryKey(2, 7, weapon), "002.007 CANONICAL.rifle");
    EXPECT_EQ(KRWeaponLoadoutWire::entryKey(1234, 1000, weapon), "999.999 CANONICAL.rifle");
    weapon.weaponId.clear();
    weapon.weaponName = "Rifle";
    EXPECT_EQ(KRWeaponLoadoutWire::entryKey(-3, 0, weapon), "000.000 Rifle");
}

TEST(WeaponLoadout, AGuestGetsTheHostsSlotsIdsAndEquipment)
{
    krtest::TempDirectory host;
    krtest::TempDirectory guest;
    ModFolder mod;
    const json hostWeapons = {
        {"zrifle", {{"weaponSlot", 1}, {"file", "game/weapons/rifle.car"}, {"weaponName", "Rifle"}}},
        {"shotgun", {{"weaponSlot", 2}, {"file", "game/weapons/shotgun.car"}, {"weaponId", "MOD.shotgun"}}},
        {"apistol", {{"weaponSlot", 2}, {"file", "game/weapons/pistol.car"}, {"damage", 40}}},
        {"bow", {{"weaponSlot", 4}, {"file", (mod.path / "weapons" / "bow.car").string()}}},
    };
    KRGameConfiguration hostConfig = configWith(baseOf(host, "game"), hostWeapons);
    hostConfig.equipment = {{"slots", json::array({{{"type", "radar"}, {"range", 3}}})}};
    const std::string loadout = hostConfig.serializeWeaponSlotsToJson("");

    KRGameConfiguration guestConfig = configWith(baseOf(guest, "game"), {{"knife", {{"weaponSlot", 7}}}});
    const std::string out = captured([&] { EXPECT_TRUE(guestConfig.loadReceivedWeaponSlots(loadout)); });

    EXPECT_NE(out.find("[WeaponLoadout] Loaded 3 weapon slot(s) from host"), std::string::npos) << out;
    EXPECT_NE(out.find("[WeaponLoadout] Applied equipment config from host"), std::string::npos) << out;
    EXPECT_EQ(idsInSlot(guestConfig, 1), std::vector<std::string>{"CANONICAL.zrifle"});
    EXPECT_EQ(idsInSlot(guestConfig, 2), (std::vector<std::string>{"CANONICAL.apistol", "MOD.shotgun"}));
    EXPECT_EQ(idsInSlot(guestConfig, 4), std::vector<std::string>{"CANONICAL.bow"});
    EXPECT_FALSE(guestConfig.hasWeaponInSlot(7));
    EXPECT_EQ(guestConfig.getWeaponsInSlot(1)[0].weaponName, "Rifle");
    EXPECT_EQ(guestConfig.getWeaponsInSlot(2)[0].damage, hostConfig.getWeaponsInSlot(2)[0].damage);
    EXPECT_EQ(guestConfig.weapon.weaponId, "CANONICAL.zrifle");
    // Base files resolve in the guest's own game folder, mod files in its own mods folder.
    EXPECT_EQ(fs::path(guestConfig.getWeaponsInSlot(2)[1].file), fs::path(baseOf(guest, "game")) / "game/weapons/shotgun.car");
    EXPECT_EQ(fs::path(guestConfig.getWeaponsInSlot(4)[0].file), mod.path / "weapons" / "bow.car");
    EXPECT_NE(loadout.find("mod://loadout-test-mod/weapons/bow.car"), std::string::npos) << loadout;
    EXPECT_EQ(guestConfig.equipment, hostConfig.equipment);
}

TEST(WeaponLoadout, CarryRulesTravelOnlyWhenSet)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config = configWith(baseOf(folder, "game"), {{"rifle", {{"weaponSlot", 1}}}});
    const std::string mapForm = config.serializeWeaponSlotsToJson(config.weaponSlots, config.equipment, "");
    EXPECT_EQ(config.serializeWeaponSlotsToJson(""), mapForm);

    config.maxCarried = 2;
    json document = json::parse(config.serializeWeaponSlotsToJson(""));
    EXPECT_EQ(document["maxCarried"], 2);
    EXPECT_FALSE(document.contains("carry"));

    config.maxCarried = 0;
    config.carry = std::vector<std::string>{"CANONICAL.rifle"};
    document = json::parse(config.serializeWeaponSlotsToJson(""));
    EXPECT_EQ(document["carry"], json::array({"CANONICAL.rifle"}));
    EXPECT_FALSE(document.contains("maxCarried"));
}

TEST(WeaponLoadout, HostileEntriesAreRefusedOneByOne)
{
    krtest::TempDirectory guest;
    krtest::TempDirectory outside;
    krtest::writeFile(outside / "secret.car", "secret");
    fs::create_directories(guest / "game" / "game");
    fs::create_symlink(outside.path(), guest / "game" / "game" / "link");

    struct Case {
        const char* name;
        json entry;
    };
    const Case cases[] = {
        {"absolute path", {{"file", (outside / "secret.car").string()}}},
        {"climbing path", {{"file", "../../secret.car"}}},
        {"climbing inside a block", {{"worldModel", {{"file", "game/../../../secret.car"}}}}},
        {"climbing resource id", {{"file", "mod://x/../../secret.car"}}},
        {"absolute path inside a bundle id", {{"file", "bundle://id//etc/passwd"}}},
        {"link out of the game folder", {{"file", "game/link/secret.car"}}},
        {"Windows drive", {{"file", "C:\\secret.car"}}},
        {"wrong type", {{"weaponSlot", "two"}}},
        {"huge number", {{"damage", 1e300}}},
        {"huge integer", {{"rounds", 9007199254740993LL}}},
        {"not an object", 5},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config = configWith(baseOf(guest, "game"), {{"own", {{"weaponSlot", 6}}}});
        const json loadout = {{"weapons", {{"001.000 bad", c.entry}, {"002.000 good", {{"weaponSlot", 2}, {"file", "game/ok.car"}}}}}};
        const std::string out = captured([&] { config.loadReceivedWeaponSlots(loadout.dump()); });
        EXPECT_NE(out.find("[WeaponLoadout] Refused weapon '001.000 bad': "), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(config.weaponSlots.size(), 1u) << c.name;
        EXPECT_EQ(idsInSlot(config, 2), std::vector<std::string>{"CANONICAL.002.000 good"}) << c.name;

        // With nothing usable the guest keeps its own slots.
        KRGameConfiguration kept = configWith(baseOf(guest, "game"), {{"own", {{"weaponSlot", 6}}}});
        const KRGameConfiguration::WeaponSlots before = kept.weaponSlots;
        const std::string keptOut = captured([&] {
            EXPECT_FALSE(kept.loadReceivedWeaponSlots(json{{"weapons", {{"001.000 bad", c.entry}}}}.dump()));
        });
        EXPECT_EQ(kept.weaponSlots, before) << c.name;
        EXPECT_NE(keptOut.find("keeping the 1 slot(s) of this machine"), std::string::npos) << c.name << "\n" << keptOut;
    }
}

TEST(WeaponLoadout, TextsThatAreNoLoadoutChangeNothing)
{
    krtest::TempDirectory guest;
    const json equipment = {{"slots", json::array()}};
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{not json", "[WeaponLoadout] Failed to parse loadout JSON: "},
        {"[1, 2]", "[WeaponLoadout] Failed to parse loadout JSON: "},
        {R"({"equipment": 3})", "[WeaponLoadout] Loaded 1 weapon slot(s) from host"},
        {R"({"weapons": [1], "equipment": {"icon": "/etc/passwd"}})", "[WeaponLoadout] Refused the host's equipment: "},
    };
    for (const auto& c : cases) {
        KRGameConfiguration config = configWith(baseOf(guest, "game"), {{"own", {{"weaponSlot", 6}}}});
        config.equipment = equipment;
        const KRGameConfiguration::WeaponSlots before = config.weaponSlots;
        const std::string out = captured([&] { EXPECT_FALSE(config.loadReceivedWeaponSlots(c.text)); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
        EXPECT_EQ(config.weaponSlots, before) << c.text;
        EXPECT_EQ(config.equipment, equipment) << c.text;
    }
}

} // namespace
