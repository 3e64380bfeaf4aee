// What a mod played as a game mode of its own changes about items of other mods while its mode
// is played (menu art, order, model, call picture, armour and impact maps), and its own HUD dials.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// True when a record of modFolder and groups serves the mode: the mode is the folder name, a
// path ending in it, or one of the groups. An empty mode is served by nothing.
bool krServesMode(const std::string& mode, const std::string& modFolder, const std::vector<std::string>& groups);

struct ConfigSelectionOverride {
    std::string modFolder;
    std::vector<std::string> groups;
    std::string target;             // spawn id of the item changed
    std::string menuImage;          // resolved paths; empty: not given
    std::string menuText;
    std::string menuImageLocked;
    std::string menuImageTargetZone;
    std::int32_t menuOrder = 0;
    bool hasMenuOrder = false;
    std::string file;
    std::string callImage;
    std::string armorMap;
    std::string impactSoundMap;

    bool servesMode(const std::string& mode) const { return krServesMode(mode, modFolder, groups); }
    bool operator==(const ConfigSelectionOverride&) const = default;
};

struct ConfigSelectionUI {
    std::string modFolder;
    std::vector<std::string> groups;
    std::string compass;            // resolved picture paths; empty: not given
    std::string windIndicator;

    bool servesMode(const std::string& mode) const { return krServesMode(mode, modFolder, groups); }
    bool operator==(const ConfigSelectionUI&) const = default;
};
