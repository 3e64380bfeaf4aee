// The water's process-wide environment switches, read once on first use and kept for the life
// of the process: KR_WATER_DEBUG (the surface shader's debug view) and KR_WATER_REFRACTION.
#pragma once

class KRWaterSwitches {
public:
    static int debugMode();
    static bool refraction();

    // The decimal integer the value starts with; 0 when unset, empty or not starting with one.
    static int debugModeFrom(const char* value);
    // On exactly when set and its first character is '1'.
    static bool refractionFrom(const char* value);
};
