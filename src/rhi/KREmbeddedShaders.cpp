#include "rhi/KREmbeddedShaders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace KR {

namespace {

const std::unordered_map<std::string, std::string>& lookup()
{
    static const auto map = [] {
        std::unordered_map<std::string, std::string> sources;
        for (const EmbeddedShaders::Entry* entry = EmbeddedShaders::table(); entry->key; ++entry) {
            std::string text;
            for (const char* const* piece = entry->pieces; *piece; ++piece)
                text += *piece;
            sources[entry->key] = std::move(text);
        }
        return sources;
    }();
    return map;
}

bool readWholeFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    text = std::move(content);
    return true;
}

} // namespace

std::size_t EmbeddedShaders::count()
{
    return lookup().size();
}

const std::string& EmbeddedShaders::overrideDir()
{
    static const std::string folder = [] {
        const char* value = std::getenv("VKR_SHADER_DIR");
        return std::string(value ? value : "");
    }();
    return folder;
}

std::string EmbeddedShaders::keyForPath(const std::string& path)
{
    std::string normalised = path;
    for (char& c : normalised)
        if (c == '\\')
            c = '/';
    const std::string marker = "/shaders/";
    const auto last = normalised.rfind(marker);
    if (last != std::string::npos)
        return normalised.substr(last + marker.size());
    if (normalised.compare(0, 8, "shaders/") == 0)
        return normalised.substr(8);
    return {};
}

bool EmbeddedShaders::tryLoadSource(const std::string& path, std::string& source)
{
    return tryLoadSourceFrom(overrideDir(), path, source);
}

bool EmbeddedShaders::tryLoadSourceFrom(const std::string& overrideFolder, const std::string& path, std::string& source)
{
    const std::string key = keyForPath(path);
    if (!key.empty()) {
        if (!overrideFolder.empty() && readWholeFile(overrideFolder + "/" + key, source))
            return true;
        const auto& sources = lookup();
        if (const auto found = sources.find(key); found != sources.end()) {
            source = found->second;
            return true;
        }
    }
    return readWholeFile(path, source);
}

} // namespace KR
