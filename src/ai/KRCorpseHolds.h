// Bodies held in jaws: a creature feeding on its kill, a flyer carrying a hunter off, a player
// wearing a creature carrying or killing a hunter. Each hold anchors one part of the body's
// ragdoll to the holder's jaws, moves it there every frame, sprays a blood fountain for a while
// and ends with a logged reason when the holder is gone, dead, stops feeding or lets go. The host
// tells its guests of every hold and release with a kill-hold message; a guest mirrors them on
// its own ragdolls. Main thread only.
#pragma once
#include "ai/KRHoldFountainSpec.h"
#include "network/KillHoldWire.h"
#include "physics/KRHunterRagdoll.h"
#include "physics/KRVictimHoldSpec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRClassicAIController;
class KRRemotePlayerController;

class KRCorpseHolds {
public:
    using Part = KRHunterRagdoll::AnchorPart;
    enum Kind : std::int32_t { Creature = 0, CreaturePlayer = 1, HostCreature = 2 };

    // The carry hold of a flyer or a creature player, and the hold every entry keeps.
    static constexpr KRVictimHoldSpec carryHold{30.0f, 420.0f, 0.04f, 1.0f, 0.35f, 0.88f, 1.0f};
    static constexpr KRVictimHoldSpec entryHold{30.0f, 90.0f, 0.12f, 0.8f, 0.35f, 0.88f, 0.5f};
    // How long a mirrored hold waits for its body to crumple on this machine.
    static constexpr double kMirrorWaitSeconds = 15.0;

    struct Entry {
        std::int32_t kind = Creature;
        std::uint64_t body = 0;
        std::uint64_t holder = 0;        // creature id, or player id for a creature player
        std::int32_t anchorBone = -1;
        glm::vec3 anchorPoint{0.0f};
        double until = 0.0;
        bool attached = false;
        double createdAt = 0.0;
        Part part = Part::Feet;
        KRVictimHoldSpec spec = entryHold;
        bool carry = false;
        KRHoldFountainSpec fountain{0.0f, 4.0f, 300.0f};
        double fountainStart = -1.0;
        float dropletCarry = 0.0f;
    };

    struct Dependencies {
        // The ragdoll of the body with that id, null when none crumpled under it.
        std::function<KRHunterRagdoll*(std::uint64_t body)> bodyFor;
        std::function<std::uint64_t(std::uint8_t player)> bodyIdOf;
        std::function<KRClassicAIController*(std::uint64_t creature)> creatureFor;
        // The body a player wears, and the body that shows the host's creature; null when none.
        std::function<KRRemotePlayerController*(std::uint8_t player)> playerBodyOf;
        std::function<KRRemotePlayerController*(std::uint64_t creature)> hostCreatureBodyOf;
        // The world point of a spot on a body's skeleton (bone -2: the model origin); none when
        // the bone is missing.
        std::function<std::optional<glm::vec3>(const KRRemotePlayerController& body, std::int32_t bone,
                                               const glm::vec3& offset)>
            anchorPointOnBody;
        std::function<void(const Network::KillHoldWire&)> tellHold;   // optional: the host's sender
        std::function<void(const glm::vec3& at, std::int32_t droplets, float strength)> sprayBlood;   // optional
    };

    explicit KRCorpseHolds(Dependencies dependencies);

    static Part partNamed(const std::string& name);
    static const char* nameOf(Part part);
    // The part a creature holds its kill by: its "anchor" when set ("none": no hold); else the
    // neck of a stock hunter body it eats whole (has an eat clip, no trample); else no hold.
    static std::string partFor(const std::string& anchor, bool stockBody, bool eatsWhole);

    bool take(std::uint64_t body, Part part, const glm::vec3& point, const KRVictimHoldSpec& spec);
    bool takeForAnimal(std::uint64_t body, const KRClassicAIController& creature, Part part,
                       const KRVictimHoldSpec& spec);
    bool takeForCarry(std::uint64_t body, const KRClassicAIController& creature);
    bool takeForCreaturePlayer(std::uint64_t body, std::uint8_t player, const std::string& name,
                               std::int32_t anchorBone, const glm::vec3& anchorPoint, Part part,
                               const KRVictimHoldSpec& spec, double until);
    bool takeForPlayerCarry(std::uint64_t body, std::uint8_t player, const std::string& name);

    std::vector<std::uint64_t> carried() const;
    bool playerCarries(std::uint8_t player) const;
    void letGo(std::uint64_t body, const std::string& reason);
    // A guest mirrors a hold or a release the host decided.
    void onHostHold(const Network::KillHoldWire& message, double now);
    void update(double now, double dt);

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    struct Jaws {
        std::optional<glm::vec3> point;
        std::string reason;   // why there are none
    };

    bool takeAsAnimal(std::uint64_t body, const KRClassicAIController& creature, Part part,
                      const KRVictimHoldSpec& spec, bool carry);
    void tellTaken(std::uint64_t body, const KRClassicAIController& creature, Part part,
                   const KRVictimHoldSpec& spec, const Entry& entry) const;
    Jaws jawsOf(const Entry& entry, double now) const;
    Jaws jawsOnBody(const KRRemotePlayerController* body, const Entry& entry, const char* noBody,
                    const char* noPoint) const;
    // Advances one hold; false when it ended and was removed.
    bool updateEntry(std::size_t index, double now, double dt);
    void sprayFountain(Entry& entry, const glm::vec3& at, double now, double dt);
    void end(std::size_t index, const std::string& reason);

    Dependencies m_deps;
    std::vector<Entry> m_entries;
};
