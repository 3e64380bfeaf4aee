// Loads a legacy .RSC resource file from the input (the first byte picks the layout: even the
// second game's, odd the first game's; the rest is the file) and asks every query. Bad files
// are refused with an exception; whatever loads answers its queries. Its textures keep their
// pixels but make no GPU image (fuzz_texture_image covers that conversion).
#include "fuzz_support.h"

#include "audio/core/KRAudioSource.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRWorldModel.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    KRTexture::s_prepareImages = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const KRMapType type = (data[0] & 1) != 0 ? KRMapType::V1 : KRMapType::V2;
    const std::filesystem::path path = krfuzz::writeScratch("FUZZ.RSC", data + 1, size - 1);
    static KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTexture::setDevice(&device);
    try {
        V2MapRscFile rsc(device, type, path.string(), krfuzz::scratchFolder().string());
        rsc.seedRandomSounds(data[0]);
        for (int model = 0; model < rsc.getWorldModelCount(); ++model) {
            if (const KRWorldModel* found = rsc.getWorldModel(model)) {
                found->getObjectInfo();
            }
        }
        rsc.getTexture(rsc.getTextureCount());
        rsc.getFog(rsc.getFogCount());
        rsc.getWater(rsc.getWaterCount());
        rsc.getSkyForTimeOfDay(2);
        rsc.setCloudMode(data[0] % 3, {}, 0.5f, 7, 0.85f);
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
