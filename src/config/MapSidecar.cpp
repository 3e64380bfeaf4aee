// The map sidecar file: its path, its application at the start of a hunt or a join, and the
// sections read from it (terrain switches, splat rules, routes, tower, cave, segments, cinematic).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool isInteger(const json& value)
{
    return value.is_number_integer();
}

std::int32_t integerOf(const json& value)
{
    return value.is_number_unsigned() ? KRConfigSection::toInt32(static_cast<double>(value.get<std::uint64_t>()))
                                      : KRConfigSection::toInt32(static_cast<double>(value.get<std::int64_t>()));
}

// The first two numbers of an array of at least two numbers.
bool readPoint(const json* value, float& x, float& y)
{
    if (!value || !value->is_array() || value->size() < 2 || !(*value)[0].is_number() || !(*value)[1].is_number())
        return false;
    x = (*value)[0].get<float>();
    y = (*value)[1].get<float>();
    return true;
}

std::int32_t sideOf(const std::string& name)
{
    return name == "west" ? 0 : name == "east" ? 1 : name == "north" ? 2 : name == "south" ? 3 : -1;
}

// A waypoint: [x, y, ...] numbers or {"x": n, "y": n}; cut toward zero.
bool readWaypoint(const json& value, std::pair<std::int32_t, std::int32_t>& tile)
{
    float x = 0, y = 0;
    if (readPoint(&value, x, y)) {
        tile = {KRConfigSection::toInt32(x), KRConfigSection::toInt32(y)};
        return true;
    }
    if (value.is_object() && value.contains("x") && value.contains("y") && value["x"].is_number() && value["y"].is_number()) {
        tile = {KRConfigSection::toInt32(value["x"].get<double>()), KRConfigSection::toInt32(value["y"].get<double>())};
        return true;
    }
    return false;
}

void readRoute(const std::string& name, const json& value, KRGameConfiguration::MapConfig& map, const std::string& prefix)
{
    const json* waypoints = nullptr;
    bool closed = true;
    if (value.is_array()) {
        waypoints = &value;
    } else if (value.is_object() && value.contains("waypoints") && value["waypoints"].is_array()) {
        waypoints = &value["waypoints"];
        if (value.contains("closed") && value["closed"].is_boolean()) closed = value["closed"].get<bool>();
    } else {
        std::cout << prefix << " Route \"" << name
                  << "\" ignored: expected an array of tiles, or an object with `waypoints`" << std::endl;
        return;
    }
    KRGameConfiguration::MapConfig::Route route;
    route.closed = closed;
    bool skipped = false;
    for (const json& entry : *waypoints) {
        std::pair<std::int32_t, std::int32_t> tile;
        if (readWaypoint(entry, tile)) route.waypoints.push_back(tile);
        else skipped = true;
    }
    if (skipped) std::cout << prefix << " Route \"" << name << "\": skipped a waypoint that was not [x, y]" << std::endl;
    if (route.waypoints.size() < 2) {
        std::cout << prefix << " Route \"" << name << "\" ignored: needs at least 2 waypoints, got "
                  << route.waypoints.size() << std::endl;
        return;
    }
    std::cout << prefix << " Route \"" << name << "\": " << route.waypoints.size() << " waypoints, "
              << (route.closed ? "closed circuit" : "open path") << std::endl;
    map.routes[name] = std::move(route);
}

