#include "render/core/KRStormSwitch.h"

#include <cstdlib>
#include <cstring>

bool krStormSwitchFrom(const char* value)
{
    return value != nullptr && std::strcmp(value, "insane") == 0;
}

bool krInsaneStorm()
{
    static const bool on = krStormSwitchFrom(std::getenv("KR_STORM"));
    return on;
}
