// An in-game hunting licence: bought in the hunt menus, it opens a set of groups of huntables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mods/core/ConfigMenuStat.h"

struct ConfigLicense {
    std::string id;
    std::string name;
    std::vector<std::string> groups;
    bool menu = false;
    std::int32_t menuPrice = 0;
    std::string menuImage;
    std::string menuText;
    std::string unlockRank;
    std::string menuImageLocked;
    std::int32_t menuOrder = 0;
    std::vector<ConfigMenuStat> menuStats;
    std::string modFolder;
    std::int32_t modIndex = -1;

    bool operator==(const ConfigLicense&) const = default;
};
