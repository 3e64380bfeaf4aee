// Build numbers of the program: reading one from text and writing one for logs and players.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class KRGameVersion {
public:
    static constexpr std::uint32_t kBuildNumber = 931; // this build; 0 stands for a build from source
    static constexpr const char* kVersionText = "0.5.1";

    // The build number in text such as "931", "v931" or "931-beta"; 0 when it holds none.
    static std::uint32_t parse(std::string_view text);
    // "0.5.1 (build 931)", or "0.5.1 (built from source)" for 0.
    static std::string label(std::uint32_t buildNumber);
    // "v931", or "a build from source" for 0.
    static std::string describe(std::uint32_t buildNumber);
};
