#include "platform/DebugConfig.h"

#include <iostream>

DebugConfig& DebugConfig::getInstance()
{
    static DebugConfig instance;
    return instance;
}

bool DebugConfig::anyDebugSwitch() const
{
    return debugKeys || renderDebug || shadowDebug || audioDebug || aiSpawnerDebug || imguiDebug || audioSourceDebug ||
           physicsDebug || hitZoneDebug || raycastDebug || footContactDebug;
}

bool DebugConfig::lockTrophiesAndScore(const std::string& reason)
{
    if (m_trophiesAndScoreLocked)
        return false;
    m_trophiesAndScoreLocked = true;
    std::cout << "[Debug] Trophies and score are off for the rest of this run (" << reason
                    << "). Restart the game to earn them again.\n";
    return true;
}
