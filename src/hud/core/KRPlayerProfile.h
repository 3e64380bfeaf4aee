// One player's persistent record: name, global score and a score per mod, the content mode
// played, unlocked content, the mods chosen for the "selected" mode, the online identity and the
// trophies won; its JSON form is the one of the profile files and of "playerProfile" in
// config.json. Also the process-wide table of the scores that mods make a new player start with.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// A trophy in the form a profile keeps it.
struct KRPlayerTrophy {
    std::string uuid;
    std::string creatureName;
    std::int32_t score = 0;
    float weight = 0.0f;
    float height = 0.0f;
    float length = 0.0f;
    std::string mapName;
    std::string timestamp;          // UTC, "%Y-%m-%dT%H:%M:%SZ"
    std::string weapon;
    float killDistance = 0.0f;
    bool wasMortalKill = false;
    std::string spawnId;
    std::string modelRef;
    std::string modelPath;
    std::string poseAnimation;
    float scale = 1.0f;
    std::int32_t animationFrame = 0;
    std::int32_t slotIndex = -1;    // -1: no slot assigned
    std::string note;
    std::string room = "all";       // the trophy room the trophy belongs to
    float heightOffset = 0.0f;
    bool persisted = false;         // run-time flag of the hunt; never stored

    // The trophy's model file under the game data folder dataRoot: its resource id, its stored path
    // as given, made portable, or from its "game/", "MENU/" or "mods/" part, else the model that
    // spawnModelLookup gives for its spawn id; the first that exists. Otherwise the stored path as
    // it is (empty when none is stored). Never throws.
    std::string resolveModelPath(const std::filesystem::path& dataRoot,
                                 const std::function<std::string(const std::string&)>& spawnModelLookup) const;

    bool operator==(const KRPlayerTrophy&) const = default;
};

class KRPlayerProfile {
public:
    // One mod chosen for the "selected" mode and the parts of it that are taken.
    struct ModSelection {
        std::string id;
        bool areas = true;
        bool spawns = true;
        bool huntables = true;
        bool weapons = true;
        bool menu = false;

        bool operator==(const ModSelection&) const = default;
    };

    std::string name = "Hunter";
    std::int32_t score = 0;                          // in force when no mod is active
    std::map<std::string, std::int32_t> modScores;   // by mod id
    std::string activeScoreMod;                      // derived; never stored
    std::vector<KRPlayerTrophy> trophies;
    std::string modLoadMode = "all";                 // "", "all", "selected", "v1", "v2" or a mod id
    bool hasModLoadMode = false;                     // only then is the mode written
    std::set<std::string> unlockedContent;
    std::vector<ModSelection> selectedMods;
    bool showTips = true;
    std::string onlineName;                          // empty: name is shown
    std::string avatarMod;
    std::string avatar;

    // A mode with its own score, starting score and trophy room: neither "", "all" nor "selected".
    static bool isModIsolatedMode(const std::string& mode);
    // "all" for the shared modes, the mode itself for "v1" and "v2", else its last path component.
    static std::string trophyRoomKey(const std::string& mode);
    void updateActiveScoreMod();
    void setActiveScoreMod(const std::string& modId);

    // Enters or replaces a mod's starting score; an empty id is ignored.
    static void setModStartingScore(const std::string& modId, std::int32_t startingScore);
    // The registered starting score of the id, else of its last path component, else 100.
    static std::int32_t modStartingScore(const std::string& modId);

    std::int32_t getScore() const;
    std::int32_t scoreFor(const std::string& modId) const;
    void setScore(std::int32_t value);

    // Fills the profile from its JSON object. A wrongly typed selected mod or trophy key raises
    // the JSON library's type error and leaves the profile partly filled.
    void loadFromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // Blanks folded to single spaces and trimmed; at most 31 bytes, never cutting a UTF-8 sequence.
    static std::string sanitizeOnlineName(const std::string& text);
    void setOnlineName(const std::string& text);
    void addTrophy(const KRPlayerTrophy& trophy);

    bool operator==(const KRPlayerProfile&) const = default;
};
