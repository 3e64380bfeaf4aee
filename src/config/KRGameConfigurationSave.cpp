// The configuration document (toJson) and how it reaches the disk: save through a temporary
// file and a rename with a backup, restore, key patches, and the write-back path.
#include "config/KRGameConfiguration.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "config/KRInputSection.h"
#include "platform/KRPathUtilities.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Writes all of the text to an open file and flushes it to the disk; false with a reason.
bool writeAll(int fd, const std::string& text, std::string& reason)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = std::strerror(errno);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

// Replaces path with text through path.tmp and a rename; the old file stays whole on any failure.
bool replaceFile(const std::string& path, const std::string& text, const std::string& what)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::cout << "[Config] Unable to open temp file for writing: " << temporary << std::endl;
        return false;
    }
    std::string reason;
    const bool written = writeAll(fd, text, reason);
    const bool closed = ::close(fd) == 0;
    std::error_code error;
    if (!written || !closed) {
        std::cout << "[Config] Write error for " << what << ": " << path << " (" << reason << ")" << std::endl;
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, path, error);
    if (error) {
        std::cout << "[Config] Failed to rename temp file: " << error.message() << std::endl;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// The document of the file being replaced, when it holds a JSON object.
json existingDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return json::object();
    json document = json::parse(in, nullptr, false);
    return document.is_object() ? document : json::object();
}

json vec3(const glm::vec3& v)
{
    return json::array({v.x, v.y, v.z});
}

} // namespace

const std::vector<std::string>& KRGameConfiguration::writtenSections()
{
    static const std::vector<std::string> sections = {
        "basePath", "map", "video", "ui", "camera", "sun", "multiplayer", "debug", "system", "engagement",
        "audio", "voice", "discord", "playerProfile", "trophies", "weapons", "equipment", "spawns",
        "spawnGroups", "licenses", "objects", "wind", "log", "input", "mods", "difficulty", "hunterMovement"};
    return sections;
}

json KRGameConfiguration::toJson() const
{
    json document;
    document["basePath"] = basePath;
    writeMap(document);
    writeVideo(document);
    writeUI(document);
    writeCamera(document);
    writeSun(document);
    writeMultiplayer(document);
    writeAvatar(document);
    writeDebug(document);
    writeSystemAndServices(document);
    writeProfileAndTrophies(document);
    writeWeapons(document);
    writeEquipment(document);
    writeContentLists(document);
    writeWind(document);
    writeLog(document);
    writeInput(document);
    writeModSettingValues(document);
    writeDifficulty(document);
    writeHunterMovement(document);
    return document;
}

void KRGameConfiguration::writeInput(json& document) const
{
    document["input"] = KRInputSection::write(input);
}

void KRGameConfiguration::writeCamera(json& document) const
{
    const char* aspect = camera.aspectRatio == CameraConfig::Wide        ? "Wide"
                       : camera.aspectRatio == CameraConfig::Ultrawide   ? "Ultrawide"
                                                                         : "Standard";
    document["camera"] = {{"fov", camera.fov}, {"aspectRatio", aspect}, {"viewDistance", camera.viewDistance},
                          {"nearPlane", camera.nearPlane}};
}

void KRGameConfiguration::writeSun(json& document) const
{
    document["sun"] = {{"color", vec3(sun.color)},       {"direction", vec3(sun.direction)},
                       {"intensity", sun.intensity},     {"dayStrength", sun.dayStrength},
                       {"ambientScale", sun.ambientScale}, {"glareIntensity", sun.glareIntensity},
                       {"glareSize", sun.glareSize},     {"dayLengthMinutes", sun.dayLengthMinutes},
                       {"glareEnabled", sun.glareEnabled}, {"discEnabled", sun.discEnabled},
                       {"discSize", sun.discSize},       {"discGlare", sun.discGlare}};
}

