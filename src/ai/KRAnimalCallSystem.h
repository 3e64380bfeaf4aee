// Resolves animal calls. A hunter blows a call for one huntable species, or a player who plays a
// creature calls with its own voice: the call is played, the creatures of the called species
// (and of the species that answer for it) within range are asked to come, up to three of the
// nearest answer audibly after 2 to 5 s and the rest come silently, a dangerous species' call
// frightens the prey within half its range, and calls and answers travel between host and guests.
// Missions can also make living huntables call out on their own. A guest's call reaching the host
// is checked first: a position that is not finite is refused, its range is held to the largest
// call range of the session's species, and each guest may call once every 2 s.
//
// One per game session; main thread only (the frame, input callbacks, network handlers, mission
// hooks). Times are seconds of the program clock.
#pragma once
#include "ai/AnimalCallRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

class KRClassicAIController;
class LocalAudioManager;
namespace Network {
class NetworkManager;
}

class KRAnimalCallSystem {
public:
    using Creatures = std::vector<KRClassicAIController*>;
    static constexpr std::int32_t kNoSpecies = -2;         // a call that attracts nobody but may frighten
    static constexpr double kPlayerCallGap = 2.0;          // seconds between a player's calls
    static constexpr std::size_t kMostAudibleAnswers = 3;
    static constexpr double kIgnoreChance = 0.2;   // a creature lets a call pass

    struct CallOutRequest {
        bool dangerous = false;
        std::string species;             // empty for all
        std::int32_t minCount = -1;      // negative: unset
        std::int32_t maxCount = -1;
    };
    struct PendingResponse {
        double dueTime = 0.0;
        glm::vec3 position{0.0f};        // world units
        float radius = 0.0f;
        std::string sound;               // local path
        std::string portableId;
        std::uint64_t creatureId = 0;
        bool sendToGuests = false;
    };
    struct ResolvedSpecies {
        std::int32_t id = kNoSpecies;
        bool dangerous = false;
    };

    // Seeds its random engine once from the system's random device.
    KRAnimalCallSystem();
    // Seeds it with the given value, so that a run repeats.
    explicit KRAnimalCallSystem(std::uint32_t seed);

    // ---- set by the entry point ----
    std::shared_ptr<LocalAudioManager> audio;                    // null: silent, no calls at all
    const Creatures* creatures = nullptr;                        // null: nobody answers
    std::function<Network::NetworkManager*()> networkManager;    // the session's, or null
    std::function<double()> clock;                               // the program clock by default
    double lastCallTime = -1000.0;   // of the local player's last call; callers refuse one within 2 s
    double ignoreChance = kIgnoreChance;

    // ---- registration ----
    void registerSpeciesVoice(const std::string& species, SpeciesVoice voice);
    std::optional<SpeciesVoice> findSpeciesVoice(const std::string& species) const;
    void registerHuntable(std::int32_t id, HuntableCallInfo info);
    void registerSpecies(std::int32_t id, const std::string& species, const std::string& groupedClassification);

    // ---- queries ----
    std::int32_t callGroupOf(std::int32_t id) const;
    std::size_t randomIndex(std::size_t count);
    bool hostingOthers() const;
    ResolvedSpecies resolveCalledSpecies(std::int32_t id, const std::string& species) const;
    // The largest call range registered for the session's species, tiles.
    float largestCallRadius() const;
    static bool speciesIsDangerous(const nlohmann::json& spawn);

    // ---- calls and answers ----
    void broadcastCall(const glm::vec3& position, const AnimalCallResult& call, bool leaderCall);
    void respondToCall(const glm::vec3& position, float radius, std::int32_t id, bool dangerous, bool leaderCall,
                       std::int32_t leaderId);
    // The host's entry for a guest's call; false when it was refused.
    bool respondToGuestCall(std::uint8_t guest, const glm::vec3& position, float radius, std::int16_t huntableId,
                            const std::string& species, bool leaderCall);
    void playResponse(std::uint64_t creatureId, const glm::vec3& position, float radius, const std::string& sound);
    std::int32_t callOut(double now, const CallOutRequest& request, double spread);
    // Voices the answers that are due.
    void update(double now);

    const std::vector<PendingResponse>& pendingResponses() const { return pending; }

private:
    struct Answerer {
        KRClassicAIController* creature = nullptr;
        float distanceSq = 0.0f;
    };
    struct Tally {
        std::int32_t onMap = 0;
        std::int32_t ignoredByChance = 0;
        std::map<std::string, std::int32_t> reasons;
    };

    double now() const;
    bool connectedAsHost() const;
    double unitDraw();
    const HuntableCallInfo* callsOfGroup(std::int32_t group) const;
    std::optional<Answerer> askCreature(KRClassicAIController& creature, const glm::vec3& position, float radius,
                                        std::int32_t id, std::int32_t group, bool dangerous, bool leaderCall,
                                        std::int32_t leaderId, double time, Tally& tally);
    void logTally(std::int32_t id, const Tally& tally, std::size_t answering) const;
    void scheduleAnswers(std::vector<Answerer>& answerers, const glm::vec3& position, double time, bool hosting);
    PendingResponse responseOf(const KRClassicAIController& creature, const HuntableCallInfo& info, double due,
                               bool hosting);
    std::vector<KRClassicAIController*> callOutCandidates(const CallOutRequest& request,
                                                          const std::vector<std::int32_t>& groups) const;
    std::int32_t callOutCount(const CallOutRequest& request, std::vector<KRClassicAIController*>& candidates);

    std::map<std::string, SpeciesVoice> voices;
    std::map<std::int32_t, HuntableCallInfo> huntables;
    std::map<std::int32_t, std::int32_t> callGroups;
    std::map<std::int32_t, std::pair<std::string, std::string>> speciesNames;   // species, groupedClassification
    std::vector<PendingResponse> pending;
    std::map<std::uint8_t, double> lastGuestCall;
    std::mt19937 rng;
};
