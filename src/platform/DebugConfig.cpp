#include "platform/DebugConfig.h"

DebugConfig& DebugConfig::getInstance()
{
    static DebugConfig instance;
    return instance;
}
