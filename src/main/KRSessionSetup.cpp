#include "main/KRSessionSetup.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "ai/KRAnimalCallSystem.h"
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "ai/KRPackScriptDirector.h"
#include "ai/KRPathfindingService.h"
#include "ai/KRSpawnController.h"
#include "legacy/KRLegacyFileLookup.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "main/KRFailureExits.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionConfiguration.h"
#include "main/KRSessionContacts.h"
#include "main/KRSessionRecord.h"
#include "main/KRSkyView.h"
#include "mods/KRModLoader.h"
#include "network/KRDiscordPresence.h"
#include "network/NetworkManager.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRPathUtilities.h"
#include "platform/shell/KRScriptedRun.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "render/KRImpostorBaker.h"
#include "render/core/KRGeneratedClouds.h"
#include "resources/PathResolver.h"
#include "rhi/KRRhiDevice.h"
#include "session/KRSessionRequests.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRWorldModelReplacement.h"
#include "world/core/KRWorldModel.h"

namespace {

constexpr int kImpostorSize = 256;
constexpr int kPatchChunkSize = 32;   // the map-patch overlay exists before the terrain renderer

} // namespace

bool KRSessionSetup::setUp(KRProcessRecord& process, KRSessionRecord& session)
{
    KRCrashReporter::instance().suspendWatchdog();
    performDeferredCleanup(process);
    configure(process, session);
    if (!loadWorld(process, session))
        return false;
    session.spawning.start(process.config, session);
    KRCreatureContactResolver::Dependencies contacts = KRSessionContacts::dependencies(process);
    contacts.noteStrike = [&session](std::uint8_t player, std::uint64_t creature, float damage, bool downed, double now) {
        if (KRSpawnController* spawns = session.spawning.controller()) spawns->noteStrike(player, creature, damage, downed, now);
    };
    session.contactResolver = std::make_unique<KRCreatureContactResolver>(std::move(contacts));
    session.animalCalls = std::make_unique<KRAnimalCallSystem>();
    session.animalCalls->audio = process.audio;
    session.animalCalls->creatures = &session.creatures;
    session.animalCalls->networkManager = [&process] { return process.network.get(); };
    session.packScripts = std::make_unique<KRPackScriptDirector>(KRPackScriptDirector::Dependencies{
        [&session] { return &session.creatures; }, &KRPackManager::instance(), {}, {}});
    startScriptedRun(process, session);
    showHunting(process);
    ++process.handOver.huntIndex;
    KRCrashReporter::instance().resumeWatchdog();
    return true;
}

void KRSessionSetup::performDeferredCleanup(KRProcessRecord& process)
{
    if (!process.deferredCleanupPending)
        return;
    std::cout << "[Session] Performing deferred cleanup from previous session...\n";
    process.deferredModSystem.reset();
    process.services.clearGeometryCaches();
    process.deferredCleanupPending = false;
    std::cout << "[Session] Deferred cleanup complete\n";
}

void KRSessionSetup::configure(KRProcessRecord& process, KRSessionRecord& session)
{
    KRSessionConfiguration::apply(process, session);
}

bool KRSessionSetup::loadWorld(KRProcessRecord& process, KRSessionRecord& session)
{
    const KRGameConfiguration& config = process.config;
    if (session.mapPath.empty()) {
        std::cout << "[Session] No map configured; nothing to load\n";
        return true;
    }
    const auto type = static_cast<KRMapType>(session.mapType);
    KRRhiDevice& device = *process.video->device;
    V2Sky::setSkyType(config.map.sky);
    try {
        process.failureDrill.duringSetup();
        if (!KRLegacyFileLookup::exists(session.rscPath))
            throw std::runtime_error("RSC file not found: " + session.rscPath);
        session.rsc = std::make_shared<V2MapRscFile>(device, type, session.rscPath, config.basePath, std::string(),
                                                     config.video.terrainRelief, config.video.terrainSeamBorders);
        session.rsc->setCloudMode(config.map.clouds, config.map.cloudLayers, config.video.cloudRenderScale,
                                  config.map.cloudSeed, config.video.cloudTemporalBlend);
        session.map = std::make_shared<V2MapFile>(type, session.mapPath, session.rsc, false);
    } catch (const std::exception& error) {
        KRFailureExits::reportMapLoadFailure(error.what(), session.mapPath, session.rscPath);
        session.map.reset();
        session.rsc.reset();
        return false;
    }
    std::cout << "[Session] World loaded: " << config.map.name << " (" << session.rsc->getTextureCount()
              << " terrain textures, " << session.rsc->getWorldModelCount() << " world models, "
              << session.rsc->getWaterCount() << " water bodies)\n";
    applyTerrainModifications(process, session);
    prepareWorldObjects(device, process, session);
    startPathfinding(session);
    if (!process.options.headless && session.rsc->getDaySky() != nullptr)
        session.skyView = std::make_unique<KRSkyView>(*session.rsc->getDaySky());
    prepareClouds(process, session);
    return true;
}

