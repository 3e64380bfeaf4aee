// A fresh folder under the system's temporary folder, removed with its content on destruction.
#pragma once
#include <filesystem>
#include <string>

namespace krtest {

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // path() / relative, as a path.
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

private:
    std::filesystem::path m_path;
};

// Writes bytes to a file, creating its parent folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

} // namespace krtest
