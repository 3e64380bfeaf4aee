// Keeps the display awake during gameplay. This platform has no power assertions: acquiring one is
// logged and holds nothing.
#pragma once
#include <cstdint>

class KRPowerManager {
public:
    KRPowerManager() = default;
    ~KRPowerManager();
    KRPowerManager(const KRPowerManager&) = delete;
    KRPowerManager& operator=(const KRPowerManager&) = delete;

    // Called when the main loop starts.
    void preventDisplaySleep();

    bool active = false;          // a power assertion is held
    std::uint32_t assertion = 0;  // the assertion's id; 0 none
};
