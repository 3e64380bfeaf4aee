// The file access a glTF document gets while it loads: its own file and the external buffers and
// images inside its folder, nothing else. URIs are taken as written, never expanded by a shell
// (tinygltf's own expansion runs command substitutions and follows "~" and variables), and a
// path that leads out of the folder (by "..", an absolute path or a link) is refused and noted.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace tinygltf {
struct FsCallbacks;
}

class KRGLTFFileGuard {
public:
    // Access confined to the folder of the model file at path.
    explicit KRGLTFFileGuard(const std::filesystem::path& modelPath);

    // Callbacks for tinygltf; they point at this guard, which must outlive the load.
    tinygltf::FsCallbacks callbacks();
    // Files refused so far, one reason each.
    const std::vector<std::string>& refusals() const { return m_refusals; }

private:
    bool allows(const std::string& path);

    static bool fileExists(const std::string& path, void* guard);
    static std::string expandFilePath(const std::string& path, void* guard);
    static bool readWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                              void* guard);
    static bool writeWholeFile(std::string* error, const std::string& path,
                               const std::vector<unsigned char>& contents, void* guard);

    std::filesystem::path m_folder;
    std::vector<std::string> m_refusals;
};
