// The process-wide registry of creature packs: numbered groups with an ordered member list whose
// first member leads. Spawners make and fill packs on the main thread; the creature AI reads its
// pack, publishes its leader state and reports detections from the AI workers, and the spawn
// controller publishes detections once per frame.
//
// Threads: the lookups take no lock; nothing changes membership while creature tasks run. A
// creature that leaves its pack during its AI step (it died) asks for it with
// `removeMemberDeferred`, which the main thread carries out at `applyDeferredRemovals` (also run
// by `publishDetections`). Pending and shared detections are guarded by the manager's mutex.
#pragma once
#include "ai/PackConfig.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

struct Pack {
    std::uint32_t id = 0;
    PackConfig config;
    std::vector<std::uint64_t> members;   // slot order, slot 0 leads; a slot never filled holds 0
    // The leader's report, written by the leader alone during its AI step.
    std::int32_t leaderState = 0;
    glm::vec3 leaderPosition{0.0f};
    glm::vec3 leaderMoveTarget{0.0f};
    glm::vec3 leaderChaseTarget{0.0f};
    float leaderHeading = 0.0f;
    std::uint8_t leaderTargetPlayer = 0;
    bool leaderFlag = false;
    double leaderUpdatedAt = 0.0;
    // Detections (under the manager's mutex): reported since the last publication, then shared.
    bool pendingDetection = false;
    float pendingDistance = std::numeric_limits<float>::max();
    glm::vec3 pendingPosition{0.0f};
    std::uint8_t pendingPlayer = 0;
    double sharedUntil = -1.0;
    float sharedDistance = std::numeric_limits<float>::max();
    glm::vec3 sharedPosition{0.0f};
    std::uint8_t sharedPlayer = 0;
    std::int32_t targetSize = 0;          // the size this pack was drawn to reach
    std::unordered_map<std::uint64_t, std::string> memberKinds;

    // Open while it holds fewer members than its drawn size (its largest size without one).
    bool isOpen() const;
    // Whether one more member of the kind fits its quota in this pack.
    bool hasRoomFor(const PackKind& kind) const;
    // The kind's quota in this pack: fixed per pack and kind, within [minCount, maxCount].
    std::int64_t quotaOf(const PackKind& kind) const;
};

struct PackAssignment {
    std::uint32_t packId = 0;
    std::int32_t slot = 0;     // the member index the new creature takes, 0 for the leader
    bool fillPack = false;     // a new pack wants more than one member: spawn the rest at once
};

class KRPackManager {
public:
    // A uniform random number in [0, 1).
    using RandomSource = std::function<double()>;

    static KRPackManager& instance();

    // Replaces the source of pack size draws (shared by the spawners and their placement rolls);
    // null restores the standard library's rand().
    void setRandomSource(RandomSource source);
    double drawRandom();

    std::uint32_t createPack(const PackConfig& config);
    PackAssignment startPack(const std::string& groupKey, const PackConfig& config);
    PackAssignment assignToPack(const std::string& groupKey, const PackConfig& config,
                                const std::optional<PackKind>& kind = std::nullopt);
    Pack* openPack(const std::string& groupKey, const std::optional<PackKind>& kind = std::nullopt);
    bool hasOpenPack(const std::string& groupKey, const std::optional<PackKind>& kind = std::nullopt);
    // Stores the creature at the slot (the list grows with zeros up to it; a negative slot
    // appends). Main thread.
    void addMemberToPack(std::uint32_t packId, std::uint64_t creatureId, std::int32_t slot,
                         const std::string& kindName = {});
    // Takes the creature out of its pack at once, the members behind it moving up one slot;
    // whether the pack still has members. Main thread, outside the creature tasks.
    bool removeMember(std::uint64_t creatureId);
    // Asks for the creature to leave its pack at the next `applyDeferredRemovals`. Any thread.
    void removeMemberDeferred(std::uint64_t creatureId);
    // Carries out the removals asked for since the last call. Main thread.
    void applyDeferredRemovals();
    void pruneEmptyPacks();

    std::optional<std::uint32_t> getPackId(std::uint64_t creatureId) const;
    std::vector<std::uint32_t> packIds() const;
    Pack* getPack(std::uint32_t packId);
    const Pack* getPack(std::uint32_t packId) const;
    std::uint64_t getLeaderId(std::uint64_t creatureId) const;

    // A member's place on the golden-angle spiral around its leader (slot 0: the leader's own).
    static glm::vec3 calculateFormationPosition(std::int32_t slot, const glm::vec3& leaderPosition, float leaderHeading,
                                                float spacing, bool compact, float minimumRadius);

    // Stores the leader's report in its pack; nothing for a creature that does not lead one.
    void updateLeaderState(std::uint64_t creatureId, std::int32_t state, const glm::vec3& position,
                           const glm::vec3& moveTarget, const glm::vec3& chaseTarget, float heading,
                           std::uint8_t targetPlayer, bool flag, double time);
    // Keeps the closest report since the last publication. Any thread.
    void reportMemberDetection(std::uint64_t creatureId, float distance, const glm::vec3& position,
                               std::uint8_t player);
    // Shares each pack's closest report for 1.5 s from `now`, after carrying out the deferred
    // removals. Main thread.
    void publishDetections(double now);
    // The pack's published detection while it is fresh (now below its end), under the mutex.
    struct SharedDetection {
        float distance = 0.0f;
        glm::vec3 position{0.0f};
        std::uint8_t player = 0;
    };
    std::optional<SharedDetection> sharedDetection(std::uint32_t packId, double now) const;
    // Removes every pack and member record; identifiers start at 1 again.
    void clear();

private:
    mutable std::mutex m_mutex;   // detections and the deferred removals
    RandomSource m_random;
    std::uint32_t m_nextPackId = 1;
    std::unordered_map<std::uint32_t, Pack> m_packs;
    std::unordered_map<std::uint64_t, std::uint32_t> m_memberPack;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_packsByKey;
    std::vector<std::uint64_t> m_deferredRemovals;
};
