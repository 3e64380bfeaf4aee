// The texts that tell the player why the game cannot draw on this computer's graphics: a summary
// of the OpenGL driver for the log, and the error dialog's message with advice that fits a
// software rasteriser or a real but too old driver.
#pragma once
#include <string>
#include <vector>

#include "rhi/KRRhiTypes.h"

namespace KRGraphicsRequirement {

// True when the renderer name holds (with exact case) a known software rasteriser's name.
bool isSoftwareRenderer(const KRRhiDriverReport& report);
// One line naming the OpenGL driver that answered, or "no OpenGL context at all".
std::string describeDriver(const KRRhiDriverReport& report);
// The message shown when no renderer can start.
std::string unsupportedMessage(const KRRhiDriverReport& report, const std::vector<std::string>& requirements,
                               const std::string& startupLogPath);

} // namespace KRGraphicsRequirement
