#include "main/KRProcessStartup.h"

#include <filesystem>
#include <iomanip>
#include <iostream>

#include "config/KRConfigStartup.h"
#include "legacy/KRTexture.h"
#include "main/KRProcessRecord.h"
#include "mods/KRModLoader.h"
#include "platform/DebugConfig.h"
#include "platform/KRAppLauncher.h"
#include "platform/KRConsoleLog.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRGameHelpers.h"
#include "platform/KRGameVersion.h"
#include "platform/KRLogger.h"
#include "platform/KRPathUtilities.h"
#include "platform/KRTerminationHandlers.h"
#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"
#include "rhi/KREmbeddedShaders.h"

namespace {

constexpr const char* kDefaultBasePath = "runtime/vkr/";
constexpr std::uint32_t kBuildNumber = 931;

void installCrashAndTerminationHandlers()
{
    KRCrashReporter& reporter = KRCrashReporter::instance();
    reporter.setCrashReportDir(KRPathUtilities::getUserDataDirectory().string());
    reporter.installSignalHandlers();
    installTerminationHandlers();
    reporter.startWatchdog(KRProcessStartup::kWatchdogSeconds);
}

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void printFootsteps(const KRGameConfiguration& config)
{
    const auto& steps = config.footsteps;
    if (steps.tracks.empty())
        return;
    std::cout << "Footstep Sounds: " << steps.tracks.size() << " tracks loaded\n"
              << "  Interval: " << steps.interval << "s\n"
              << "  Volume: " << steps.volume << "\n"
              << "  Max Distance: " << steps.maxDistance << "\n"
              << "  First path: " << steps.tracks.front() << "\n"
              << "  First exists: " << yesNo(fileExists(steps.tracks.front())) << "\n";
}

void printWaterAudio(const KRGameConfiguration& config)
{
    const auto& water = config.waterAudio;
    if (!water.waterFootsteps.empty()) {
        std::cout << "Water Audio Configured:\n"
                  << "  Water Footsteps: " << water.waterFootsteps.size() << " tracks loaded\n"
                  << "  Near Water Distance: " << water.nearWaterDistance << "\n"
                  << "  Water Footstep Volume: " << water.waterFootstepVolume << "\n"
                  << "  First water path: " << water.waterFootsteps.front() << "\n"
                  << "  First water exists: " << yesNo(fileExists(water.waterFootsteps.front())) << "\n";
    }
    if (!water.underwaterAmbient.empty()) {
        std::cout << "  Underwater Ambient: " << water.underwaterAmbient << "\n"
                  << "  Underwater Ambient Volume: " << water.underwaterAmbientVolume << "\n"
                  << "  Underwater exists: " << yesNo(fileExists(water.underwaterAmbient)) << "\n";
    }
    std::cout << "  Underwater Hearing Reduction: " << water.underwaterHearingReduction << " (HF cut "
              << water.underwaterHighFrequencyCut << ")\n";
}

} // namespace

void KRProcessStartup::prepareProcess(KRProcessRecord& process)
{
    if (process.options.headless)
        KRConsoleLog::keepOnConsole();
    else
        KRConsoleLog::redirectToUserLog();
    installCrashAndTerminationHandlers();
    for (const std::string& note : process.options.notes)
        std::cout << "[Startup] " << note << "\n";
    const std::string message = KRPathUtilities::enterInstallDirectory(KRAppLauncher::getExecutablePath());
    if (!message.empty())
        std::cout << "[Startup] " << message << "\n";
    process.failureDrill = KRFailureDrill::fromEnvironment();
    if (process.failureDrill.kind() != KRFailureDrill::None)
        std::cout << "[Startup] Failure drill: " << KRFailureDrill::name(process.failureDrill.kind()) << "\n";
    process.skipMenu = process.options.skipMenu;
    process.windowedMenu = process.options.windowedMenu;
    const std::string shaders = shaderSourceReport(KR::EmbeddedShaders::overrideDir(), KR::EmbeddedShaders::count());
    std::cout << "[Startup] Shader sources: " << shaders << "\n";
    KRGameHelpers::appendStartupLog("Shader sources: " + shaders);
}

std::string KRProcessStartup::shaderSourceReport(const std::string& overrideDir, std::size_t embeddedCount)
{
    if (!overrideDir.empty())
        return "VKR_SHADER_DIR override: " + overrideDir + " (falling back to " + std::to_string(embeddedCount) +
               " embedded sources)";
    if (embeddedCount != 0)
        return std::to_string(embeddedCount) + " embedded in this binary";
    return "disk (this build was compiled with KR_EMBED_SHADERS=OFF)";
}