void KRGameConfiguration::writeUI(json& document) const
{
    json section = json::object();
    if (!ui.compass.empty()) section["compass"] = relativeToBase(ui.compass);
    const std::pair<const char*, bool> first[] = {
        {"showSenseAvatars", ui.showSenseAvatars}, {"wakeUp", ui.wakeUp}, {"highlightMortalZones", ui.highlightMortalZones}};
    for (const auto& [key, on] : first)
        if (!on) section[key] = false;
    if (ui.damageTracker) section["damageTracker"] = *ui.damageTracker;
    const std::pair<const char*, bool> second[] = {{"radarMapPreview", ui.radarMapPreview},
                                                   {"tranqMinimalBlood", ui.tranqMinimalBlood},
                                                   {"fallDamage", ui.fallDamage},
                                                   {"showControlHints", ui.showControlHints}};
    for (const auto& [key, on] : second)
        if (!on) section[key] = false;
    if (ui.metricUnits) section["units"] = "metric";
    if (!section.empty()) document["ui"] = std::move(section);
}

void KRGameConfiguration::writeDebug(json& document) const
{
    document["debug"] = {{"debugKeysEnabled", debugKeysEnabled}, {"imguiDebug", imguiDebug},
                         {"shadowDebug", shadowDebug},           {"renderDebug", renderDebug},
                         {"audioDebug", audioDebug},             {"aiSpawnerDebug", aiSpawnerDebug},
                         {"audioSourceDebug", audioSourceDebug}, {"physicsDebug", physicsDebug},
                         {"hitZoneDebug", hitZoneDebug},         {"raycastDebug", raycastDebug},
                         {"worldAreaFog", worldAreaFog},         {"splatEdgeDebug", splatEdgeDebug},
                         {"staticObjectTileDebug", staticObjectTileDebug}, {"footContactDebug", footContactDebug}};
}

void KRGameConfiguration::writeSystemAndServices(json& document) const
{
    document["system"] = {{"creatorsMode", creatorsMode}, {"dayCycles", dayCycles}};
    const EngagementConfig& e = engagement;
    document["engagement"] = {
        {"enabled", e.enabled},           {"mergeTiles", e.mergeTiles},         {"splitTiles", e.splitTiles},
        {"perCluster", e.perCluster},     {"perExtraPlayer", e.perExtraPlayer}, {"holdMinTiles", e.holdMinTiles},
        {"holdMaxTiles", e.holdMaxTiles}, {"engageTiles", e.engageTiles},       {"stallSeconds", e.stallSeconds},
        {"packJoinShare", e.packJoinShare}, {"damageGain", e.damageGain},       {"knockdownGain", e.knockdownGain},
        {"deathGain", e.deathGain},       {"killGain", e.killGain},             {"closeGainPerSecond", e.closeGainPerSecond},
        {"closeTiles", e.closeTiles},     {"quietSeconds", e.quietSeconds},     {"decayPerSecond", e.decayPerSecond},
        {"peakAt", e.peakAt},             {"peakSeconds", e.peakSeconds},       {"relaxSeconds", e.relaxSeconds},
        {"relaxUntil", e.relaxUntil},     {"relaxBudget", e.relaxBudget},       {"mercyHealth", e.mercyHealth},
        {"mercySeconds", e.mercySeconds}, {"logSeconds", e.logSeconds}};
    document["audio"] = {{"master", audio.master},       {"ambient", audio.ambient},
                         {"creatures", audio.creatures}, {"weapons", audio.weapons},
                         {"player", audio.player},       {"effects", audio.effects},
                         {"interface", audio.interface}, {"spatialMode", audio.headphones ? "headphones" : "speakers"},
                         {"occlusion", audio.occlusion}, {"surroundingReverb", audio.surroundingReverb}};
    document["voice"] = {{"enabled", voice.enabled},
                         {"mode", voice.pushToTalk ? "pushToTalk" : "voiceActivation"},
                         {"vadThreshold", voice.vadThreshold},
                         {"inputDevice", voice.inputDevice},
                         {"volume", voice.volume}};
    document["discord"] = {{"richPresence", richPresence}};
}

void KRGameConfiguration::writeWeapons(json& document) const
{
    if (!weaponsJson.is_null() && !weaponsJson.empty()) document["weapons"] = weaponsJson;
}

// The map wind, and the model sway settings of the block it was read from: a save must not switch
// sway on for a file whose block left it off, nor drop its tuning.
void KRGameConfiguration::writeWind(json& document) const
{
    if (!(weather.windStrength > 0.0f))
        return;
    json wind = {{"enabled", true}, {"strength", weather.windStrength}, {"directionAngle", weather.windDirection}};
    if (modelWind.windBlockPresent) {
        const KRWindSettings& sway = modelWind.wind;
        wind["enabled"] = sway.enabled;
        wind["speed"] = sway.speed;
        wind["gustSpeedScale"] = sway.gustSpeedScale;
        wind["gustAmpScale"] = sway.gustAmpScale;
        wind["tremorScale"] = sway.tremorScale;
        wind["swayFraction"] = sway.swayFraction;
        wind["minInstances"] = sway.minInstances;
    }
    document["wind"] = std::move(wind);
}

