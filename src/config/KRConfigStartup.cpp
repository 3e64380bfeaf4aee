#include "config/KRConfigStartup.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "config/KRGameConfiguration.h"
#include "hud/core/KRProfileManager.h"
#include "platform/KRGameHelpers.h"
#include "platform/KRLaunchOptions.h"
#include "platform/KRPathUtilities.h"
#include "resources/KRCanonicalContent.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kBundledConfig = "config.json";
constexpr const char* kDefaultBasePath = "runtime/vkr/";

struct Choice {
    std::string path;
    bool userCopy = false;      // the player's own copy, which may fall back to the bundled one
};

Choice chooseFile(const KRLaunchOptions& options)
{
    const fs::path cli = options.resolveConfigPath();
    if (!cli.empty()) {
        KRGameHelpers::appendStartupLog("Using CLI config: " + cli.string());
        return {cli.string(), false};
    }
    const fs::path user = options.server ? KRProfileManager::defaultsConfigPath() : KRProfileManager::startupConfigPath();
    std::error_code error;
    if (fs::exists(user, error)) {
        std::cout << "[Startup] Found user config: " << user.string() << std::endl;
        KRGameHelpers::appendStartupLog("Using user config: " + user.string());
        return {user.string(), true};
    }
    std::cout << "[Startup] Using bundled config: " << kBundledConfig << std::endl;
    KRGameHelpers::appendStartupLog(std::string("Using bundled config: ") + kBundledConfig);
    return {kBundledConfig, false};
}

// The "basePath" of the chosen file when it can be read, so content providers load before the configuration.
std::string preReadBasePath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return kDefaultBasePath;
    const json document = json::parse(in, nullptr, false);
    if (document.is_object() && document.contains("basePath") && document["basePath"].is_string())
        return document["basePath"].get<std::string>();
    return kDefaultBasePath;
}

bool loadWithFallback(KRGameConfiguration& config, const Choice& choice)
{
    if (config.load(choice.path)) return true;
    std::cout << "Failed to load config.json!" << std::endl;
    KRGameHelpers::appendStartupLog("ERROR: Failed to load config.json");
    if (!choice.userCopy) return false;
    std::cout << "[Startup] Failed to load user config, falling back to bundled config..." << std::endl;
    if (!config.load(kBundledConfig)) {
        std::cout << "Failed to load bundled config.json!" << std::endl;
        return false;
    }
    std::cout << "[Startup] Bundled config loaded as fallback" << std::endl;
    return true;
}

} // namespace

bool KRConfigStartup::load(KRGameConfiguration& config, const KRLaunchOptions& options, bool& userConfigUsed)
{
    std::cout << "[Startup] Loading config.json..." << std::endl;
    const Choice choice = chooseFile(options);
    userConfigUsed = choice.userCopy;
    KRCanonicalContent::instance().load(preReadBasePath(choice.path));
    config.staticConfig = !options.configPath.empty() && !options.server;
    if (!loadWithFallback(config, choice)) return false;
    std::cout << "[Startup] Config loaded successfully" << std::endl;
    return true;
}

void KRConfigStartup::loadBaseContent(KRGameConfiguration& config, const KRLaunchOptions& options, bool userConfigUsed)
{
    if (userConfigUsed || options.server) {
        std::cout << "[Startup] Loading game content from base config" << std::endl;
        KRGameHelpers::appendStartupLog("Loading game content from bundled config");
        if (!config.loadGameContentFromBase(kBundledConfig)) {
            std::cout << "[Startup] Warning: Failed to load game content from base config" << std::endl;
            KRGameHelpers::appendStartupLog("Warning: Failed to load game content from base config");
        }
    }
}