bool KRProcessStartup::loadConfiguration(KRProcessRecord& process)
{
    KRGameConfiguration& config = process.config;
    if (!KRConfigStartup::load(config, process.options, process.userConfigUsed))
        return false;
    applyDebugState(config);
    KRConfigStartup::loadBaseContent(config, process.options, process.userConfigUsed);
    loadContentAndMods(process);
    configureLogger(config);
    process.pathResolver = std::make_unique<PathResolver>(config.basePath);
    process.multiplayerAvailable = multiplayerAvailable(config);
    process.weather = workingWeather(config);
    printSummary(config, config.getFilteredSpawns().size());
    return true;
}

void KRProcessStartup::applyDebugState(const KRGameConfiguration& config)
{
    DebugConfig& debug = DebugConfig::getInstance();
    debug.debugKeys = config.debugKeysEnabled;
    debug.renderDebug = config.renderDebug;
    debug.shadowDebug = config.shadowDebug;
    debug.audioDebug = config.audioDebug;
    debug.aiSpawnerDebug = config.aiSpawnerDebug;
    debug.imguiDebug = config.imguiDebug;
    debug.audioSourceDebug = config.audioSourceDebug;
    debug.physicsDebug = config.physicsDebug;
    debug.hitZoneDebug = config.hitZoneDebug;
    debug.raycastDebug = config.raycastDebug;
    debug.footContactDebug = config.footContactDebug;
    if (debug.anyDebugSwitch())
        debug.lockTrophiesAndScore("debug flags in the config");
    debug.creatorsMode = config.creatorsMode;
    if (debug.creatorsMode) {
        debug.lockTrophiesAndScore("creators mode");
        debug.debugKeys = true;
        std::cout << "[Startup] Creators mode - debug keys auto-enabled\n";
    }
    if (debug.debugKeys)
        std::cout << "[Startup] Debug keys ENABLED (L=fly, P=wireframe, B=bounds, X=physics)\n";
}

void KRProcessStartup::loadContentAndMods(KRProcessRecord& process)
{
    KRGameConfiguration& config = process.config;
    KRCanonicalContent& content = KRCanonicalContent::instance();
    if (config.basePath != kDefaultBasePath)
        content.load(config.basePath);
    content.refreshInstalled(config.basePath);
    const bool configGiven = !process.options.configPath.empty();
    process.menuInstallGate = !configGiven && !process.skipMenu;
    process.modLoader = std::make_unique<KRModLoader>();
    if (process.modLoader->loadMods(config.basePath))
        process.modLoader->mergeIntoConfig(config);
    KRTexture::s_forceNearestFiltering = !config.video.textureSmoothing;
}

void KRProcessStartup::configureLogger(const KRGameConfiguration& config)
{
    const LogConfig& log = config.logConfig;
    KRLogger& logger = KRLogger::instance();
    logger.configure(log.console, log.errors, log.startup, log.network,
                     KRLogDetail{log.shots, log.hits, log.packets, log.assets});
    if (log.console.empty() && log.errors.empty() && log.startup.empty() && log.network.empty())
        return;
    LogStream block = logger.stream(KRLogChannel::Console);
    block << "Tarvok " << KRGameVersion::label(kBuildNumber) << "\n[Logger] Configured logging system\n";
    const std::pair<const char*, const std::string*> paths[] = {
        {"  console -> ", &log.console}, {"  errors -> ", &log.errors},
        {"  startup -> ", &log.startup}, {"  network -> ", &log.network}};
    for (const auto& [label, path] : paths) {
        if (!path->empty())
            block << label << *path << "\n";
    }
}

bool KRProcessStartup::multiplayerAvailable(const KRGameConfiguration& config)
{
    if (config.creatorsMode) {
        std::cout << "[Startup] Multiplayer disabled: creators mode is enabled in this config\n";
        return false;
    }
    return config.multiplayer.enabled && !config.map.editorMode;
}

KRGameConfiguration::WeatherConfig KRProcessStartup::workingWeather(const KRGameConfiguration& config)
{
    KRGameConfiguration::WeatherConfig weather = config.getWeather();
    if (!config.video.rainEnabled && weather.type == KRGameConfiguration::WeatherConfig::Rain) {
        std::cout << "[Weather] Rain suppressed by video.rainEnabled = false (preset/Classic)\n";
        weather.type = KRGameConfiguration::WeatherConfig::None;
        weather.intensity = 0.0f;
        weather.fogEnabled = false;
    }
    return weather;
}

void KRProcessStartup::printSummary(const KRGameConfiguration& config, std::size_t spawnCount)
{
    std::cout << "Base Path: " << std::quoted(config.basePath) << "\n"
              << "Map Type: " << krMapTypeName(config.map.type) << "\n"
              << "MAP: " << std::quoted(config.map.mapPath) << "\n"
              << "RSC: " << std::quoted(config.map.rscPath) << "\n"
              << "Spawns: " << spawnCount << "\n";
    printFootsteps(config);
    printWaterAudio(config);
}
