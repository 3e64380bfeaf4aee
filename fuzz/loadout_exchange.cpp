// Takes arbitrary text as the loadout a host sends its guests, then writes the slots taken back
// out as a host would: paths that lead outside the game, wrongly typed values and out-of-range
// numbers are refused entry by entry with a message.
#include "fuzz_support.h"

#include "config/KRGameConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KRGameConfiguration config;
    config.basePath = krfuzz::scratchFolder().string();
    if (config.loadReceivedWeaponSlots(std::string(krfuzz::textOf(data, size)))) {
        config.serializeWeaponSlotsToJson("bundle_f0220000");
    }
    return 0;
}
