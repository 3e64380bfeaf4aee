// Naming, choosing and creating render back ends.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rhi/KRRhiTypes.h"

class KRRhiDevice;

// "opengl", "d3d12", "metal", "null" or "d3d11"; any value outside 1..4 gives "opengl".
const char* KRRhiBackendName(KRRhiBackend backend);
// Case-insensitive exact name; false leaves the out value untouched.
bool KRRhiParseBackend(std::string_view name, KRRhiBackend& backend);
// opengl and null always; metal when a Metal implementation is installed and can run; d3d never.
bool KRRhiBackendAvailable(KRRhiBackend backend);
// Null after one log line when the back end is refused (KR_RHI_REFUSE), not in this build or fails to start.
std::unique_ptr<KRRhiDevice> KRRhiCreateDevice(const KRRhiDeviceDesc& desc);
// What the program needs of the machine's graphics.
std::vector<std::string> KRRhiMinimumRequirements();
// The best OpenGL context the machine offers, for the message shown when graphics cannot start.
KRRhiDriverReport KRRhiProbeOpenGLDriver();
