#include "main/KRMenuResults.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "main/KRProcessRecord.h"
#include "hud/core/KRPlayerProfile.h"
#include "platform/DebugConfig.h"
#include "platform/KRAppLauncher.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"

void KRMenuResults::handle(KRMenuSystem::Result result, KRProcessRecord& process, const Relaunch& relaunch)
{
    KRMenuSystem& menu = *process.menu;
    switch (result) {
    case KRMenuSystem::Play:
        process.handOver.sessionKind = KRHandOver::Hunt;
        menu.setActive(false);
        std::cout << "[Menu] Starting game (hunt mode)...\n";
        break;
    case KRMenuSystem::Quit:
        process.handOver.sessionKind = KRHandOver::None;
        process.video->window->requestClose();
        break;
    case KRMenuSystem::StartHunt:
        startSession(process, false, "[Menu] Starting hunt session...\n");
        break;
    case KRMenuSystem::TrophyRoom:
    case KRMenuSystem::CalibrationRoom:
        startRoom(process, result == KRMenuSystem::CalibrationRoom);
        break;
    case KRMenuSystem::MenuHunt:
        startMenuHunt(process);
        break;
    case KRMenuSystem::MapEditor:
        process.handOver.hunt = menu.preparedHuntSettings();
        startSession(process, true,
                     "[Menu] Starting map editor session for: " +
                         (process.handOver.hunt ? process.handOver.hunt->mapFile : process.config.map.map) + "\n");
        process.handOver.mapEditor = true;
        break;
    case KRMenuSystem::Relaunch:
        relaunchProgram(process, relaunch);
        break;
    case KRMenuSystem::ReloadMods:
        std::cout << "[Menu] Reloading menu with new mod selection\n";
        menu.reinitialize();
        break;
    case KRMenuSystem::Join:   // the menu loop starts the join's download
    case KRMenuSystem::Nothing:
    case KRMenuSystem::Navigate:
        break;
    }
}

void KRMenuResults::startSession(KRProcessRecord& process, bool launchedFromMenu, const std::string& line)
{
    KRHandOver& handOver = process.handOver;
    handOver.sessionKind = KRHandOver::Hunt;
    handOver.launchedFromMenu = launchedFromMenu;
    handOver.roomSession = false;
    process.earnings.trophies.clear();
    process.menu->pauseMenuMusic();
    process.menu->setActive(false);
    std::cout << line;
}

// A hunt with others runs without creators mode and debug keys; a hunt alone in creators mode gets
// the debug keys (and with them the trophy-and-score lock).
void KRMenuResults::startMenuHunt(KRProcessRecord& process)
{
    process.handOver.hunt = process.menu->preparedHuntSettings();
    const bool multiplayer = process.handOver.hunt && process.handOver.hunt->multiplayer;
    DebugConfig& debug = *process.debug;
    if (multiplayer) {
        switchOffCreatorsMode(process, "hosting");
    } else if (process.config.creatorsMode) {
        debug.debugKeys = true;
        debug.lockTrophiesAndScore("debug keys");
        std::cout << "[Menu] Creators mode active - debug keys auto-enabled\n";
    }
    startSession(process, true, "[Menu] Starting menu-launched hunt session...\n");
}

void KRMenuResults::switchOffCreatorsMode(KRProcessRecord& process, const char* reason)
{
    DebugConfig& debug = *process.debug;
    if (!process.config.creatorsMode && !debug.creatorsMode && !debug.debugKeys)
        return;
    std::cout << "[Menu] Creators mode and debug keys off for the session (" << reason << ")\n";
    process.config.creatorsMode = false;
    debug.creatorsMode = false;
    debug.debugKeys = false;
}

