// Entry into the Metal back end. It runs on the Metal implementation installed here; the program
// installs none on this platform, so Metal is never available and the other back ends draw.
#pragma once
#include <memory>

#include "rhi/KRRhiTypes.h"

class KRMtlSystem;
class KRRhiDevice;

// Replaces the installed implementation (null removes it) and forgets the availability answer.
void KRMetalInstall(std::shared_ptr<KRMtlSystem> system);
// macOS 13 or later and a default Metal device; decided once per installation, with a log line
// when the answer is no.
bool KRMetalAvailable();
// Null when Metal is not available or the device could not be made (after a log line).
std::unique_ptr<KRRhiDevice> KRMetalCreateDevice(const KRRhiDeviceDesc& desc);
