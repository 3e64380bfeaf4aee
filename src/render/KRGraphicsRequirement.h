// The texts that explain to the user why the program cannot draw on this computer's graphics.
#pragma once
#include <string>
#include <vector>

#include "rhi/KRRhiTypes.h"

class KRGraphicsRequirement {
public:
    // One line naming the OpenGL driver that answered, or "no OpenGL context at all".
    static std::string describeDriver(const KRRhiDriverReport& report);
    // The message shown when no renderer can start.
    static std::string unsupportedMessage(const KRRhiDriverReport& report, const std::vector<std::string>& requirements,
                                          const std::string& startupLogPath);
};
