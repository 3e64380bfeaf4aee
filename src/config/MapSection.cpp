// The "map" section: its reader (with the name file and the sidecar read at load) and writer.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "legacy/KRCloudLayer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kMapTypeNames[] = {"V2", "V1", "Mega", "Mega2x", "Small", "Medium"};

std::string withExtension(const std::string& path, const char* extension)
{
    return fs::path(path).replace_extension(extension).string();
}

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The display name from the text file beside the map (".TXT", else ".txt"); empty when none.
std::string nameFromTextFile(const std::string& mapPath)
{
    std::string path = withExtension(mapPath, ".TXT");
    if (!exists(path)) path = withExtension(mapPath, ".txt");
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.size() < 2) return std::string();
    return trimmed(line);
}

const char* timeOfDayName(std::int32_t time)
{
    return time == 1 ? "dusk" : time == 2 ? "night" : "day";
}

const char* cloudModeName(std::int32_t clouds)
{
    return clouds == 0 ? "none" : clouds == 1 ? "texture" : "generated";
}

void readCloudLayers(const json& layers, std::vector<std::string>& out)
{
    out.clear();
    for (const json& entry : layers) {
        if (!entry.is_string()) continue;
        const std::string name = entry.get<std::string>();
        bool recognised = false;
        KRCloudLayer::fromName(name, &recognised);
        if (recognised) out.push_back(name);
        else std::cout << "[Config] Unknown map.cloudLayers entry '" << name << "', skipped" << std::endl;
    }
}

} // namespace

KRMapType krMapTypeFromString(const std::string& name)
{
    for (std::size_t i = 1; i < std::size(kMapTypeNames); ++i)
        if (name == kMapTypeNames[i]) return static_cast<KRMapType>(i);
    return KRMapType::V2;
}

const char* krMapTypeName(std::int32_t type)
{
    return type >= 1 && type <= 5 ? kMapTypeNames[type] : kMapTypeNames[0];
}

void KRGameConfiguration::parseMapConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "map", "map");
    if (!section) return;
    const KRConfigSection& s = *section;
    MapConfig& m = map;
    std::string text;
    if (s.readIfString("type", text)) m.type = static_cast<std::int32_t>(krMapTypeFromString(text));
    if (s.readIfString("map", m.map)) m.mapPath = constructPath(m.map);
    if (s.readIfString("rsc", m.rsc)) m.rscPath = constructPath(m.rsc);
    if (!s.readIfString("name", m.name) && !m.mapPath.empty()) {
        const std::string fromFile = nameFromTextFile(m.mapPath);
        if (!fromFile.empty()) {
            m.name = fromFile;
            std::cout << "[Config] Map name from TXT file: " << m.name << std::endl;
        }
    }
    if (s.readIfString("timeOfDay", text)) {
        m.timeOfDay = text == "dusk" || text == "dawn" ? MapConfig::Dusk : text == "night" ? MapConfig::Night : MapConfig::Day;
        if (!s.has("visibility") && m.timeOfDay != MapConfig::Day) m.visibility = m.timeOfDay == MapConfig::Dusk ? 0.6f : 0.35f;
    }
    s.readIfString("sky", m.sky);
    if (s.readIfString("clouds", text)) {
        m.clouds = text == "none" ? MapConfig::NoClouds : text == "texture" ? MapConfig::TextureClouds : MapConfig::GeneratedClouds;
        if (text != "none" && text != "texture" && text != "generated")
            std::cout << "[Config] Unknown map.clouds '" << text << "', using 'generated'" << std::endl;
    }
    if (const json* layers = s.get("cloudLayers"); layers && layers->is_array()) readCloudLayers(*layers, m.cloudLayers);
    if (const json* seed = s.get("cloudSeed"); seed && seed->is_number_integer() && (seed->is_number_unsigned() || seed->get<std::int64_t>() >= 0))
        m.cloudSeed = static_cast<std::uint32_t>(seed->get<std::uint64_t>());
    s.readIfNumber("visibility", m.visibility);
    s.readIfNumber("maxDensity", m.maxDensity, 0, 8192);
    s.readIfNumber("ambientDensity", m.ambientDensity, 0.0f, 4.0f);
    if (s.readIfBool("trophyMode", m.trophyMode) && m.trophyMode)
        std::cout << "[Config] Trophy mode ENABLED - AI spawning disabled, weapons disabled" << std::endl;
    if (s.readIfBool("editorMode", m.editorMode) && m.editorMode)
        std::cout << "[Config] Editor mode ENABLED - free-fly camera, spawning disabled, weapons disabled" << std::endl;
    if (s.readIfString("overrides", m.overrides)) {
        m.overridesPath = constructPath(m.overrides);
        std::cout << "[Config] Map overrides path: " << krQuoted(m.overridesPath) << std::endl;
    }
    if (s.readIfString("activeSpawnGroup", m.activeSpawnGroup) && !m.activeSpawnGroup.empty())
        std::cout << "[Config] Active spawn group: " << m.activeSpawnGroup << std::endl;
    s.readIfBool("textureSplatting", m.textureSplatting);
    if (const json* layers = s.get("splatLayers")) readSplatLayers(*layers, m);
    parseSplatRules(s.object(), m, "[Config]");
    readMapSidecarAtLoad();
    if (m.textureSplatting) {
        std::cout << "[Config] Texture splatting ENABLED" << std::endl;
        if (m.splatLayers[0] >= 0)
            std::cout << "[Config] Splat layers: [" << m.splatLayers[0] << ", " << m.splatLayers[1] << ", "
                      << m.splatLayers[2] << ", " << m.splatLayers[3] << "]" << std::endl;
    }
}

