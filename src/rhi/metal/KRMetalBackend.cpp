#include "rhi/metal/KRMetalBackend.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>

#include "rhi/metal/KRMetalApi.h"
#include "rhi/metal/KRMetalDevice.h"

namespace {

struct Installation {
    std::mutex mutex;
    std::shared_ptr<KRMtlSystem> system;
    std::optional<bool> available;
};

Installation& installation()
{
    static Installation instance;
    return instance;
}

bool probe(KRMtlSystem* system)
{
    if (!system)
        return false;
    if (system->operatingSystemMajorVersion() < 13) {
        std::printf("[Metal] the Metal renderer needs macOS 13 or later\n");
        return false;
    }
    if (!system->defaultDevice()) {
        std::printf("[Metal] no Metal device\n");
        return false;
    }
    return true;
}

std::shared_ptr<KRMtlSystem> installedSystem()
{
    std::lock_guard lock(installation().mutex);
    return installation().system;
}

} // namespace

void KRMetalInstall(std::shared_ptr<KRMtlSystem> system)
{
    std::lock_guard lock(installation().mutex);
    installation().system = std::move(system);
    installation().available.reset();
}

bool KRMetalAvailable()
{
    Installation& current = installation();
    std::lock_guard lock(current.mutex);
    if (!current.available)
        current.available = probe(current.system.get());
    return *current.available;
}

std::unique_ptr<KRRhiDevice> KRMetalCreateDevice(const KRRhiDeviceDesc& desc)
{
    if (!KRMetalAvailable())
        return nullptr;
    try {
        return std::make_unique<KRMetalDevice>(desc, installedSystem());
    } catch (const std::exception& error) {
        std::printf("[RHI] the Metal device could not be created: %s\n", error.what());
        return nullptr;
    }
}