void readTowerPlan(const KRConfigSection& s, KRGameConfiguration::MapConfig::Tower& tower, const std::string& prefix)
{
    auto& plan = tower.plan;
    plan.present = true;
    s.read("cells", plan.cells, 1, 16);
    s.read("cellSize", plan.cellSize, 16.0f, 256.0f);
    s.read("raise", plan.raise, 0.0f, 16.0f);
    s.read("doorWidth", plan.doorWidth, 6.0f, 32.0f);
    s.read("height", plan.height, 24.0f, 80.0f);
    // A given door height is held to 10 .. height - 4; the default follows the door width.
    plan.doorHeight = plan.doorWidth * 80.0f / 36.0f;
    if (s.has("doorHeight")) {
        const float given = s.value("doorHeight", plan.doorHeight);
        plan.doorHeight = given < 10.0f ? 10.0f : std::min(given, plan.height - 4.0f);
    }
    s.read("wall", plan.wall);
    s.read("floor", plan.floor);
    s.read("ceiling", plan.ceiling);
    s.read("leaf", plan.leaf);
    plan.doors.clear();
    if (const json* doors = s.get("doors"); doors && doors->is_array()) {
        for (std::size_t i = 0; i < doors->size(); ++i) {
            if (!(*doors)[i].is_object()) continue;
            const KRConfigSection door((*doors)[i], s.pathOf("doors") + "[" + std::to_string(i) + "]");
            const std::int32_t side = sideOf(door.value("side", std::string()));
            if (side < 0) {
                std::cout << prefix << " Tower plan: a door without a side (west, east, north, south) is skipped" << std::endl;
                continue;
            }
            plan.doors.push_back({side, krClamp(door.value("along", 0.5f), 0.0f, 1.0f)});
        }
    }
    float x = 0, y = 0;
    if (readPoint(s.get("start"), x, y)) plan.start = std::make_pair(x, y);
    plan.facing = std::max(0, sideOf(s.value("facing", std::string("west"))));
    if (const std::optional<KRConfigSection> lamp = s.child("lamp")) {
        const std::string corner = lamp->value("corner", std::string("ne"));
        if (corner == "nw") plan.lampCorner = 0;
        else if (corner == "ne") plan.lampCorner = 1;
        else if (corner == "sw") plan.lampCorner = 2;
        else if (corner == "se") plan.lampCorner = 3;
        lamp->read("gain", plan.lampGain, 0.0f, 4.0f);
        lamp->read("range", plan.lampRange, 8.0f, 400.0f);
    }
    tower.topFloor = 1;
    tower.startFloor = 1;
    tower.introFloor = 0;
    tower.rooms = plan.cells;
    tower.roomSize = plan.cellSize;
    std::cout << prefix << " Tower plan: " << plan.cells << "x" << plan.cells << " cells of " << plan.cellSize << " units, "
              << plan.doors.size() << " door(s), " << plan.wall << "/" << plan.floor << "/" << plan.ceiling << std::endl;
}

} // namespace

std::string KRGameConfiguration::mapSidecarPath(const std::string& mapPath)
{
    const std::string lower = fs::path(mapPath).replace_extension(".json").string();
    std::error_code error;
    return fs::exists(lower, error) ? lower : fs::path(mapPath).replace_extension(".JSON").string();
}

bool KRGameConfiguration::applyMapSidecar(const std::string& mapPath, MapConfig& target, WeatherConfig* weatherRecord,
                                          const std::string& prefix, const json& modMapWeather,
                                          std::vector<WeatherParticleLayer>* layers) const
{
    const std::string path = mapSidecarPath(mapPath);
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    json sidecarWeather;
    bool found = false;
    if (fs::exists(path, error) && in) {
        json sidecar;
        try {
            sidecar = json::parse(in);
            std::cout << prefix << " Loading map sidecar: " << krQuoted(path) << std::endl;
            MapConfig next = target;
            parseMapSidecarSections(sidecar, next, prefix);
            target = std::move(next);
            if (sidecar.is_object() && sidecar.contains("weather") && sidecar["weather"].is_object())
                sidecarWeather = sidecar["weather"];
            found = true;
        } catch (const json::exception& e) {
            std::cout << prefix << " Failed to parse map sidecar: " << e.what() << std::endl;
        } catch (const KRConfigTypeError& e) {
            std::cout << prefix << " Map sidecar " << krQuoted(path) << " ignored: " << e.what() << std::endl;
        }
    }
    const bool fromSidecar = sidecarWeather.is_object();
    const json& source = fromSidecar ? sidecarWeather : modMapWeather;
    const bool hasSource = source.is_object();
    target.weatherOverride = hasSource;
    if (!weatherRecord && layers) {
        *layers = hasSource ? parseParticleLayers(source) : std::vector<WeatherParticleLayer>{};
        if (!layers->empty()) std::cout << prefix << " Weather discs: " << layers->size() << " layer(s)" << std::endl;
    }
    if (weatherRecord && hasSource) {
        std::cout << prefix << " Applying weather from " << (fromSidecar ? "map sidecar" : "the mod's map entry") << std::endl;
        WeatherConfig next = *weatherRecord;
        try {
            applyWeatherOverride(KRConfigSection(source, fromSidecar ? "sidecar.weather" : "map entry.weather"), next);
            if (source.contains("particles"))
                std::cout << prefix << " Weather discs: " << next.particles.size() << " layer(s)" << std::endl;
            *weatherRecord = std::move(next);
        } catch (const KRConfigTypeError& e) {
            std::cout << prefix << " Weather block ignored: " << e.what() << std::endl;
        }
    }
    return found;
}

