// Feeds arbitrary text as the hit-zone sidecar of a small model: a table that does not fit is
// ignored with a message and the model still loads. The reader finds the sidecar beside the
// model, so the text goes to a file in the scratch folder; the model builds no texture.
#include "fuzz_support.h"

#include "legacy/assets/V2CarFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void put32(std::string& out, std::int32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), 4);
}

// A .CAR file of one triangle, no texture, no clips, no sounds.
std::filesystem::path triangleModel()
{
    static const std::filesystem::path path = [] {
        std::string bytes(32, '\0');
        bytes.replace(0, 3, "Tri");
        for (std::int32_t count : {0, 0, 3, 1, 0}) {
            put32(bytes, count);
        }
        for (std::int32_t field : {0, 1, 2, 0, 255, 0, 0, 0, 255}) {
            put32(bytes, field);
        }
        bytes.append(28, '\0');
        for (int v = 0; v < 3; ++v) {
            const float position[3] = {float(v == 1), 0.0f, float(v == 2)};
            bytes.append(reinterpret_cast<const char*>(position), sizeof position);
            bytes.append(4, '\0');
        }
        return krfuzz::writeScratch("TRI.CAR", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    V2CarFile::s_buildTextures = false;
    static KRRhiNullDevice device{KRRhiDeviceDesc{}}; // models build their buffers on it
    KRGeometry::setShaderDevice(&device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path model = triangleModel();
    krfuzz::writeScratch("TRI_hitzones.json", data, size);
    try {
        V2CarFile loaded(model.string());
    } catch (const std::exception&) {
        std::abort();   // a sidecar never stops the model from loading
    }
    return 0;
}
