// An avatar a mod offers for online play (KRGameConfiguration::ContentAvatar).
#pragma once
#include <string>

struct ContentAvatar {
    std::string modFolder;
    std::string id;         // unique within the mod's list
    std::string name;
    std::string model;      // model path
    std::string skin;       // skin path, or empty

    bool operator==(const ContentAvatar&) const = default;
};

// The body a game of its own gives the computer hunters; both empty for none.
struct GameHunterBody {
    std::string model;
    std::string skin;

    bool operator==(const GameHunterBody&) const = default;
};