void KRGameConfiguration::parseMapSidecarSections(const json& sidecar, MapConfig& target, const std::string& prefix) const
{
    parseMapSidecarTerrain(sidecar, target, prefix);
    if (sidecar.is_object()) parseSplatRules(sidecar, target, prefix);
    parseMapRoutes(sidecar, target, prefix);
    parseMapTower(sidecar, target, prefix);
    parseMapCave(sidecar, target, prefix);
    std::vector<std::string> problems;
    target.segments = sidecar.is_object() && sidecar.contains("segments")
                          ? KRMapSegment::fromJson(sidecar["segments"], &problems)
                          : std::vector<KRMapSegment::Segment>{};
    for (const std::string& problem : problems) std::cout << prefix << " " << problem << std::endl;
    if (!target.segments.empty()) std::cout << prefix << " Map segments: " << target.segments.size() << std::endl;
    const bool hasCinematic = sidecar.is_object() && sidecar.contains("cinematic") && sidecar["cinematic"].is_object();
    target.cinematic = hasCinematic ? sidecar["cinematic"] : json();
    if (hasCinematic && !target.cinematic.empty()) {
        const KRConfigSection cinematic(target.cinematic, "cinematic");
        std::cout << prefix << " Map intro: " << cinematic.value("duration", 0.0) << " s" << std::endl;
    }
}

void KRGameConfiguration::readSplatLayers(const json& layers, MapConfig& target)
{
    if (!layers.is_array()) return;
    for (std::size_t i = 0; i < layers.size() && i < target.splatLayers.size(); ++i)
        if (isInteger(layers[i])) target.splatLayers[i] = integerOf(layers[i]);
}

void KRGameConfiguration::parseMapSidecarTerrain(const json& sidecar, MapConfig& target, const std::string& prefix)
{
    if (!sidecar.is_object()) return;
    const KRConfigSection s(sidecar, "sidecar");
    if (s.readIfBool("textureSplatting", target.textureSplatting) && target.textureSplatting)
        std::cout << prefix << " Texture splatting ENABLED (from map sidecar)" << std::endl;
    if (s.readIfBool("wideObjectIndex", target.wideObjectIndex) && target.wideObjectIndex)
        std::cout << prefix << " Wide object index ENABLED (from map sidecar)" << std::endl;
    if (const json* layers = s.get("splatLayers")) readSplatLayers(*layers, target);
}

void KRGameConfiguration::parseSplatRules(const json& value, MapConfig& target, const std::string& prefix)
{
    if (!value.is_object()) return;
    const KRConfigSection s(value, "splat");
    if (s.readIfNumber("splatBlendWidth", target.splatBlendWidth, 0.0f, 1.0f))
        std::cout << prefix << " Splat blend width: " << target.splatBlendWidth << " tile" << std::endl;
    if (s.readIfNumber("splatSharpAngle", target.splatSharpAngle, 0.0f, 180.0f))
        std::cout << prefix << " Splat sharp-joint angle: " << target.splatSharpAngle << " deg"
                  << (target.splatSharpAngle <= 0.0f ? " (disabled)" : "") << std::endl;
    const json* exempt = s.get("splatExemptTextures");
    if (!exempt || !exempt->is_array()) return;
    target.splatRules.clear();
    for (const json& entry : *exempt) {
        if (isInteger(entry)) {
            target.splatRules[integerOf(entry)] = {};
        } else if (entry.is_object() && entry.contains("texture") && isInteger(entry["texture"])) {
            std::vector<std::int32_t> with;
            if (entry.contains("with") && entry["with"].is_array())
                for (const json& other : entry["with"])
                    if (isInteger(other)) with.push_back(integerOf(other));
            target.splatRules[integerOf(entry["texture"])] = std::move(with);
        } else {
            std::cout << prefix << " Ignoring malformed splatExemptTextures entry: " << entry.dump() << std::endl;
        }
    }
    std::cout << prefix << " Splat-exempt textures: " << target.splatRules.size() << std::endl;
}

