// Feeds arbitrary KR_TRAIL_SEED values to the footfall parser: it never reads past the text and
// yields at most one footfall per ';'-separated entry.
#include "ai/KRWalkableSurfaceMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const auto footfalls = KRWalkableSurfaceMap::parseTrailSeed(value.c_str());
    const std::string text = value.substr(0, value.find('\0'));
    const auto entries = std::size_t(std::count(text.begin(), text.end(), ';')) + 1;
    if (footfalls.size() > entries) std::abort();
    return 0;
}
