#include "network/core/KRServerDeclaration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

using Problems = std::vector<std::string>;

const json* member(const json& block, const char* key)
{
    auto it = block.find(key);
    return it == block.end() ? nullptr : &*it;
}

void readString(const json& block, const char* key, std::string& field, Problems& problems)
{
    const json* value = member(block, key);
    if (!value) return;
    if (value->is_string()) field = value->get<std::string>();
    else problems.push_back(std::string("server.") + key + ": expected a string");
}

void readBool(const json& block, const char* key, bool& field, Problems& problems)
{
    const json* value = member(block, key);
    if (!value) return;
    if (value->is_boolean()) field = value->get<bool>();
    else problems.push_back(std::string("server.") + key + ": expected true or false");
}

// Reads an array of strings; true when the key was an array (the list is then declared).
bool readList(const json& block, const char* key, const std::string& description, std::vector<std::string>& list,
              Problems& problems)
{
    const json* value = member(block, key);
    if (!value) return false;
    if (!value->is_array()) {
        problems.push_back(std::string("server.") + key + ": expected an array of " + description);
        return false;
    }
    for (const json& entry : *value) {
        if (entry.is_string()) list.push_back(entry.get<std::string>());
        else problems.push_back(std::string("server.") + key + ": every entry must be a string");
    }
    return true;
}

void readOptionalList(const json& block, const char* key, const std::string& description,
                      std::optional<std::vector<std::string>>& list, Problems& problems)
{
    std::vector<std::string> values;
    if (readList(block, key, description, values, problems)) list = std::move(values);
}

void readMissionSettings(const json& block, KRServerDeclaration& declaration, Problems& problems)
{
    const json* value = member(block, "missionSettings");
    if (!value) return;
    if (value->is_object()) declaration.missionSettings = value->dump();
    else problems.push_back("server.missionSettings: expected an object of setting id -> value");
}

void readEvents(const json& block, KRServerDeclaration& declaration, Problems& problems)
{
    static const std::string kProblem =
        "server.events: expected an array of mission ids, or of { \"mission\": id, \"settings\": { ... } }";
    const json* value = member(block, "events");
    if (!value) return;
    if (!value->is_array()) {
        problems.push_back(kProblem);
        return;
    }
    for (const json& entry : *value) {
        if (entry.is_string()) {
            declaration.events.emplace_back(entry.get<std::string>(), std::string());
            continue;
        }
        const json* mission = entry.is_object() ? member(entry, "mission") : nullptr;
        const json* settings = entry.is_object() ? member(entry, "settings") : nullptr;
        if (!mission || !mission->is_string() || (settings && !settings->is_object())) {
            problems.push_back(kProblem);
            continue;
        }
        declaration.events.emplace_back(mission->get<std::string>(), settings ? settings->dump() : std::string());
    }
}

void readPopulations(const json& block, KRServerDeclaration& declaration, Problems& problems)
{
    const json* value = member(block, "populations");
    if (!value) return;
    if (!value->is_object()) {
        problems.push_back("server.populations: expected an object of spawn id -> {\"initial\": n, \"maxActive\": m}");
        return;
    }
    for (const auto& [spawnId, entry] : value->items()) {
        const json* initial = entry.is_object() ? member(entry, "initial") : nullptr;
        const json* maxActive = entry.is_object() ? member(entry, "maxActive") : nullptr;
        if (!initial || !maxActive || !initial->is_number_integer() || !maxActive->is_number_integer()) {
            problems.push_back("server.populations." + spawnId + ": expected {\"initial\": n, \"maxActive\": m}");
            continue;
        }
        const auto asInt = [](const json& v) {
            return v.is_number_unsigned() ? static_cast<double>(v.get<std::uint64_t>()) : static_cast<double>(v.get<std::int64_t>());
        };
        const double first = asInt(*initial);
        const double most = asInt(*maxActive);
        constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();
        if (first < 0 || most < 1 || most < first || most > kInt32Max) {
            problems.push_back("server.populations." + spawnId +
                               ": initial must be 0 or more and maxActive at least 1 and not below initial");
            continue;
        }
        declaration.populations[spawnId] = {static_cast<std::int32_t>(first), static_cast<std::int32_t>(most)};
    }
}

void crossCheck(const std::vector<std::string>& subset, const std::vector<std::string>& set, const std::string& prefix,
                const std::string& suffix, Problems& problems)
{
    for (const std::string& entry : subset)
        if (std::find(set.begin(), set.end(), entry) == set.end())
            problems.push_back(prefix + "\"" + entry + "\"" + suffix);
}

bool isWeatherName(const std::string& name)
{
    return name == "none" || name == "rain" || name == "snow";
}

void readWeather(const json& block, KRServerDeclaration& declaration, Problems& problems)
{
    const json* value = member(block, "weather");
    if (!value) return;
    if (value->is_object()) {
        double sum = 0;
        for (const auto& [name, weight] : value->items()) {
            if (!isWeatherName(name) || !weight.is_number() || weight.get<float>() < 0.0f) {
                problems.push_back("server.weather." + name + ": expected \"none\", \"rain\" or \"snow\" with a weight of 0 or more");
                continue;
            }
            const float w = weight.get<float>();
            sum += w;
            if (w > 0.0f) declaration.weatherOdds.emplace_back(name, w);
        }
        if (sum <= 0) problems.push_back("server.weather: the odds add up to nothing");
        return;
    }
    if (value->is_string() && isWeatherName(value->get<std::string>())) {
        declaration.weather = value->get<std::string>();
        return;
    }
    problems.push_back("server.weather: expected \"none\", \"rain\" or \"snow\", or an object of odds {\"none\": 85, \"rain\": 10, \"snow\": 5}");
}

