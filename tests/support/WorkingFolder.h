// Runs a test body in a fresh working folder, optionally holding a config.json, and goes back to
// the previous working folder on destruction.
#pragma once
#include <filesystem>
#include <string>

#include "support/TempDirectory.h"

namespace krtest {

class WorkingFolder {
public:
    // An empty config writes no config.json.
    explicit WorkingFolder(const std::string& config = {});
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return m_folder.path(); }

private:
    std::filesystem::path m_previous;
    TempDirectory m_folder;
};

} // namespace krtest