void KRGameConfiguration::readMapSidecarAtLoad()
{
    if (map.mapPath.empty()) return;
    const std::string path = mapSidecarPath(map.mapPath);
    std::ifstream in(path, std::ios::binary);
    if (!exists(path) || !in) return;
    json sidecar;
    try {
        sidecar = json::parse(in);
    } catch (const json::exception& e) {
        std::cout << "[Config] Failed to parse map sidecar: " << e.what() << std::endl;
        return;
    }
    std::cout << "[Config] Loading map sidecar: " << krQuoted(path) << std::endl;
    const MapConfig before = map;
    try {
        parseMapSidecarSections(sidecar, map, "[Config]");
        readObjectOverrides(sidecar, path);
    } catch (const KRConfigTypeError& e) {
        std::cout << "[Config] Map sidecar " << krQuoted(path) << " ignored: " << e.what() << std::endl;
        map = before;
        return;
    }
    if (sidecar.is_object() && sidecar.contains("weather") && sidecar["weather"].is_object()) {
        sidecarWeatherJson = sidecar["weather"];
        std::cout << "[Config] Map sidecar has weather config" << std::endl;
    }
}

void KRGameConfiguration::readObjectOverrides(const json& sidecar, const std::string& sidecarPath)
{
    if (!sidecar.is_object() || !sidecar.contains("objectOverrides") || !sidecar["objectOverrides"].is_array()) return;
    const fs::path folder = fs::path(sidecarPath).parent_path();
    for (const json& entry : sidecar["objectOverrides"]) {
        KRObjectOverride override;
        std::int32_t index = -1;
        if (!KRObjectOverride::parse(entry, override, index)) continue;
        if (!override.model.empty()) {
            if (fs::path(override.model).has_root_directory() || fs::path(override.model).has_root_name()) {
                std::cout << "[Config] Object " << index << " model \"" << override.model
                          << "\" refused: a sidecar names its models beside it, not by an absolute path" << std::endl;
                override.model.clear();
            } else {
                override.model = (folder / override.model).string();
            }
        }
        override.movementSounds.forEachTrack([&](std::string& track) {
            if (fs::path(track).has_root_directory()) return;
            const std::string beside = (folder / track).string();
            track = exists(beside) ? beside : constructPath(track);
        });
        std::cout << "[Config] Object " << index << " override:" << override.describe() << std::endl;
        map.objectOverrides[index] = std::move(override);
    }
}

void KRGameConfiguration::writeMap(json& document) const
{
    const MapConfig& m = map;
    json section = {{"type", krMapTypeName(m.type)}, {"map", m.map}, {"rsc", m.rsc}, {"sky", m.sky},
                    {"clouds", cloudModeName(m.clouds)}};
    if (m.type != static_cast<std::int32_t>(KRMapType::V1)) {
        section["timeOfDay"] = timeOfDayName(m.timeOfDay);
        if (m.visibility != 1.0f) section["visibility"] = m.visibility;
    }
    section["maxDensity"] = m.maxDensity;
    if (m.trophyMode) section["trophyMode"] = true;
    if (m.editorMode) section["editorMode"] = true;
    if (!m.overrides.empty()) section["overrides"] = m.overrides;
    if (!m.activeSpawnGroup.empty()) section["activeSpawnGroup"] = m.activeSpawnGroup;
    if (!mapWeatherJson.is_null()) section["weather"] = mapWeatherJson;
    document["map"] = std::move(section);
}