void KRGameConfiguration::parseMapRoutes(const json& value, MapConfig& target, const std::string& prefix)
{
    if (!value.is_object() || !value.contains("routes") || !value["routes"].is_object()) return;
    for (const auto& [name, route] : value["routes"].items()) readRoute(name, route, target, prefix);
}

void KRGameConfiguration::parseMapTower(const json& value, MapConfig& target, const std::string& prefix)
{
    target.tower = MapConfig::Tower{};
    const std::optional<KRConfigSection> section = KRConfigSection::find(value, "tower", "tower");
    if (!section) return;
    const KRConfigSection& s = *section;
    MapConfig::Tower& tower = target.tower;
    tower.enabled = true;
    s.read("seed", tower.seed);
    s.read("topFloor", tower.topFloor);
    tower.topFloor = std::max(tower.topFloor, 1);
    tower.startFloor = krClamp(s.value("startFloor", tower.topFloor), 1, tower.topFloor);
    tower.introFloor = krClamp(s.value("introFloor", 0), 0, tower.topFloor);
    s.read("rooms", tower.rooms, 6, 256);
    s.read("roomSize", tower.roomSize, 112.0f, 1024.0f);
    readPoint(s.get("origin"), tower.originX, tower.originY);
    if (const std::optional<KRConfigSection> plan = s.child("plan")) readTowerPlan(*plan, tower, prefix);
    std::cout << prefix << " Tower: seed " << tower.seed << ", floors 1-" << tower.topFloor << " starting on "
              << tower.startFloor << ", " << tower.rooms << "x" << tower.rooms << " rooms of " << tower.roomSize
              << " units from tile (" << tower.originX << ", " << tower.originY << ")" << std::endl;
}

void KRGameConfiguration::parseMapCave(const json& value, MapConfig& target, const std::string& prefix)
{
    target.cave = MapConfig::Cave{};
    const std::optional<KRConfigSection> section = KRConfigSection::find(value, "cave", "cave");
    if (!section) return;
    const KRConfigSection& s = *section;
    MapConfig::Cave& cave = target.cave;
    cave.enabled = true;
    s.read("seed", cave.seed);
    s.read("levels", cave.levels, 1, 64);
    cave.startLevel = krClamp(s.value("startLevel", 1), 1, cave.levels);
    s.read("extent", cave.extent, 512.0f, 8192.0f);
    s.read("top", cave.top);
    s.read("band", cave.band, 160.0f, 1000.0f);
    readPoint(s.get("origin"), cave.originX, cave.originY);
    if (const std::optional<KRConfigSection> portal = s.child("portal")) {
        if (readPoint(portal->get("mouth"), cave.mouthX, cave.mouthY)) {
            cave.mouthPresent = true;
            cave.heading = portal->value("heading", 0.0f);
        }
    }
    if (const std::optional<KRConfigSection> textures = s.child("textures")) {
        for (auto [key, field] : {std::pair{"rock", &cave.rockTexture}, std::pair{"floor", &cave.floorTexture},
                                  std::pair{"basalt", &cave.basaltTexture}})
            if (const json* v = textures->get(key); v && isInteger(*v)) *field = integerOf(*v);
    }
    if (const std::optional<KRConfigSection> kinds = s.child("kinds")) {
        const float mine = kinds->value("mine", 0.0f);
        const float limestone = kinds->value("limestone", 0.0f);
        const float lava = kinds->value("lava", 0.0f);
        const float sum = mine + limestone + lava;
        if (sum > 0.0f) {
            cave.mineShare = mine / sum;
            cave.limestoneShare = limestone / sum;
            cave.lavaShare = lava / sum;
        }
    }
    cave.interiorLight = s.value("interiorLight", -1.0f);
    std::cout << prefix << " Cave: seed " << cave.seed << ", levels 1-" << cave.levels << " starting on " << cave.startLevel
              << ", " << cave.extent << " units a side from tile (" << cave.originX << ", " << cave.originY
              << "), level 1 at " << cave.top << std::endl;
}
