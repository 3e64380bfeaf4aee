#include "main/KRSessionConfiguration.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "hunt/HuntSessionConfig.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "menus/KRMenuSystem.h"
#include "mods/KRModLoader.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRPathUtilities.h"
#include "render/KRTimeOfDayLook.h"
#include "render/core/KRTimeOfDay.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

namespace {

using Weather = KRGameConfiguration::WeatherConfig;

const char* hourName(TimeOfDay hour)
{
    switch (hour) {
    case TimeOfDay::Dawn: return "Dawn";
    case TimeOfDay::Night: return "Night";
    default: return "Day";
    }
}

void clearWeather(Weather& weather)
{
    weather.type = Weather::None;
    weather.intensity = 0.0f;
}

} // namespace

void KRSessionConfiguration::apply(KRProcessRecord& process, KRSessionRecord& session)
{
    KRGameConfiguration& config = process.config;
    KRHandOver& handOver = process.handOver;
    HuntSessionConfig* hunt = handOver.hunt ? &*handOver.hunt : nullptr;
    const bool join = handOver.join.joinSession;
    const bool mapNamed = !config.map.map.empty();   // the resolved paths hold the base folder without one
    session.mapPath = mapNamed ? config.map.mapPath : std::string();
    session.rscPath = mapNamed ? config.map.rscPath : std::string();
    session.mapBasePath = config.basePath;
    session.mapType = config.map.type;
    session.trophyBanner = handOver.trophyBanner;
    session.playerModelPath = config.playerModelFor(std::string());
    session.playerAvatar = config.poacherAvatarFor(std::string());
    if ((hunt && hunt->trophyRoom) || config.map.trophyMode)
        announceTrophyRoom(process, session);
    if (!handOver.mapEditor) {
        if (!process.skipMenu)
            config.map.editorMode = false;
        if (!hunt && config.dayCycles)
            session.dayCycle = config.sun.dayLengthMinutes;
    }
    if (join)
        configureJoin(process, session);
    else if (hunt && handOver.launchedFromMenu && !handOver.mapEditor)
        configureHunt(process, session, *hunt);
    else if (hunt && handOver.mapEditor)
        configureEditor(process, session, *hunt);
    if (hunt && !join && hunt->multiplayer && hunt->host) {
        const KRHostSessionRules& rules = config.multiplayer.hostSession;
        applyHostWeatherChoice(static_cast<std::int32_t>(rules.weather), rules.weatherIntensity, config.weather);
    }
    chooseWeather(process, session);
    if (hunt) {
        applyInput(process, *hunt);
        if (!join)
            applyMultiplayerRole(process, *hunt);
    }
}

void KRSessionConfiguration::announceTrophyRoom(KRProcessRecord& process, const KRSessionRecord& session)
{
    KRGameConfiguration& config = process.config;
    std::cout << "[Trophy] Banner: " << (session.trophyBanner.empty() ? "(none)" : session.trophyBanner) << "\n"
              << "[Trophy] Map: " << std::quoted(session.mapPath) << "\n"
              << "[Trophy] RSC: " << std::quoted(session.rscPath) << "\n";
    const HuntSessionConfig defaults;
    const TimeOfDay hour = timeOfDayFromHunt(process.handOver.hunt ? process.handOver.hunt->timeOfDay : defaults.timeOfDay);
    applyTimeOfDayPreset(hour, config.map, config.sun, true);
    std::cout << "[Trophy] Time of day: " << hourName(hour) << "\n";
}