void readNumbers(const json& block, KRServerDeclaration& declaration, Problems& problems)
{
    if (const json* v = member(block, "weatherIntensity")) {
        if (v->is_number() && v->get<double>() >= 0.0 && v->get<double>() <= 1.0) declaration.weatherIntensity = v->get<float>();
        else problems.push_back("server.weatherIntensity: expected a number from 0 to 1");
    }
    if (const json* v = member(block, "consolePort")) {
        const bool ok = v->is_number_unsigned() ? v->get<std::uint64_t>() <= 65535
                      : v->is_number_integer() ? v->get<std::int64_t>() >= 0 && v->get<std::int64_t>() <= 65535
                                               : false;
        if (ok) declaration.consolePort = static_cast<std::int32_t>(v->get<std::int64_t>());
        else problems.push_back("server.consolePort: expected a port number, 0 for none");
    }
    if (const json* v = member(block, "mapRotationMinutes")) {
        if (v->is_number() && v->get<double>() >= 0.0) {
            const double minutes = std::min(v->get<double>(), double(std::numeric_limits<std::int32_t>::max()));
            declaration.mapRotationMinutes = static_cast<std::int32_t>(std::trunc(minutes));
        } else {
            problems.push_back("server.mapRotationMinutes: expected a number of minutes, 0 for never");
        }
    }
    if (const json* v = member(block, "timeOfDay")) {
        const std::string text = v->is_string() ? v->get<std::string>() : std::string();
        if (text == "dawn") declaration.timeOfDay = 0;
        else if (text == "day") declaration.timeOfDay = 1;
        else if (text == "night") declaration.timeOfDay = 2;
        else problems.push_back("server.timeOfDay: expected \"dawn\", \"day\" or \"night\"");
    }
    if (const json* v = member(block, "density")) {
        const std::int32_t named = v->is_string() ? KRServerDeclaration::densityForName(v->get<std::string>()) : 0;
        const bool whole = v->is_number_integer();
        const std::int64_t number = v->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), 1u << 30))
                                  : whole ? v->get<std::int64_t>() : 0;
        if (named > 0) declaration.density = named;
        else if (whole && number >= 1 && number <= 8192) declaration.density = static_cast<std::int32_t>(number);
        else problems.push_back("server.density: expected \"low\", \"normal\", \"high\" or \"extreme\", or a number from 1 to 8192");
    }
}

} // namespace

std::int32_t KRServerDeclaration::densityForName(const std::string& name)
{
    if (name == "low") return 1024;
    if (name == "normal") return 2048;
    if (name == "high") return 3072;
    if (name == "extreme") return 6144;
    return 0;
}

KRServerDeclaration KRServerDeclaration::parse(const json& block, std::vector<std::string>& problems)
{
    KRServerDeclaration d;
    if (!block.is_object()) {
        problems.push_back("server: expected an object");
        return d;
    }
    for (auto [key, field] : {std::pair{"map", &d.map}, std::pair{"mission", &d.mission}, std::pair{"name", &d.name},
                              std::pair{"listingName", &d.listingName}, std::pair{"metricsName", &d.metricsName}})
        readString(block, key, *field, problems);
    readMissionSettings(block, d, problems);
    readEvents(block, d, problems);
    if (d.map.empty()) problems.push_back("server.map: required (\"<modId>:<MAPSTEM>\", e.g. \"duv.eduder:AREA1\")");
    if (d.name.empty()) d.name = "Server";
    readOptionalList(block, "huntables", "spawn ids", d.huntables, problems);
    readList(block, "licenses", "licence ids", d.licenses, problems);
    readOptionalList(block, "ambients", "spawn ids or mod ids", d.ambients, problems);
    readList(block, "creatures", "spawn ids", d.creatures, problems);
    readList(block, "maps", "map keys (\"<modId>:<MAPSTEM>\") or mod ids", d.maps, problems);
    readPopulations(block, d, problems);
    readList(block, "weapons", "weapon ids", d.weapons, problems);
    readList(block, "choosable", "weapon ids", d.choosable, problems);
    if (!d.weapons.empty())
        crossCheck(d.choosable, d.weapons, "server.choosable: ", " is not in server.weapons, so nobody is given it to choose", problems);
    readList(block, "equipment", "equipment types", d.equipment, problems);
    readList(block, "equipmentOff", "equipment types", d.equipmentOff, problems);
    crossCheck(d.equipmentOff, d.equipment, "server.equipmentOff: ", " is not in server.equipment, so nobody carries it to switch on", problems);
    readBool(block, "animalCall", d.animalCall, problems);
    readBool(block, "dayCycles", d.dayCycles, problems);
    readBool(block, "bonusHuntables", d.bonusHuntables, problems);
    readWeather(block, d, problems);
    readBool(block, "weatherForce", d.weatherForce, problems);
    readNumbers(block, d, problems);
    return d;
}
