#include "hud/core/KRPlayerProfile.h"

#include <cmath>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

struct StartingScores {
    std::mutex mutex;
    std::map<std::string, std::int32_t> byModId;
};

StartingScores& startingScores() {
    static StartingScores table;
    return table;
}

// The text after the last "/" (empty when the text ends with one).
std::string lastComponent(const std::string& text) {
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// A number (or boolean) cut toward zero and held to the 32-bit range; other types raise the
// JSON library's type error.
std::int32_t integerOf(const json& value) {
    const double number = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
    if (std::isnan(number))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::fmax(low, std::fmin(high, number))));
}

float floatOf(const json& value) {
    const double number = value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
    constexpr double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::isnan(number) ? number : std::fmax(-limit, std::fmin(limit, number)));
}

// Reads present keys of a trophy object: a key of another type raises the type error.
void readKey(const json& object, const char* key, std::string& field) {
    if (auto found = object.find(key); found != object.end())
        field = found->get<std::string>();
}
void readKey(const json& object, const char* key, std::int32_t& field) {
    if (auto found = object.find(key); found != object.end())
        field = integerOf(*found);
}
void readKey(const json& object, const char* key, float& field) {
    if (auto found = object.find(key); found != object.end())
        field = floatOf(*found);
}
void readKey(const json& object, const char* key, bool& field) {
    if (auto found = object.find(key); found != object.end())
        field = found->get<bool>();
}

KRPlayerTrophy trophyFromJson(const json& value) {
    KRPlayerTrophy trophy;
    if (!value.is_object())
        return trophy;
    readKey(value, "uuid", trophy.uuid);
    readKey(value, "creatureName", trophy.creatureName);
    readKey(value, "score", trophy.score);
    readKey(value, "weight", trophy.weight);
    readKey(value, "height", trophy.height);
    readKey(value, "length", trophy.length);
    readKey(value, "mapName", trophy.mapName);
    readKey(value, "timestamp", trophy.timestamp);
    readKey(value, "weapon", trophy.weapon);
    readKey(value, "killDistance", trophy.killDistance);
    readKey(value, "wasMortalKill", trophy.wasMortalKill);
    readKey(value, "spawnId", trophy.spawnId);
    readKey(value, "modelRef", trophy.modelRef);
    readKey(value, "modelPath", trophy.modelPath);
    readKey(value, "poseAnimation", trophy.poseAnimation);
    readKey(value, "scale", trophy.scale);
    readKey(value, "animationFrame", trophy.animationFrame);
    readKey(value, "slotIndex", trophy.slotIndex);
    readKey(value, "note", trophy.note);
    if (auto room = value.find("room"); room != value.end() && room->is_string())
        trophy.room = room->get<std::string>();
    readKey(value, "heightOffset", trophy.heightOffset);
    return trophy;
}

json trophyToJson(const KRPlayerTrophy& t) {
    json out = json::object();
    auto text = [&](const char* key, const std::string& value) {
        if (!value.empty())
            out[key] = value;
    };
    text("uuid", t.uuid);
    out["creatureName"] = t.creatureName;
    out["score"] = t.score;
    out["weight"] = t.weight;
    out["height"] = t.height;
    out["length"] = t.length;
    out["mapName"] = t.mapName;
    out["timestamp"] = t.timestamp;
    text("weapon", t.weapon);
    if (t.killDistance != 0.0f)
        out["killDistance"] = t.killDistance;
    if (t.wasMortalKill)
        out["wasMortalKill"] = true;
    text("spawnId", t.spawnId);
    text("modelRef", t.modelRef);
    text("note", t.note);
    out["room"] = t.room;
    text("modelPath", t.modelPath);
    text("poseAnimation", t.poseAnimation);
    if (t.scale != 1.0f)
        out["scale"] = t.scale;
    if (t.animationFrame != 0)
        out["animationFrame"] = t.animationFrame;
    if (t.slotIndex >= 0)
        out["slotIndex"] = t.slotIndex;
    if (t.heightOffset != 0.0f)
        out["heightOffset"] = t.heightOffset;
    return out;
}

KRPlayerProfile::ModSelection selectionFromJson(const json& value, bool& accepted) {
    KRPlayerProfile::ModSelection selection;
    accepted = false;
    if (value.is_string()) {
        selection.id = value.get<std::string>();
        accepted = true;
    } else if (value.is_object() && value.contains("id")) {
        selection.id = value["id"].get<std::string>();
        readKey(value, "areas", selection.areas);
        readKey(value, "spawns", selection.spawns);
        readKey(value, "huntables", selection.huntables);
        readKey(value, "weapons", selection.weapons);
        readKey(value, "menu", selection.menu);
        accepted = true;
    }
    return selection;
}

} // namespace

bool KRPlayerProfile::isModIsolatedMode(const std::string& mode) {
    return !mode.empty() && mode != "all" && mode != "selected";
}

std::string KRPlayerProfile::trophyRoomKey(const std::string& mode) {
    if (!isModIsolatedMode(mode))
        return "all";
    if (mode == "v1" || mode == "v2")
        return mode;
    return lastComponent(mode);
}

void KRPlayerProfile::updateActiveScoreMod() {
    activeScoreMod = isModIsolatedMode(modLoadMode) ? modLoadMode : std::string();
}

void KRPlayerProfile::setActiveScoreMod(const std::string& modId) {
    activeScoreMod = isModIsolatedMode(modId) ? modId : std::string();
}