// The host's hunt, by the resource ids it sent: they are resolved as ids from another machine, so
// none leads out of the game's folders.
void KRSessionConfiguration::configureJoin(KRProcessRecord& process, KRSessionRecord& session)
{
    KRGameConfiguration& config = process.config;
    const JoinServerConfig& join = process.handOver.join;
    HuntSessionConfig* hunt = process.handOver.hunt ? &*process.handOver.hunt : nullptr;
    std::cout << "[Join] Applying join server session config\n";
    std::int32_t hour = hunt ? hunt->timeOfDay : HuntSessionConfig().timeOfDay;
    if (!join.relayHost.empty()) {
        hour = join.hostTimeOfDay;
        if (hunt)
            hunt->timeOfDay = hour;
        std::cout << "[Join] Host time of day: " << hour << "\n";
    }
    const PathResolver fallback(config.basePath);
    const PathResolver& resolver = process.pathResolver ? *process.pathResolver : fallback;
    session.mapPath = KRResourceId::parse(join.mapResourceId).resolve(resolver, KRResourceId::Origin::Remote);
    session.rscPath = KRResourceId::parse(join.rscResourceId).resolve(resolver, KRResourceId::Origin::Remote);
    session.mapType = join.mapType;
    config.map.type = join.mapType;
    config.map.map = join.mapResourceId;
    config.map.rsc = join.rscResourceId;
    config.map.sky = join.sky;
    config.map.mapPath = session.mapPath;
    config.map.rscPath = session.rscPath;
    resetSidecarSections(config.map);
    config.applyMapSidecar(session.mapPath, config.map, nullptr, "[Join]", modMapWeather(process, session.mapPath),
                           nullptr);
    applyTimeOfDayPresetForCycle(timeOfDayFromHunt(hour), config.map, config.sun, session.dayCycle > 0.0f);
    config.spawns.clear();
    session.playerModelPath = join.avatarModel.empty() ? config.playerModelFor(std::string()) : join.avatarModel;
    if (!join.profileName.empty())
        config.playerProfile.name = join.profileName;
    if (process.menu) {
        const HuntSessionConfig options = process.menu->buildCurrentOptionsConfig();
        if (hunt)
            takeControls(options, *hunt);
        std::cout << "[Join] Applied controls from options: preset=" << options.controlsPreset << "\n";
    }
    auto& multiplayer = config.multiplayer;
    multiplayer.enabled = true;
    multiplayer.host = false;
    multiplayer.address = join.hostAddress;
    multiplayer.port = join.port;
    multiplayer.relay = join.relayHost;
    multiplayer.relayPort = join.relayPort;
    multiplayer.joinCode = join.joinCode;
    multiplayer.useRelay = !join.joinCode.empty() && !join.relayHost.empty();
    multiplayer.playerName = join.playerName.empty() ? join.profileName : join.playerName;
    std::cout << "[Join] Map: " << std::quoted(session.mapPath) << "\n"
              << "[Join] Player: " << multiplayer.playerName << " (profile " << join.profileName << "), wearing "
              << join.outfit << "\n";
    if (multiplayer.useRelay)
        std::cout << "[Join] Via relay " << join.relayHost << ":" << join.relayPort << " with code " << join.joinCode
                  << "\n";
    else
        std::cout << "[Join] Connecting to: " << join.hostAddress << ":" << join.port << "\n";
    session.networkSession = true;
    session.isHost = false;
}

void KRSessionConfiguration::configureHunt(KRProcessRecord& process, KRSessionRecord& session, HuntSessionConfig& hunt)
{
    KRGameConfiguration& config = process.config;
    std::cout << "[Hunt] Applying menu-launched hunt session config\n";
    KRCrashReporter::breadcrumb("HUNT", "Applying hunt session config");
    resolveHuntMap(process, session, hunt, "[Hunt]");
    resetSidecarSections(config.map);
    Weather& weather = config.weatherForHunt();
    config.applyMapSidecar(session.mapPath, config.map, &weather, "[Hunt]", modMapWeather(process, session.mapPath),
                           nullptr);
    chooseDayCycle(process, session, hunt);
    KRTimeOfDayBlend::g_position = 2.0f;
    KRTimeOfDayBlend::g_continuous = false;
    applyTimeOfDayPresetForCycle(timeOfDayFromHunt(hunt.timeOfDay), config.map, config.sun, session.dayCycle > 0.0f);
    config.spawns.clear();
    const std::string avatar = hunt.avatarKey.substr(0, hunt.avatarKey.find(':'));
    session.playerModelPath = config.playerModelFor(avatar);
    const HunterAvatarConfig avatarSettings = config.poacherAvatarFor(avatar);
    session.playerAvatar.avatarAnimations = avatarSettings.avatarAnimations;
    session.playerAvatar.avatarStance = avatarSettings.avatarStance;
    session.playerAvatar.avatarLocomotion = avatarSettings.avatarLocomotion;
    std::cout << "[Hunt] Map: " << std::quoted(session.mapPath) << "\n"
              << "[Hunt] Time of day: " << config.map.timeOfDay << "\n";
}

