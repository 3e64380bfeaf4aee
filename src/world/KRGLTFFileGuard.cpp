#include "world/KRGLTFFileGuard.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// The path with links and "." and ".." resolved as far as it exists; empty when it cannot be.
std::filesystem::path resolved(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return {};
    }
    std::filesystem::path result = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : result;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

} // namespace

KRGLTFFileGuard::KRGLTFFileGuard(const std::filesystem::path& modelPath)
    : m_folder(resolved(modelPath.has_parent_path() ? modelPath.parent_path() : std::filesystem::path(".")))
{
}

tinygltf::FsCallbacks KRGLTFFileGuard::callbacks()
{
    return {&fileExists, &expandFilePath, &readWholeFile, &writeWholeFile, this};
}

bool KRGLTFFileGuard::allows(const std::string& path)
{
    const std::filesystem::path target = resolved(path);
    if (!m_folder.empty() && !target.empty() && isInside(target, m_folder)) {
        return true;
    }
    const std::string refusal = "external file '" + path + "' lies outside the model's folder";
    if (std::find(m_refusals.begin(), m_refusals.end(), refusal) == m_refusals.end()) {
        m_refusals.push_back(refusal);
    }
    return false;
}

bool KRGLTFFileGuard::fileExists(const std::string& path, void* guard)
{
    std::error_code error;
    return static_cast<KRGLTFFileGuard*>(guard)->allows(path) && std::filesystem::is_regular_file(path, error);
}

std::string KRGLTFFileGuard::expandFilePath(const std::string& path, void*) { return path; }

bool KRGLTFFileGuard::readWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                                    void* guard)
{
    if (!static_cast<KRGLTFFileGuard*>(guard)->allows(path)) {
        if (error != nullptr) {
            *error += "File refused (outside the model's folder): " + path + "\n";
        }
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) {
            *error += "File open error: " + path + "\n";
        }
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // tinygltf reads the first byte of what it is given without looking at the size.
    if (out->empty() && error != nullptr) {
        *error += "File is empty: " + path + "\n";
    }
    return !out->empty();
}

bool KRGLTFFileGuard::writeWholeFile(std::string* error, const std::string& path, const std::vector<unsigned char>&,
                                     void*)
{
    if (error != nullptr) {
        *error += "Writing is not allowed while loading: " + path + "\n";
    }
    return false;
}
