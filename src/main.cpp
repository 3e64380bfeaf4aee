// The program's entry point: starts the process in the fixed start-up order and shuts it down.
#include "config/KRConfigStartup.h"
#include "config/KRGameConfiguration.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRAppLauncher.h"
#include "platform/KRConsoleLog.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRLaunchOptions.h"
#include "platform/KRPathUtilities.h"
#include "platform/KRTerminationHandlers.h"
#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr double kWatchdogSeconds = 45.0;

// Older versions kept the user's files under another folder name; move them before anything
// writes there. Messages go to standard error, still the terminal at this point.
void migrateUserFolders()
{
    KRPathUtilities::migrateLegacyUserDirectories();
}

// Headless runs keep their output on the console; others write the user's console log.
void routeOutput(const KRLaunchOptions& options)
{
    if (options.headless)
        KRConsoleLog::keepOnConsole();
    else
        KRConsoleLog::redirectToUserLog();
}

void installCrashAndTerminationHandlers()
{
    KRCrashReporter& reporter = KRCrashReporter::instance();
    reporter.setCrashReportDir(KRPathUtilities::getUserDataDirectory().string());
    reporter.installSignalHandlers();
    installTerminationHandlers();
    reporter.startWatchdog(kWatchdogSeconds);
}

void printLaunchNotes(const KRLaunchOptions& options)
{
    for (const std::string& note : options.notes)
        std::printf("[Startup] %s\n", note.c_str());
}

// Relative paths (the runtime folder, --config candidates) are taken from the installation folder.
void enterInstallationFolder()
{
    const std::string message = KRPathUtilities::enterInstallDirectory(KRAppLauncher::getExecutablePath());
    if (!message.empty())
        std::printf("[Startup] %s\n", message.c_str());
}

void startUp(const KRLaunchOptions& options)
{
    routeOutput(options);
    installCrashAndTerminationHandlers();
    printLaunchNotes(options);
    enterInstallationFolder();
}

// The render device of a headless run: the null back end, which textures upload to until it goes.
class HeadlessRenderDevice {
public:
    explicit HeadlessRenderDevice(const KRGameConfiguration& config)
    {
        KRRhiDeviceDesc desc;
        desc.backend = KRRhiBackend::null;
        m_device = KRRhiCreateDevice(desc);
        if (!m_device)
            throw std::runtime_error("the null render device could not start");
        KRTexture::s_forceNearestFiltering = !config.video.textureSmoothing;
        KRTexture::setHDSurfaceMaterialsEnabled(config.video.hdSurfaceMaterials);
        KRTexture::setDevice(m_device.get());
    }
    ~HeadlessRenderDevice() { KRTexture::setDevice(nullptr); }
    HeadlessRenderDevice(const HeadlessRenderDevice&) = delete;
    HeadlessRenderDevice& operator=(const HeadlessRenderDevice&) = delete;

    KRRhiDevice& device() { return *m_device; }

private:
    std::unique_ptr<KRRhiDevice> m_device;
};

// Headless runs go straight to the configured world: its resource file with its clouds, then its
// map. False when they fail to load (the message is printed); true without a configured map.
bool loadConfiguredWorld(const KRGameConfiguration& config)
{
    if (config.map.map.empty()) {
        std::printf("[Session] No map configured; nothing to load\n");
        return true;
    }
    const auto type = static_cast<KRMapType>(config.map.type);
    try {
        HeadlessRenderDevice renderDevice(config);
        auto resources = std::make_shared<V2MapRscFile>(renderDevice.device(), type, config.map.rscPath,
                                                        config.basePath, std::string(), config.video.terrainRelief,
                                                        config.video.terrainSeamBorders);
        resources->setCloudMode(config.map.clouds, config.map.cloudLayers, config.video.cloudRenderScale,
                                config.map.cloudSeed, config.video.cloudTemporalBlend);
        V2MapFile map(type, config.map.mapPath, resources, false);
        std::printf("[Session] World loaded: %s (%d terrain textures, %d world models, %d water bodies)\n",
                    config.map.name.c_str(), resources->getTextureCount(), resources->getWorldModelCount(),
                    resources->getWaterCount());
        return true;
    } catch (const std::exception& error) {
        std::printf("[Session] Failed to load the map: %s\n", error.what());
        return false;
    }
}

void shutDown()
{
    KRCrashReporter::breadcrumb("SHUTDOWN", "Beginning shutdown sequence");
    KRCrashReporter::instance().stopWatchdog();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    migrateUserFolders();
    const KRLaunchOptions options = KRLaunchOptions::parse(argc, argv);
    try {
        startUp(options);
        KRGameConfiguration config;
        if (!KRConfigStartup::load(config, options)) {
            shutDown();
            return 1;
        }
        // The video and audio managers and the menu and game loop
        // (which closes in order once krTerminationRequested()) start here.
        if (options.headless && !options.server && !loadConfiguredWorld(config)) {
            shutDown();
            return 1;
        }
        shutDown();
        return 0;
    } catch (const std::exception& error) {
        KRCrashReporter::instance().writeCrashReport(("Unhandled exception: " + std::string(error.what())).c_str(),
                                                     true, false);
    } catch (...) {
        KRCrashReporter::instance().writeCrashReport("Unhandled unknown exception", true, false);
    }
    return 1;
}