void KRSessionConfiguration::configureEditor(KRProcessRecord& process, KRSessionRecord& session,
                                             const HuntSessionConfig& hunt)
{
    std::cout << "[Editor] Applying map editor session config\n";
    resolveHuntMap(process, session, hunt, "[Editor]");
    process.config.map.editorMode = true;
    process.config.map.timeOfDay = KRGameConfiguration::MapConfig::Day;
    std::cout << "[Editor] Map: " << std::quoted(session.mapPath) << "\n";
}

// A user map lies in the user data folder as named; a built-in map is found through the canonical
// content under the configuration's base folder.
void KRSessionConfiguration::resolveHuntMap(KRProcessRecord& process, KRSessionRecord& session,
                                            const HuntSessionConfig& hunt, const char* tag)
{
    KRGameConfiguration& config = process.config;
    if (hunt.isUserDir) {
        const std::filesystem::path userFolder = KRPathUtilities::getUserDataDirectory();
        session.mapBasePath = userFolder.string();
        session.mapPath = (userFolder / hunt.mapFile).string();
        session.rscPath = (userFolder / hunt.rscFile).string();
    } else {
        session.mapBasePath = config.basePath;
        const KRCanonicalContent& content = KRCanonicalContent::instance();
        session.mapPath = content.resolveBaseAsset(session.mapBasePath, hunt.mapFile);
        session.rscPath = content.resolveBaseAsset(session.mapBasePath, hunt.rscFile);
    }
    std::cout << tag << " Map is " << (hunt.isUserDir ? "user" : "built-in") << ", base path: "
              << std::quoted(session.mapBasePath) << "\n";
    session.mapType = hunt.mapType;
    config.map.type = hunt.mapType;
    config.map.map = hunt.mapFile;
    config.map.rsc = hunt.rscFile;
    config.map.mapPath = session.mapPath;
    config.map.rscPath = session.rscPath;
}

// A hunt that chose its time of day decides whether the day runs; otherwise the configuration does.
void KRSessionConfiguration::chooseDayCycle(const KRProcessRecord& process, KRSessionRecord& session,
                                            const HuntSessionConfig& hunt)
{
    const KRGameConfiguration& config = process.config;
    const bool cycle = hunt.dayCyclesSet ? hunt.dayCycles : config.dayCycles;
    session.dayCycle = cycle ? config.sun.dayLengthMinutes : 0.0f;
}

void KRSessionConfiguration::applyHostWeatherChoice(std::int32_t choice, float intensity, Weather& weather)
{
    if (choice == 0)
        return;
    if (choice == 2 || choice == 3) {
        weather.type = choice == 2 ? Weather::Rain : Weather::Snow;
        weather.intensity = std::clamp(intensity, 0.05f, 1.0f);
    } else {
        clearWeather(weather);
    }
    weather.patterns.clear();
}

