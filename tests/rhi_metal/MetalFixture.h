// A Metal device on a freshly installed stand-in, made as renderers make theirs.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/metal/KRMetalBackend.h"
#include "rhi/metal/KRMetalDevice.h"
#include "support/MetalStandIn.h"

namespace krtest {

class MetalFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        device.reset();
        KRMetalInstall(nullptr);
        if (!backendPack.empty())
            KRRhiShaderArtefacts::inject("", nullptr, 0); // this build's empty manifest
    }

    // A shader manifest whose "metalBackend" library holds the functions.
    void injectBackendLibrary(const std::vector<std::string>& functions)
    {
        backendPack = StandInLibrary::blob(functions);
        const std::string manifest = R"({"programs": [], "metalBackend": {"offset": 0, "size": )" + std::to_string(backendPack.size()) + "}}";
        KRRhiShaderArtefacts::inject(manifest, reinterpret_cast<const std::uint8_t*>(backendPack.data()), backendPack.size());
    }

    // A shader manifest of program records whose variants all point at one library holding the functions
    // (a variant's "blobs" may be left out to point it there: "metallib" is filled in when absent).
    void injectPrograms(nlohmann::json programs, const std::vector<std::string>& functions,
                        const std::vector<StandInLibrary::Kernel>& kernels = {})
    {
        backendPack = StandInLibrary::blob(functions, kernels);
        const nlohmann::json library = {{"offset", 0}, {"size", backendPack.size()}};
        for (nlohmann::json& program : programs) {
            for (nlohmann::json& variant : program["variants"]) {
                if (!variant.contains("blobs"))
                    variant["blobs"] = {{"metallib", library}};
            }
        }
        const nlohmann::json manifest = {{"programs", programs}};
        KRRhiShaderArtefacts::inject(manifest.dump(), reinterpret_cast<const std::uint8_t*>(backendPack.data()), backendPack.size());
    }

    // Installs the stand-in and asks for a "metal" device; the log lines of the attempt are kept.
    KRMetalDevice* create(KRRhiDeviceDesc desc = {})
    {
        KRMetalInstall(standIn);
        desc.backend = KRRhiBackend::metal;
        testing::internal::CaptureStdout();
        device = KRRhiCreateDevice(desc);
        creationLog = testing::internal::GetCapturedStdout();
        return metal();
    }

    KRMetalDevice* metal() { return static_cast<KRMetalDevice*>(device.get()); }

    std::shared_ptr<MetalStandIn> standIn = std::make_shared<MetalStandIn>();
    std::unique_ptr<KRRhiDevice> device;
    std::string creationLog;
    std::string backendPack;
};

} // namespace krtest
