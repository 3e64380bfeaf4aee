// Small helpers of the configuration tests: a config.json written into a temporary folder,
// loaded into a fresh record with its standard output captured.
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/KRGameConfiguration.h"
#include "support/TempDirectory.h"

namespace configtest {

struct LoadResult {
    bool ok = false;
    std::string out;    // what the load printed
};

// Loads `path` into `config`, capturing what it prints.
inline LoadResult loadCaptured(KRGameConfiguration& config, const std::string& path)
{
    testing::internal::CaptureStdout();
    LoadResult result;
    result.ok = config.load(path);
    result.out = testing::internal::GetCapturedStdout();
    return result;
}

// Writes the document as `name` in the folder and returns its path.
// The JSON document in a file; a discarded value when the text is not JSON.
inline nlohmann::json readJson(const std::filesystem::path& path)
{
    return nlohmann::json::parse(krtest::readFile(path), nullptr, false);
}

inline std::string writeConfig(const krtest::TempDirectory& folder, const nlohmann::json& document,
                               const std::string& name = "config.json")
{
    const std::string path = (folder / name).string();
    krtest::writeFile(path, document.dump(2));
    return path;
}

// A document with the required base path and the given sections.
inline nlohmann::json withBase(nlohmann::json sections = nlohmann::json::object())
{
    sections["basePath"] = "runtime/vkr/";
    return sections;
}

// Runs a reader and returns what it printed. A reader that throws ends the capture before the
// exception goes on, so the next capture of the same test program can start.
template <typename Action>
std::string captured(Action&& action)
{
    testing::internal::CaptureStdout();
    try {
        action();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

} // namespace configtest
