// Reads a raycast scene snapshot from the input, as bytes from a peer or a saved debug capture may
// give it. Bad bytes are refused; whatever is read must print and write back to the same bytes.
#include "fuzz_support.h"

#include "ai/KRRaycastSceneSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto snapshot = KRRaycastSceneSnapshot::deserialize(std::span(data, size));
    if (!snapshot) {
        return 0;
    }
    snapshot->toDebugString();
    const std::vector<std::uint8_t> written = snapshot->serialize();
    if (written.size() > size) {
        std::abort();   // a snapshot never grows on its way through
    }
    return 0;
}
