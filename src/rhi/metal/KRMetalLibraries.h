// The Metal libraries of the shader pack, loaded once per blob and used in place, and the back end's
// own render pipelines (present, screen grab) built by function name from the "metalBackend" library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalLibraries {
public:
    explicit KRMetalLibraries(KRMetalDevice& owner) : m_owner(owner) {}

    // Null for an empty blob or a library the device refuses (logged under name; tried again next time).
    std::shared_ptr<KRMtlLibrary> library(const std::uint8_t* blob, std::size_t size, const std::string& name);
    // Null when the backend library is missing or the device refused the pipeline; a refusal is
    // logged once and remembered.
    std::shared_ptr<KRMtlRenderPipelineState> backendPipeline(const std::string& vertex, const std::string& fragment,
                                                              KRMtlPixelFormat format);
    void clear();

private:
    std::shared_ptr<KRMtlRenderPipelineState> makeBackendPipeline(KRMtlLibrary& library, const std::string& vertex,
                                                                  const std::string& fragment, KRMtlPixelFormat format,
                                                                  const std::string& key);

    KRMetalDevice& m_owner;
    std::map<const std::uint8_t*, std::shared_ptr<KRMtlLibrary>> m_libraries;
    std::map<std::string, std::shared_ptr<KRMtlRenderPipelineState>> m_backendPipelines;
};
