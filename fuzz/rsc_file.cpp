// Loads a legacy .RSC resource file from memory and asks every query that needs no image. Bad
// files are refused with an exception; whatever loads answers its queries. The reader builds no
// images (V2MapRscFile::s_buildImages): terrain, model and sky texels are only read or passed
// over with their bounds checked.
// The input leaves out the fixed-size middle of the file, which the target fills with zeros:
//   byte 0      the layout: even the second game's, odd the first game's
//   bytes 1-4   the length L of the leading part (uint32, cut to what the input holds)
//   then        L bytes of header, terrain textures and world models, then the rest of the file
//               after the sky images and the reserved block (fog, sounds, ambient areas, water)
#include "fuzz_support.h"

#include "audio/core/KRAudioSource.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kSkyBytes = V2MapRscFile::kSkySide * V2MapRscFile::kSkySide * 2;
constexpr std::size_t kReservedBytes = 16384;

// The file the input describes. Kept between inputs: under AddressSanitizer every fresh block
// this large is new memory, and its first touch costs a page fault per 4 KiB.
std::span<const std::uint8_t> fileOf(const std::uint8_t* data, std::size_t size, bool firstGame)
{
    static std::vector<std::uint8_t> file;
    std::uint32_t declared = 0;
    std::memcpy(&declared, data + 1, sizeof declared);
    const std::uint8_t* rest = data + 5;
    const std::size_t restSize = size - 5;
    const std::size_t leading = std::min<std::size_t>(declared, restSize);
    file.assign(rest, rest + leading);
    file.resize(leading + (firstGame ? 1 : 3) * kSkyBytes + kReservedBytes, 0);
    file.insert(file.end(), rest + leading, rest + restSize);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    V2MapRscFile::s_buildImages = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    const bool firstGame = (data[0] & 1) != 0;
    static KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTexture::setDevice(&device);
    try {
        V2MapRscFile rsc(device, firstGame ? KRMapType::V1 : KRMapType::V2, fileOf(data, size, firstGame), "FUZZ.RSC",
                         krfuzz::scratchFolder().string());
        rsc.seedRandomSounds(data[0]);
        for (int model = 0; model < rsc.getWorldModelCount(); ++model) {
            if (const KRWorldModel* found = rsc.getWorldModel(model)) {
                found->getObjectInfo();
                float canopy = 0.0f;
                bool edge = false;
                found->canopyTopAt((found->boundsMin.x + found->boundsMax.x) / 2.0f,
                                   (found->boundsMin.z + found->boundsMax.z) / 2.0f, canopy, edge);
                found->isYieldable();
            }
        }
        rsc.getMaxFootprintReach();
        rsc.getTexture(rsc.getTextureCount());
        rsc.getFog(rsc.getFogCount());
        rsc.getWater(rsc.getWaterCount());
        for (int area = 0; area < rsc.getAmbientAreaCount(); ++area) {
            rsc.getAmbientAudio(area)->durationSeconds();
            rsc.getAmbientAreaVolumeScale(area);
            for (int frame = 0; frame < 4; ++frame) {
                rsc.updateRandomSoundTimer(area, 1000.0);
                if (rsc.isRandomSoundReady(area)) {
                    rsc.getRandomAudioFromPool(area, frame % 3, {0.0f, 0.0f, 0.0f}, nullptr, 2000.0f);
                    rsc.resetRandomSoundTimer(area);
                }
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
