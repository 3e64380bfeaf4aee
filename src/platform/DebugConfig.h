// The process-wide debug switches, filled by the entry point from the configuration's debug section,
// and the trophy-and-score lock that using any of them sets for the rest of the run.
#pragma once
#include <string>

class DebugConfig {
public:
    static DebugConfig& getInstance();

    bool debugKeys = false;         // the game's debug keys act (the configuration's debugKeysEnabled)
    bool creatorsMode = false;      // the configuration's system.creatorsMode
    bool renderDebug = false;
    bool shadowDebug = false;
    bool audioDebug = false;        // ambient and random-sound scheduling is logged
    bool aiSpawnerDebug = false;
    bool imguiDebug = false;
    bool audioSourceDebug = false;
    bool physicsDebug = false;
    bool hitZoneDebug = false;
    bool raycastDebug = false;      // the physics debug view shows the last posed mesh and ray
    bool footContactDebug = false;  // foot-contact markers are drawn

    // Whether any of the ten debug switches or the debug keys is on.
    bool anyDebugSwitch() const;
    // Sets the lock and prints why, the first time only; true when this call set it.
    bool lockTrophiesAndScore(const std::string& reason);
    bool trophiesAndScoreLocked() const { return m_trophiesAndScoreLocked; }

private:
    bool m_trophiesAndScoreLocked = false;   // never cleared once set
};
