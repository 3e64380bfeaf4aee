#include "rhi/metal/KRMetalLibraries.h"

#include <cstdio>

#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalFormats.h"

std::shared_ptr<KRMtlLibrary> KRMetalLibraries::library(const std::uint8_t* blob, std::size_t size, const std::string& name)
{
    if (!blob || size == 0)
        return nullptr;
    auto found = m_libraries.find(blob);
    if (found != m_libraries.end())
        return found->second;
    KRMtlError error;
    auto library = m_owner.mtl().newLibrary(blob, size, error);
    if (!library) {
        std::printf("[Metal] the library for %s did not load: %s\n", name.c_str(), krmetal::describe(error).c_str());
        return nullptr;
    }
    m_libraries.emplace(blob, library);
    return library;
}

std::shared_ptr<KRMtlRenderPipelineState> KRMetalLibraries::backendPipeline(const std::string& vertex, const std::string& fragment,
                                                                            KRMtlPixelFormat format)
{
    const std::string key = vertex + "/" + fragment + "/" + std::to_string(static_cast<std::uint32_t>(format));
    auto found = m_backendPipelines.find(key);
    if (found != m_backendPipelines.end())
        return found->second;
    const auto [blob, size] = KRRhiShaderArtefacts::blob(KRRhiShaderArtefacts::topLevel("metalBackend"));
    auto backendLibrary = library(blob, size, "the Metal backend");
    if (!backendLibrary)
        return nullptr;
    auto state = makeBackendPipeline(*backendLibrary, vertex, fragment, format, key);
    m_backendPipelines.emplace(key, state);
    return state;
}

std::shared_ptr<KRMtlRenderPipelineState> KRMetalLibraries::makeBackendPipeline(KRMtlLibrary& library, const std::string& vertex,
                                                                                const std::string& fragment, KRMtlPixelFormat format,
                                                                                const std::string& key)
{
    KRMtlRenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library.newFunction(vertex);
    descriptor.fragmentFunction = library.newFunction(fragment);
    descriptor.colorFormats[0] = format;
    descriptor.label = key;
    KRMtlError error;
    auto state = m_owner.mtl().newRenderPipelineState(descriptor, error);
    if (!state)
        std::printf("[Metal] backend pipeline %s: %s\n", key.c_str(), krmetal::describe(error).c_str());
    return state;
}

void KRMetalLibraries::clear()
{
    m_backendPipelines.clear();
    m_libraries.clear();
}
