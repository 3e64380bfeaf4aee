// One trophy as the program works with it: the creature, its size, how it was killed, when, how
// its model stands and where it stands in the trophy room. The configuration keeps a list of them
// under "trophies"; player profiles keep another form (KRPlayerTrophy).
#pragma once
#include <cstdint>
#include <string>

struct TrophyRecord {
    std::string uuid;               // identifier of the kill
    std::string name = "Unknown";   // the creature's display name
    std::string spawnId;            // the spawn entry the creature came from
    std::string modelRef;           // portable resource id of the model file
    std::string modelPath;          // file path of the model
    std::string poseAnimation;      // the animation whose frame the stood trophy shows
    float scale = 1.0f;
    float weight = 0.0f;
    float height = 0.0f;
    float length = 0.0f;
    float killDistance = 0.0f;
    std::string weapon;             // weapon in hand at the kill
    std::int32_t score = 0;
    bool wasMortalKill = false;     // a clean kill
    std::string date;               // local date, "%m/%d/%Y"
    std::string time;               // local time, "%H:%M:%S"
    std::int32_t animationFrame = 0;
    std::int32_t slotIndex = -1;    // trophy room display slot; -1 for none
    float heightOffset = 0.0f;      // vertical offset of the stood model
    std::string note;               // the player's note

    bool operator==(const TrophyRecord&) const = default;
};
