#include "world/KRWaterSwitches.h"

#include <cstdlib>

int KRWaterSwitches::debugMode()
{
    static const int mode = debugModeFrom(std::getenv("KR_WATER_DEBUG"));
    return mode;
}

bool KRWaterSwitches::refraction()
{
    static const bool on = refractionFrom(std::getenv("KR_WATER_REFRACTION"));
    return on;
}

int KRWaterSwitches::debugModeFrom(const char* value)
{
    return value && *value ? std::atoi(value) : 0;
}

bool KRWaterSwitches::refractionFrom(const char* value)
{
    return value && value[0] == '1';
}