void KRGameConfiguration::writeHunterMovement(json& document) const
{
    if (modHunterMovement.is_object()) document["hunterMovement"] = modHunterMovement;
}

bool KRGameConfiguration::save(const std::string& path) const
{
    const fs::path parent = fs::path(path).parent_path();
    std::error_code error;
    if (!parent.empty() && !fs::exists(parent, error)) {
        fs::create_directories(parent, error);
        if (error) {
            std::cout << "[Config] Failed to create directory: " << error.message() << std::endl;
            return false;
        }
    }
    json document = existingDocument(path);
    if (fs::exists(path, error) && !backupConfig(path))
        std::cout << "[Config] Warning: Failed to create backup, proceeding anyway..." << std::endl;
    std::string text;
    try {
        for (const std::string& section : writtenSections()) document.erase(section);
        document.update(toJson());
        text = document.dump(2, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        std::cout << "[Config] Failed to serialize config: " << e.what() << std::endl;
        return false;
    }
    if (!replaceFile(path, text, "config")) return false;
    std::cout << "[Config] Configuration saved to: " << path << std::endl;
    return true;
}

std::string KRGameConfiguration::getBackupPath(const std::string& path)
{
    return path + ".backup";
}

bool KRGameConfiguration::backupConfig(const std::string& path)
{
    const std::string backup = getBackupPath(path);
    std::error_code error;
    fs::copy_file(path, backup, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::cout << "[Config] Failed to create backup: " << error.message() << std::endl;
        return false;
    }
    std::cout << "[Config] Backup created: " << backup << std::endl;
    return true;
}

bool KRGameConfiguration::restoreFromBackup(const std::string& path)
{
    const std::string backup = getBackupPath(path);
    std::error_code error;
    if (!fs::exists(backup, error)) {
        std::cout << "[Config] No backup file found at: " << backup << std::endl;
        return false;
    }
    std::ifstream in(backup, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cout << "[Config] Failed to restore from backup: unreadable " << backup << std::endl;
        return false;
    }
    if (!replaceFile(path, text, "config")) {
        std::cout << "[Config] Failed to restore from backup: " << backup << std::endl;
        return false;
    }
    std::cout << "[Config] Restored from backup: " << backup << std::endl;
    return true;
}

std::string KRGameConfiguration::writeBackPath() const
{
    if (!configPath.empty() && configPath != "config.json") return configPath;
    if (!profileConfigPath.empty()) return profileConfigPath;
    return getConfigSavePath();
}

std::string KRGameConfiguration::getConfigSavePath()
{
    return (KRPathUtilities::getUserDataDirectory() / "config.json").string();
}

bool KRGameConfiguration::patchConfigFile(const std::string& path, const std::string& what,
                                          const std::function<void(json&)>& edit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    json document;
    try {
        document = json::parse(in);
    } catch (const json::exception& e) {
        std::cout << "[Config] Could not read " << path << " to save " << what << ": " << e.what() << std::endl;
        return false;
    }
    in.close();
    if (!document.is_object()) return false;
    edit(document);
    std::string text;
    try {
        text = document.dump(4, ' ', false, json::error_handler_t::strict) + "\n";
    } catch (const json::exception& e) {
        std::cout << "[Config] Could not write " << path << " to save " << what << ": " << e.what() << std::endl;
        return false;
    }
    if (!replaceFile(path, text, what)) {
        std::cout << "[Config] Could not write " << path << " to save " << what << std::endl;
        return false;
    }
    return true;
}

bool KRGameConfiguration::saveMapRotationMinutes(const std::string& path, std::int32_t minutes)
{
    return patchConfigFile(path, "map rotation", [minutes](json& document) {
        json& multiplayer = document["multiplayer"];
        if (!multiplayer.is_object()) multiplayer = json::object();
        multiplayer["mapRotationMinutes"] = std::max(minutes, 0);
    });
}
