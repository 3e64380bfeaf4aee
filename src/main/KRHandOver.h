// What a pass of the outer loop decided about the next session, read by the session set-up.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "hunt/HuntSessionConfig.h"
#include "session/JoinServerConfig.h"

struct KRHandOver {
    enum SessionKind : std::int32_t { None = 0, Hunt = 1, TrophyRoom = 2, CalibrationRoom = 3 };

    std::int32_t sessionKind = None;
    bool launchedFromMenu = false;   // the menu or the lobby prepared the session's settings
    bool roomSession = false;
    bool hdrRoom = false;
    bool mapEditor = false;
    bool joinedHunt = false;         // the session was started by joining a host
    bool followHostToLobby = false;  // the last hunt ended with its host in the lobby
    bool automationFollowUp = false; // the scripted run ended the last hunt with another to follow
    std::int32_t huntIndex = 0;      // sessions started so far in this process
    JoinServerConfig join;           // the server of a join session
    std::optional<HuntSessionConfig> hunt;   // the hunt the menu, the lobby or the server prepared
    std::string trophyBanner;        // the trophy room's banner, from the chosen trophy area
};
