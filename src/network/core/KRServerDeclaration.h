// What a dedicated server hosts, as the "server" block of config.json declares it: map and
// rotation, mission and events, huntables, licences, creatures, weapons, equipment, populations,
// weather, time of day, density, its names and its console port.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct KRServerDeclaration {
    struct Population {
        std::int32_t initial = 0;       // spawned when the hunt opens, at least 0
        std::int32_t maxActive = 1;     // most kept alive, at least 1 and not below initial

        bool operator==(const Population&) const = default;
    };

    std::string map;                                        // "<modId>:<MAPSTEM>"; required
    std::vector<std::string> maps;                          // the rotation
    std::string mission;
    std::string missionSettings;                            // compact JSON text; empty: none
    std::vector<std::pair<std::string, std::string>> events; // mission id, settings as compact JSON
    std::optional<std::vector<std::string>> huntables;      // not declared: every huntable of the map
    std::vector<std::string> licenses;
    std::optional<std::vector<std::string>> ambients;       // not declared: all ambients stay
    std::vector<std::string> creatures;
    std::map<std::string, Population> populations;          // by spawn id
    std::vector<std::string> weapons;                       // empty: not restricted
    std::vector<std::string> choosable;
    std::vector<std::string> equipment;
    std::vector<std::string> equipmentOff;
    bool animalCall = true;
    bool dayCycles = false;
    bool bonusHuntables = true;
    std::int32_t density = 0;                               // 0: none declared, else 1 to 8192
    std::optional<std::string> weather;                     // "none", "rain" or "snow"
    bool weatherForce = false;
    std::vector<std::pair<std::string, float>> weatherOdds; // weighted weather, names ascending
    float weatherIntensity = 0.6f;                          // 0 to 1
    std::int32_t mapRotationMinutes = 0;                    // 0: never
    std::int32_t timeOfDay = 1;                             // dawn 0, day 1, night 2
    std::string name = "Server";                            // never empty
    std::string listingName;                                // empty: not listed publicly
    std::string metricsName;
    std::int32_t consolePort = 0;                           // 0: no console port

    // Reads the block; never fails: each fault appends one line beginning "server" with the
    // key path to `problems` and leaves the field at its default.
    static KRServerDeclaration parse(const nlohmann::json& block, std::vector<std::string>& problems);
    // 1024, 2048, 3072, 6144 for "low", "normal", "high", "extreme"; 0 for anything else.
    static std::int32_t densityForName(const std::string& name);

    bool operator==(const KRServerDeclaration&) const = default;
};
