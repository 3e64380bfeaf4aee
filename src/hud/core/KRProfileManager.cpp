#include "hud/core/KRProfileManager.h"

#include <cstdio>
#include <fstream>

#include "platform/KRPathUtilities.h"

namespace fs = std::filesystem;

namespace {

// ASCII letters, digits, "_" and "-" are kept; every other byte becomes "%" and two hex digits.
std::string encodeForFilename(const std::string& name)
{
    std::string out;
    for (const unsigned char byte : name) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '_' || byte == '-';
        if (plain) {
            out += static_cast<char>(byte);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

fs::path lastProfileFile()
{
    return KRPathUtilities::getUserDataDirectory() / "last_profile.txt";
}

} // namespace

fs::path KRProfileManager::configPathFor(const std::string& name)
{
    return KRPathUtilities::getUserDataDirectory() / ("config_" + encodeForFilename(name) + ".json");
}

fs::path KRProfileManager::defaultsConfigPath()
{
    return KRPathUtilities::getUserDataDirectory() / "config.json";
}

void KRProfileManager::rememberLastProfile(const std::string& name)
{
    std::error_code error;
    fs::create_directories(KRPathUtilities::getUserDataDirectory(), error);
    std::ofstream out(lastProfileFile(), std::ios::binary | std::ios::trunc);
    if (out) out << name;
}

fs::path KRProfileManager::startupConfigPath()
{
    std::ifstream in(lastProfileFile(), std::ios::binary);
    std::string name;
    if (in) std::getline(in, name);
    std::error_code error;
    if (!name.empty() && fs::exists(configPathFor(name), error)) return configPathFor(name);
    return defaultsConfigPath();
}
