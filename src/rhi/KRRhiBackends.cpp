#include "rhi/KRRhiBackends.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "rhi/gl/KRGLContext.h"
#include "rhi/gl/KRGLDevice.h"
#include "rhi/metal/KRMetalBackend.h"
#include "rhi/null/KRRhiNullDevice.h"

namespace {

bool refusedByEnvironment(const char* name)
{
    const char* refuse = std::getenv("KR_RHI_REFUSE");
    if (!refuse)
        return false;
    // Built by appending: g++ 12 at -O3 misreads "," + std::string(…) as overflowing.
    const std::string list = std::string(",").append(refuse).append(",");
    return list.find(std::string(",").append(name).append(",")) != std::string::npos;
}

} // namespace

const char* KRRhiBackendName(KRRhiBackend backend)
{
    switch (backend) {
    case KRRhiBackend::d3d12: return "d3d12";
    case KRRhiBackend::metal: return "metal";
    case KRRhiBackend::null: return "null";
    case KRRhiBackend::d3d11: return "d3d11";
    default: return "opengl";
    }
}

bool KRRhiParseBackend(std::string_view name, KRRhiBackend& backend)
{
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr KRRhiBackend known[] = {KRRhiBackend::null, KRRhiBackend::d3d12, KRRhiBackend::metal,
                                             KRRhiBackend::d3d11, KRRhiBackend::opengl};
    for (KRRhiBackend candidate : known) {
        if (lower == KRRhiBackendName(candidate)) {
            backend = candidate;
            return true;
        }
    }
    return false;
}

bool KRRhiBackendAvailable(KRRhiBackend backend)
{
    if (backend == KRRhiBackend::metal)
        return KRMetalAvailable();
    return backend == KRRhiBackend::opengl || backend == KRRhiBackend::null;
}

std::unique_ptr<KRRhiDevice> KRRhiCreateDevice(const KRRhiDeviceDesc& desc)
{
    const char* name = KRRhiBackendName(desc.backend);
    if (!KRRhiBackendAvailable(desc.backend)) {
        std::printf("[RHI] renderer \"%s\" is not in this build\n", name);
        return nullptr;
    }
    if (refusedByEnvironment(name)) {
        std::printf("[RHI] renderer \"%s\" refused (KR_RHI_REFUSE)\n", name);
        return nullptr;
    }
    if (desc.backend == KRRhiBackend::null)
        return std::make_unique<KRRhiNullDevice>(desc);
    if (desc.backend == KRRhiBackend::metal)
        return KRMetalCreateDevice(desc);
    auto context = KRGLContext::create(desc.surface, desc.hdr);
    if (!context)
        return nullptr;
    return std::make_unique<KRGLDevice>(desc, std::move(context));
}

std::vector<std::string> KRRhiMinimumRequirements()
{
    return {"OpenGL 4.1"};
}

KRRhiDriverReport KRRhiProbeOpenGLDriver()
{
    return KRGLContext::probeDriver();
}
