// Feeds arbitrary text to the rig sidecar reader and applies every accepted rig to a small
// skeleton: refusals are messages, never exceptions. The text is parsed here as the reader's
// load parses a file; a text that is no JSON at all is passed over.
#include "fuzz_support.h"

#include "legacy/KRCarSkeleton.h"
#include "legacy/KRRigSpec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Two boxes (owners 0 and 1) whose second one swings about the first.
const KRCarSkeleton& sampleSkeleton()
{
    static const std::unique_ptr<KRCarSkeleton> skeleton = [] {
        static std::vector<glm::vec3> bind;
        static std::vector<std::int16_t> owners;
        for (int box = 0; box < 2; ++box) {
            for (int corner = 0; corner < 8; ++corner) {
                bind.emplace_back((corner & 1) * 4.0f, (corner & 2) * 2.0f - box * 10.0f, (corner & 4) * 1.0f);
                owners.push_back(static_cast<std::int16_t>(box));
            }
        }
        KRCarSkeleton::ClipSource swing{"SWING", 8, [](int frame, int vertex) {
                                            const glm::vec3 p = bind[vertex];
                                            if (owners[vertex] == 0) {
                                                return p;
                                            }
                                            const float a = 0.2f * static_cast<float>(frame);
                                            return glm::vec3(p.x, p.y * std::cos(a) - p.z * std::sin(a), p.y * std::sin(a) + p.z * std::cos(a));
                                        }};
        KRCarSkeleton::BuildInput input;
        input.vertexCount = static_cast<int>(bind.size());
        input.positions = bind.data();
        input.owners = owners.data();
        input.clips = &swing;
        input.clipCount = 1;
        auto built = KRCarSkeleton::build(input);
        if (!built) {
            std::abort();
        }
        return built;
    }();
    return *skeleton;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json document = krfuzz::parseJson(data, size);
    if (document.is_discarded()) {
        return 0;
    }
    std::string error;
    const std::optional<KRRigSpec> spec = KRRigSpec::parse(document, &error);
    if (!spec && error.empty()) {
        std::abort();   // every refusal says why
    }
    if (spec) {
        KRCarSkeleton copy = sampleSkeleton();
        copy.applyRig(*spec);
    }
    return 0;
}
