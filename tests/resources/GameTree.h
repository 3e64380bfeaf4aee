// A throw-away game installation for tests: a base folder and a user data folder (through
// XDG_DATA_HOME) in a temporary folder, with helpers to write files and content providers.
// The process-wide provider registry is emptied again when the tree goes away.
#pragma once
#include "resources/KRCanonicalContent.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace krtest {

class GameTree {
public:
    GameTree() {
        m_environment.set("XDG_DATA_HOME", (m_temp / "data").string());
        std::filesystem::create_directories(base);
        std::filesystem::create_directories(mods);
    }
    ~GameTree() {
        testing::internal::CaptureStdout();
        KRCanonicalContent::instance().load(m_temp / "no-such-base");
        testing::internal::GetCapturedStdout();
    }
    GameTree(const GameTree&) = delete;
    GameTree& operator=(const GameTree&) = delete;

    std::filesystem::path root() const { return m_temp.path(); }
    // Writes a file below a folder of the tree and returns its path.
    std::filesystem::path write(const std::filesystem::path& folder, const std::string& relative,
                                const std::string& bytes = "x") const {
        writeFile(folder / relative, bytes);
        return folder / relative;
    }
    // Adds base/canonical/<folder>/manifest.json.
    void addProvider(const std::string& folder, const nlohmann::json& manifest) const {
        writeFile(base / "canonical" / folder / "manifest.json", manifest.dump());
    }
    // Loads the providers of the base folder, keeping the log out of the test output.
    std::string loadProviders() const {
        testing::internal::CaptureStdout();
        KRCanonicalContent::instance().load(base);
        return testing::internal::GetCapturedStdout();
    }

private:
    TempDirectory m_temp;
    ScopedEnvironment m_environment;

public:
    const std::filesystem::path base = m_temp / "game";
    const std::filesystem::path userData = m_temp / "data" / "Tarvok";
    const std::filesystem::path mods = userData / "mods";
};

// Captures what a piece of code writes to standard output (the console log); the capture ends
// also when the code throws.
template <typename Function>
std::string capturedLog(Function&& function) {
    struct Capture {
        Capture() { testing::internal::CaptureStdout(); }
        ~Capture() {
            if (!taken)
                testing::internal::GetCapturedStdout();
        }
        bool taken = false;
    } capture;
    function();
    capture.taken = true;
    return testing::internal::GetCapturedStdout();
}

} // namespace krtest