void KRSessionConfiguration::chooseWeather(KRProcessRecord& process, KRSessionRecord& session)
{
    Weather& weather = session.weather;
    weather = process.handOver.hunt ? process.config.getWeather() : process.weather;
    if (process.handOver.hdrRoom) {
        clearWeather(weather);
        weather.fogEnabled = false;
        weather.windStrength = 0.0f;
        weather.windDirection = 0.0f;
        std::cout << "[Session] Weather for HDR calibration: forced clear\n";
    } else if (process.handOver.hunt) {
        std::cout << "[Session] Weather for hunt: using map config/defaults (patterns=" << weather.patterns.size()
                  << ")\n";
    }
    if (!process.config.video.rainEnabled && weather.type == Weather::Rain) {
        std::cout << "[Weather] Rain suppressed by video.rainEnabled = false (session weather override)\n";
        clearWeather(weather);
        weather.fogEnabled = false;
    }
    const bool rainMayCome = weather.type == Weather::Rain || process.handOver.join.joinSession;
    if (rainMayCome && weather.rainAmbient.empty()) {
        const std::string rain = KRCanonicalContent::instance().resolveBaseAsset(process.config.basePath, kRainSound);
        std::error_code error;
        if (std::filesystem::exists(rain, error))
            weather.rainAmbient = rain;
    }
}

void KRSessionConfiguration::applyInput(KRProcessRecord& process, const HuntSessionConfig& hunt)
{
    auto& input = process.config.input;
    input.preset = hunt.controlsPreset;
    input.mouseSensitivity = hunt.mouseSensitivity;
    input.invertMouseY = hunt.invertMouseY;
    input.gamepadSensitivity = hunt.gamepadSensitivity;
    for (const auto& [action, binding] : hunt.bindings)
        input.bindings[action] = binding;
    std::cout << "[Session] Input config applied: preset=" << input.preset << ", sensitivity="
              << input.mouseSensitivity << ", invertY=" << (input.invertMouseY ? 1 : 0) << "\n";
}

void KRSessionConfiguration::takeControls(const HuntSessionConfig& options, HuntSessionConfig& hunt)
{
    hunt.controlsPreset = options.controlsPreset;
    hunt.mouseSensitivity = options.mouseSensitivity;
    hunt.invertMouseY = options.invertMouseY;
    hunt.gamepadSensitivity = options.gamepadSensitivity;
    hunt.gamepadDeadzone = options.gamepadDeadzone;
    hunt.bindings = options.bindings;
}

void KRSessionConfiguration::applyMultiplayerRole(KRProcessRecord& process, const HuntSessionConfig& hunt)
{
    if (!hunt.multiplayer) {
        std::cout << "[Session] Multiplayer disabled\n";
        return;
    }
    if (!hunt.host) {
        std::cout << "[Session] Multiplayer client mode - networking disabled for local hunt\n";
        return;
    }
    KRGameConfiguration& config = process.config;
    auto& multiplayer = config.multiplayer;
    multiplayer.enabled = true;
    multiplayer.host = true;
    multiplayer.port = static_cast<std::uint16_t>(hunt.port);
    multiplayer.playerName = hunt.profileName.empty() ? config.playerProfile.name : hunt.profileName;
    std::cout << "[Session] Multiplayer enabled as HOST '" << multiplayer.playerName << "' on port " << hunt.port
              << ", wearing " << hunt.outfit << "\n";
}

// The sections a map's sidecar fills go back to their defaults before the next map's sidecar.
void KRSessionConfiguration::resetSidecarSections(KRGameConfiguration::MapConfig& map)
{
    const KRGameConfiguration::MapConfig defaults;
    map.textureSplatting = defaults.textureSplatting;
    map.wideObjectIndex = defaults.wideObjectIndex;
    map.splatLayers = defaults.splatLayers;
    map.splatBlendWidth = defaults.splatBlendWidth;
    map.splatSharpAngle = defaults.splatSharpAngle;
    map.splatRules = defaults.splatRules;
    map.routes = defaults.routes;
    map.tower = defaults.tower;
    map.cave = defaults.cave;
    map.segments = defaults.segments;
    map.cinematic = defaults.cinematic;
}

const nlohmann::json& KRSessionConfiguration::modMapWeather(const KRProcessRecord& process, const std::string& mapPath)
{
    static const nlohmann::json kNone;
    return process.modLoader ? process.modLoader->getMapWeather(KRModLoader::mapKeyForFile(mapPath)) : kNone;
}