// The generated clouds' first draw builds the driver's programs; it is done here rather than
// stalling the first frame.
void KRSessionSetup::prepareClouds(const KRProcessRecord& process, const KRSessionRecord& session)
{
    KRGeneratedClouds* clouds = session.rsc->getGeneratedClouds();
    if (process.options.headless || !clouds || !process.video || !process.video->window) return;
    const KRPlatformWindow::Size size = process.video->window->framebufferSize();
    clouds->prepare(size.width, size.height);
}

void KRSessionSetup::applyTerrainModifications(KRProcessRecord& process, KRSessionRecord& session)
{
    const std::optional<nlohmann::json> patch =
        process.modLoader ? process.modLoader->getMapTerrainModifications(KRModLoader::mapKeyForFile(session.mapPath))
                          : std::nullopt;
    const std::filesystem::path file = KRPathUtilities::findTerrainModFile(session.mapPath);
    if (!patch && file.empty())
        return;
    auto overlay = std::make_unique<KRTerrainModificationSystem>();
    overlay->bind(session.map, kPatchChunkSize);
    overlay->bindRscFile(session.rsc);
    if (!overlay->loadFor(file.string(), patch ? &*patch : nullptr))
        return;
    overlay->applyToMapData();
    if (!session.map->isV1()) {
        const int width = session.map->getWidth();
        for (const auto& [cell, water] : overlay->waterModifications) {
            if (water.waterIndex >= 0)
                session.map->setWaterIndexAt(cell % width, cell / width, water.waterIndex);
        }
    }
    process.gameModeModSystem = std::move(overlay);
}

std::string KRSessionSetup::findNavDataFile(const std::string& mapPath)
{
    const std::filesystem::path found =
        KRLegacyFileLookup::find(std::filesystem::path(mapPath).replace_extension(".navdata"));
    std::error_code error;
    return std::filesystem::is_regular_file(found, error) ? found.string() : std::string();
}

void KRSessionSetup::prepareWorldObjects(KRRhiDevice& device, const KRProcessRecord& process, KRSessionRecord& session)
{
    const KRGameConfiguration& config = process.config;
    const KRObjectOverrideTable overrides =
        process.modLoader ? process.modLoader->mergedObjectOverrides(KRModLoader::mapKeyForFile(session.mapPath),
                                                                     config.map.objectOverrides)
                          : config.map.objectOverrides;
    const PathResolver fallbackResolver(config.basePath);
    KRWorldModelReplacement::applyAll(*session.rsc, overrides,
                                      process.pathResolver ? *process.pathResolver : fallbackResolver);
    for (const auto& [index, override] : overrides) {
        if (KRWorldModel* model = session.rsc->getWorldModel(index))
            override.applyTo(*model);
    }
    KRImpostorBaker::bakeAll(device, session.rsc.get(), kImpostorSize, config.modelWind.shaderFolder());
}

void KRSessionSetup::startPathfinding(KRSessionRecord& session)
{
    const std::string navDataPath = findNavDataFile(session.mapPath);
    if (!navDataPath.empty())
        std::cout << "[PathfindingService] Found pre-baked navdata: " << navDataPath << "\n";
    std::cout << "[PathfindingService] Initializing shared pathfinding service...\n";
    session.pathfinding = std::make_unique<KRPathfindingService>(session.map, session.rsc, nullptr, navDataPath);
    KRClassicAIController::s_pathfindingService = session.pathfinding.get();
    // No physics world or local hunter is part of the session yet: the maps stay idle until they are.
    session.chaseRoutes = std::make_unique<KRChaseRouteMaps>(KRChaseRouteMaps::Dependencies{
        nullptr, session.map.get(), session.rsc.get(), false, [] { return std::vector<KRChaseRouteMaps::Hunter>{}; }, {}});
}

void KRSessionSetup::showHunting(const KRProcessRecord& process)
{
    if (!process.presence)
        return;
    const bool networked = process.network && process.network->isConnected();
    const std::string mode = process.handOver.hunt ? process.handOver.hunt->modLoadMode : std::string();
    process.presence->hunting(process.config.map.name, mode, networked);
}

void KRSessionSetup::startScriptedRun(KRProcessRecord& process, KRSessionRecord& session)
{
    KRScriptedRun::Dependencies dependencies;
    dependencies.window = process.video->window.get();
    dependencies.screenshotRequested = &session.screenshotRequested;
    dependencies.endHunt = [] { g_requestExitToMenu = true; };
    dependencies.huntIndex = process.handOver.huntIndex;
    session.scriptedRun = std::make_unique<KRScriptedRun>(std::move(dependencies));
}
