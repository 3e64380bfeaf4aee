// The process-wide debug switches, filled by the entry point from the configuration's debug section.
#pragma once

class DebugConfig {
public:
    static DebugConfig& getInstance();

    bool debugKeys = false;         // the game's debug keys act (the configuration's debugKeysEnabled)
    bool footContactDebug = false;  // foot-contact markers are drawn
    bool raycastDebug = false;      // the physics debug view shows the last posed mesh and ray
    bool audioDebug = false;        // ambient and random-sound scheduling is logged
};
