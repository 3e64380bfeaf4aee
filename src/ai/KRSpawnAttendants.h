// Creatures that live by another spawn: an entry with a "spawnWith" block names a host spawn, and
// its creatures (attendants) appear beside host creatures when players come near, in a configured
// number, and go again when the host is gone or the players have moved away. Four times a second
// the scan decides what to spawn and what to remove; the spawn controller owns one instance,
// registers the rules at set-up and places each attendant. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

class KRSpawnAttendants {
public:
    struct Rule {
        std::int32_t spawnIndex = -1;   // the attendant entry in the controller's list
        std::string spawn;              // "spawn" as written
        std::string host;               // the host's spawn id
        std::int32_t countMin = 1;
        std::int32_t countMax = 1;
        float radius = 0.0f;            // tiles; 0 places at the host plus offset
        glm::vec3 offset{0.0f};         // world units
        float spread = 0.0f;            // world units
        float range = 30.0f;            // tiles
    };
    struct Creature {
        std::uint64_t id = 0;
        const std::string* spawnKey = nullptr;
        glm::vec3 position{0.0f};
        bool dead = false;
    };
    struct Served {
        std::vector<std::uint64_t> ids;
        double retryAt = 0.0;   // ms; 0: no retry due
    };
    struct Dependencies {
        std::function<void(std::vector<Creature>&)> listCreatures;
        std::function<std::uint64_t(const Rule&, const Creature&)> spawnOne;
        std::function<void(std::uint64_t)> despawn;
        float tileLength = 16.0f;
    };

    static constexpr double kScanIntervalMs = 250.0;
    static constexpr double kRetryMs = 5000.0;
    static constexpr std::int32_t kBudgetPerScan = 12;
    static constexpr std::int32_t kMostPerHost = 64;
    static constexpr float kLeaveMarginTiles = 8.0f;

    explicit KRSpawnAttendants(Dependencies dependencies);

    // Whether the spawn JSON is an object whose "spawnWith" is an object.
    static bool isAttendant(const nlohmann::json& spawn);
    // The rule of the "spawnWith" block; none with the reason in error when it is refused.
    static std::optional<Rule> parseRule(const nlohmann::json& spawn, const std::string& ownSpawnId,
                                         const std::string& ownName, std::string* error);

    void addRule(Rule rule) { m_rules.push_back(std::move(rule)); }
    const std::vector<Rule>& rules() const { return m_rules; }
    void update(double nowMs, const std::vector<glm::vec3>& players);
    void clear();
    // Attendant ids held by all bonds together.
    std::size_t standing() const;

private:
    using BondKey = std::pair<std::uint64_t, std::int32_t>;   // host id, rule index
    struct Want {
        float distance = 0.0f;
        std::size_t creature = 0;
        std::int32_t rule = 0;
    };

    float tilesToPlayers(const glm::vec3& position, const std::vector<glm::vec3>& players) const;
    const Creature* listed(std::uint64_t id) const;
    bool servesHost(const Rule& rule, const Creature& creature) const;
    void dropStaleBonds(const std::vector<glm::vec3>& players);
    void gatherWants(double nowMs, const std::vector<glm::vec3>& players);
    void serveWants(double nowMs);
    std::int32_t rollCount(const Rule& rule);

    Dependencies m_deps;
    std::vector<Rule> m_rules;
    std::map<BondKey, Served> m_bonds;
    double m_lastScan = -1e18;
    std::uint32_t m_rngState = 0x9E3779B9u;
    std::vector<Creature> m_scratch;
    std::vector<std::uint64_t> m_removed;
    std::vector<Want> m_wants;
};