void KRMenuResults::startRoom(KRProcessRecord& process, bool hdrRoom)
{
    KRHandOver& handOver = process.handOver;
    handOver.hunt = process.menu->buildCurrentOptionsConfig();
    handOver.sessionKind = hdrRoom ? KRHandOver::CalibrationRoom : KRHandOver::TrophyRoom;
    handOver.roomSession = true;
    handOver.launchedFromMenu = true;
    handOver.hdrRoom = hdrRoom;
    if (!hdrRoom)
        loadProfileTrophies(process, handOver.hunt->modLoadMode);
    process.menu->pauseMenuMusic();
    process.menu->setActive(false);
    std::cout << (hdrRoom ? "[Menu] Starting HDR calibration room...\n" : "[Menu] Starting trophy room session...\n");
}

namespace {

// The profile's UTC stamp ("%Y-%m-%dT%H:%M:%SZ") as the record's local date and time; both stay
// empty when the stamp does not read.
void setLocalDateAndTime(const std::string& stamp, TrophyRecord& record)
{
    std::tm utc{};
    std::istringstream in(stamp);
    in >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
    if (in.fail())
        return;
    const std::time_t when = timegm(&utc);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    record.date = text;
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    record.time = text;
}

TrophyRecord trophyRecordFrom(const KRPlayerTrophy& trophy, std::string modelPath)
{
    TrophyRecord record;
    record.uuid = trophy.uuid;
    record.name = trophy.creatureName;
    record.spawnId = trophy.spawnId;
    record.modelRef = trophy.modelRef;
    record.modelPath = std::move(modelPath);
    record.poseAnimation = trophy.poseAnimation;
    record.scale = trophy.scale;
    record.weight = trophy.weight;
    record.height = trophy.height;
    record.length = trophy.length;
    record.killDistance = trophy.killDistance;
    record.weapon = trophy.weapon;
    record.score = trophy.score;
    record.wasMortalKill = trophy.wasMortalKill;
    record.animationFrame = trophy.animationFrame;
    record.slotIndex = trophy.slotIndex;
    record.heightOffset = trophy.heightOffset;
    record.note = trophy.note;
    setLocalDateAndTime(trophy.timestamp, record);
    return record;
}

} // namespace

void KRMenuResults::loadProfileTrophies(KRProcessRecord& process, const std::string& modLoadMode)
{
    const KRPlayerProfile* profile = process.menu->currentProfile();
    if (!profile)
        return;
    KRGameConfiguration& config = process.config;
    config.trophies.clear();
    const std::string room = KRPlayerProfile::trophyRoomKey(modLoadMode);
    const auto spawnModelFile = [&config](const std::string& spawnId) {
        for (const ConfigSpawn& spawn : config.spawns) {
            if (spawn.spawnId == spawnId)
                return spawn.file;
        }
        return std::string();
    };
    std::size_t elsewhere = 0;
    for (const KRPlayerTrophy& trophy : profile->trophies) {
        if (trophy.room != room) {
            ++elsewhere;
            continue;
        }
        std::string modelPath = trophy.resolveModelPath(config.basePath, spawnModelFile);
        if (modelPath.empty()) {
            std::cout << "[Trophy] Warning: No model path for trophy '" << trophy.creatureName << "'\n";
            continue;
        }
        config.trophies.push_back(trophyRecordFrom(trophy, std::move(modelPath)));
    }
    std::cout << "[Menu] Loaded " << config.trophies.size() << " trophies from profile '" << profile->name
              << "' for the \"" << room << "\" trophy room";
    if (elsewhere > 0)
        std::cout << " (" << elsewhere << " held in other rooms)";
    std::cout << "\n";
}

// The program starts again in this process with its own arguments; when that cannot happen the
// window is asked to close, so the program shuts down in order.
void KRMenuResults::relaunchProgram(KRProcessRecord& process, const Relaunch& relaunch)
{
    std::cout << "[Menu] Restarting application to apply video settings..." << std::endl;
    const std::filesystem::path executable = KRAppLauncher::getExecutablePath();
    if (!executable.empty())
        relaunch(executable, process.arguments);
    process.handOver.sessionKind = KRHandOver::None;
    process.video->window->requestClose();
}
