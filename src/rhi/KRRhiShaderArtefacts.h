// The shader manifest written at build time (program variants with their reflection data) and the pack of
// precompiled libraries it points into. This build carries an empty manifest and no pack; tests inject one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class KRRhiShaderArtefacts {
public:
    // Identifies one program variant: stage keys (empty when absent) and the defined names, sorted.
    struct ProgramKey {
        std::string vs;
        std::string fs;
        std::string tcs;
        std::string tes;
        std::vector<std::string> defines;
    };

    static ProgramKey keyFor(const std::string& vertex, const std::string& fragment, const std::string& tessControl,
                             const std::string& tessEval, const std::string& definesText);
    // "vs + fs[ + tcs + tes][ [NAMES]]": the lookup string and the name in log lines.
    static std::string describe(const ProgramKey& key);
    // The manifest parsed; parses it on the first call.
    static bool available();
    // The variant record of a key, or null.
    static const nlohmann::json* find(const ProgramKey& key);
    // A top-level value of the manifest, or null.
    static const nlohmann::json* topLevel(const std::string& name);
    // Start and byte size of the pack; null and 0 when there is none.
    static std::pair<const std::uint8_t*, std::size_t> pack();
    // The bytes a blob reference ({"offset", "size"}) names inside the pack; null and 0 when it is not
    // an object, is empty or reaches past the pack.
    static std::pair<const std::uint8_t*, std::size_t> blob(const nlohmann::json* reference);
    // The manifest text in pieces, null-terminated.
    static const char* const* manifestChunks();
    // Replaces the built-in manifest and pack (tests); earlier results stay valid.
    static void inject(const std::string& manifestText, const std::uint8_t* packStart, std::size_t packSize);
};
