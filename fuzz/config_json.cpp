// Loads arbitrary text as config.json over a fresh configuration and writes the result back as
// a document. A refused document leaves the record exactly as it was.
#include "fuzz_support.h"

#include "config/KRGameConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The document of a configuration nothing was loaded into.
const nlohmann::json& freshDocument()
{
    static const nlohmann::json document = KRGameConfiguration().toJson();
    return document;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    krfuzz::quiet();
    freshDocument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json document = krfuzz::parseJson(data, size);
    if (document.is_discarded()) {
        return 0;
    }
    KRGameConfiguration config;
    const bool loaded = config.loadDocument(document, (krfuzz::scratchFolder() / "config.json").string());
    const nlohmann::json written = config.toJson();
    if (!loaded && written != freshDocument()) {
        std::abort();   // a refused document changed the record
    }
    return 0;
}
