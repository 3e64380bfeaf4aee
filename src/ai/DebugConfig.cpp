#include "ai/DebugConfig.h"

DebugConfig& DebugConfig::getInstance()
{
    static DebugConfig instance;
    return instance;
}
