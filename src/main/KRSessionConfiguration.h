// The session's settings, made from the hand-over before anything is loaded: which map and
// resource files of which type, the time of day and whether the day runs, the weather, the
// player's model, the input settings and the multiplayer role. A join takes the host's hunt by its
// resource ids; a hunt the menu prepared takes its map (built-in maps through the canonical
// content, user maps from the user data folder), weather and time of day; the map editor opens its
// map by day; anything else keeps the configuration as loaded. Changes go to the working
// configuration, which the return to the menu reloads.
#pragma once
#include <string>

#include "config/KRGameConfiguration.h"

struct HuntSessionConfig;
struct JoinServerConfig;
struct KRProcessRecord;
struct KRSessionRecord;

class KRSessionConfiguration {
public:
    static constexpr const char* kRainSound = "game/audio/rain.wav";

    static void apply(KRProcessRecord& process, KRSessionRecord& session);

    // The host's weather choice of a hosted hunt (0 keeps the configured weather; 2 rain, 3 snow,
    // anything else clear), its intensity held in 0.05..1.
    static void applyHostWeatherChoice(std::int32_t choice, float intensity, KRGameConfiguration::WeatherConfig& weather);

private:
    static void announceTrophyRoom(KRProcessRecord& process, const KRSessionRecord& session);
    static void configureJoin(KRProcessRecord& process, KRSessionRecord& session);
    static void configureHunt(KRProcessRecord& process, KRSessionRecord& session, HuntSessionConfig& hunt);
    static void configureEditor(KRProcessRecord& process, KRSessionRecord& session, const HuntSessionConfig& hunt);
    static void resolveHuntMap(KRProcessRecord& process, KRSessionRecord& session, const HuntSessionConfig& hunt,
                               const char* tag);
    static void chooseDayCycle(const KRProcessRecord& process, KRSessionRecord& session, const HuntSessionConfig& hunt);
    static void chooseWeather(KRProcessRecord& process, KRSessionRecord& session);
    static void applyInput(KRProcessRecord& process, const HuntSessionConfig& hunt);
    // The controls part of the menu's options replaces the hunt record's.
    static void takeControls(const HuntSessionConfig& options, HuntSessionConfig& hunt);
    static void applyMultiplayerRole(KRProcessRecord& process, const HuntSessionConfig& hunt);
    static void resetSidecarSections(KRGameConfiguration::MapConfig& map);
    static const nlohmann::json& modMapWeather(const KRProcessRecord& process, const std::string& mapPath);
};
