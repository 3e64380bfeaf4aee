// Turns a creature's JSON record (its species entry with the spawner's arguments laid over it)
// into its tuning record and the creature's own loaded values. A record that cannot be loaded
// (no object, or a present key of the wrong JSON type) gives an error naming the creature and
// the key's path; nothing is thrown out of the loader, and no debug window is left open for it.
// Main thread (a creature with "DEBUG" opens its debug window).
#pragma once
#include "ai/ClassicAIConfig.h"
#include "ai/KRAIDebugWindow.h"
#include "ai/KRCreatureTimeOfDay.h"

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class KRConfigSection;

// What a creature holds after its record was loaded.
struct KRCreatureRecord {
    ClassicAIConfig config;
    std::optional<std::string> spawnId;    // "__spawnId", when a string
    std::optional<std::string> spawnMod;   // "__spawnMod", when a string
    bool chaseMaxDistExplicit = false;     // "character"."chaseMaxDist" was given
    KRCreatureTimeOfDay timeOfDay;         // applied once, for the configuration's flags
    KRAIDebugWindow::Link debugWindow;     // "<name>_ClassicAI", opened when "DEBUG" is set
};

class KRCreatureRecordLoader {
public:
    struct Context {
        float tileLength = 16.0f;   // of the creature's map; 16 without one
        // The creature's model: its name and a test of its clips. Without a test every clip
        // counts as missing.
        std::string modelName;
        std::function<bool(const std::string&)> modelHasClip;
        // A uniform draw in [0, 1) from the creature's own stream, for a scale drawn between
        // "scaleMin" and "scaleMax"; without one the middle of the two is taken.
        std::function<float()> uniform;
    };

    struct Result {
        std::optional<KRCreatureRecord> record;
        std::string error;   // "<creature name>: <key path>: type must be ..., but is ..."
    };

    static Result load(const nlohmann::json& record, const Context& context);

private:
    KRCreatureRecordLoader(const nlohmann::json& record, const Context& context, KRCreatureRecord& out);

    void readAll();
    void openDebugWindow();
    void readIdentity();
    void readAnimations();
    void readIdleLists();
    void readAlertValues();
    void readGlow();
    void readCoverAndTopLevelValues();
    void readFlight();
    void readOrbit();
    void readPerch();
    void readAudioAndKills();
    void readBloodColor();
    void readCharacter();
    void readImpactSounds(const KRConfigSection& character);
    void readBehavior();
    void readDistantShot(const KRConfigSection& behavior);
    void readVictimBody();
    void readTrampleLimits(const KRConfigSection& victim);
    void readChaseMaxDist();

    // The member `key` as a section: none when absent; a present value that is no object is a
    // type error.
    std::optional<KRConfigSection> objectMember(const char* key) const;
    // Appends the strings of an array under `key` (skipped when absent or no array; a
    // non-string element is a type error).
    static void appendClips(const KRConfigSection& section, const char* key, std::vector<std::string>& list);

    const nlohmann::json& m_json;
    const Context& m_context;
    KRCreatureRecord& m_out;
    ClassicAIConfig& m_config;
};