void KRPlayerProfile::setModStartingScore(const std::string& modId, std::int32_t startingScore) {
    if (modId.empty())
        return;
    StartingScores& table = startingScores();
    std::lock_guard lock(table.mutex);
    table.byModId[modId] = startingScore;
}

std::int32_t KRPlayerProfile::modStartingScore(const std::string& modId) {
    StartingScores& table = startingScores();
    std::lock_guard lock(table.mutex);
    if (auto found = table.byModId.find(modId); found != table.byModId.end())
        return found->second;
    if (modId.empty())
        return 100;
    auto byName = table.byModId.find(lastComponent(modId));
    return byName != table.byModId.end() ? byName->second : 100;
}

std::int32_t KRPlayerProfile::getScore() const {
    return scoreFor(activeScoreMod);
}

std::int32_t KRPlayerProfile::scoreFor(const std::string& modId) const {
    if (!isModIsolatedMode(modId))
        return score;
    auto found = modScores.find(modId);
    return found != modScores.end() ? found->second : modStartingScore(modId);
}

void KRPlayerProfile::setScore(std::int32_t value) {
    if (activeScoreMod.empty())
        score = value;
    else
        modScores[activeScoreMod] = value;
}

void KRPlayerProfile::loadFromJson(const json& value) {
    if (value.is_object()) {
        if (auto it = value.find("name"); it != value.end() && it->is_string())
            name = it->get<std::string>();
        if (auto it = value.find("score"); it != value.end() && it->is_number())
            score = integerOf(*it);
        if (auto it = value.find("modScores"); it != value.end() && it->is_object()) {
            modScores.clear();
            for (const auto& [mod, entry] : it->items()) {
                if (entry.is_number())
                    modScores[mod] = integerOf(entry);
            }
        }
        if (auto it = value.find("modLoadMode"); it != value.end() && it->is_string()) {
            modLoadMode = it->get<std::string>();
            hasModLoadMode = true;
        }
        if (auto it = value.find("unlockedContent"); it != value.end() && it->is_array()) {
            unlockedContent.clear();
            for (const json& element : *it) {
                if (element.is_string())
                    unlockedContent.insert(element.get<std::string>());
            }
        }
        auto tips = value.find("showTips");
        showTips = tips == value.end() || !tips->is_boolean() || tips->get<bool>();
        onlineName.clear();
        avatarMod.clear();
        avatar.clear();
        if (auto online = value.find("online"); online != value.end() && online->is_object()) {
            if (auto it = online->find("name"); it != online->end() && it->is_string()) {
                onlineName = sanitizeOnlineName(it->get<std::string>());
                if (onlineName == name)
                    onlineName.clear();
            }
            if (auto it = online->find("avatarMod"); it != online->end() && it->is_string())
                avatarMod = it->get<std::string>();
            if (auto it = online->find("avatar"); it != online->end() && it->is_string())
                avatar = it->get<std::string>();
        }
        if (auto it = value.find("selectedMods"); it != value.end() && it->is_array()) {
            selectedMods.clear();
            for (const json& element : *it) {
                bool accepted = false;
                ModSelection selection = selectionFromJson(element, accepted);
                if (accepted)
                    selectedMods.push_back(std::move(selection));
            }
        }
        if (auto it = value.find("trophies"); it != value.end() && it->is_array()) {
            trophies.clear();
            for (const json& element : *it)
                trophies.push_back(trophyFromJson(element));
        }
    }
    updateActiveScoreMod();
}

json KRPlayerProfile::toJson() const {
    json out = json::object();
    out["name"] = name;
    out["score"] = score;
    if (!modScores.empty())
        out["modScores"] = modScores;
    if (hasModLoadMode)
        out["modLoadMode"] = modLoadMode;
    if (!unlockedContent.empty())
        out["unlockedContent"] = unlockedContent;
    out["showTips"] = showTips;
    if (!onlineName.empty() || !avatarMod.empty()) {
        json online = json::object();
        if (!onlineName.empty())
            online["name"] = onlineName;
        if (!avatarMod.empty())
            online["avatarMod"] = avatarMod;
        if (!avatarMod.empty() && !avatar.empty())
            online["avatar"] = avatar;
        out["online"] = std::move(online);
    }
    if (!selectedMods.empty()) {
        json list = json::array();
        for (const ModSelection& s : selectedMods) {
            json entry = {{"id", s.id}, {"areas", s.areas}, {"spawns", s.spawns}, {"huntables", s.huntables},
                          {"weapons", s.weapons}};
            if (s.menu)
                entry["menu"] = true;
            list.push_back(std::move(entry));
        }
        out["selectedMods"] = std::move(list);
    }
    json list = json::array();
    for (const KRPlayerTrophy& trophy : trophies)
        list.push_back(trophyToJson(trophy));
    out["trophies"] = std::move(list);
    return out;
}

std::string KRPlayerProfile::sanitizeOnlineName(const std::string& text) {
    std::string out;
    bool separatorDue = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            separatorDue = !out.empty();
            continue;
        }
        if (separatorDue)
            out.push_back(' ');
        out.push_back(c);
        separatorDue = false;
    }
    if (out.size() < 32)
        return out;
    std::size_t cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(cut);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void KRPlayerProfile::setOnlineName(const std::string& text) {
    onlineName = sanitizeOnlineName(text);
    if (onlineName == name)
        onlineName.clear();
}

void KRPlayerProfile::addTrophy(const KRPlayerTrophy& trophy) {
    trophies.push_back(trophy);
}
