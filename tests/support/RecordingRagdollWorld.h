// A ragdoll world for tests: it records every ragdoll it is asked for and hands out ragdolls that
// record their steps and let the test say when they rest and what scuffs they make. A test may
// have it refuse the next ragdolls with a reason.
#pragma once
#include "physics/KRHunterRagdoll.h"
#include "physics/KRRagdollWorld.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace krtest {

class RecordingRagdoll : public KRHunterRagdoll {
public:
    using KRHunterRagdoll::KRHunterRagdoll;

    void update(double now) override
    {
        KRHunterRagdoll::update(now);
        updates.push_back(now);
    }
    void removeFromWorld() override
    {
        ++removals;
        KRHunterRagdoll::removeFromWorld();
    }
    void moveAnchor(const glm::vec3& target, float dt) override
    {
        anchorMoves.push_back({target, dt});
        KRHunterRagdoll::moveAnchor(target, dt);
    }
    // The rest test's verdict, which the simulation would reach.
    void rest(bool atRest) { settled = atRest; }
    void scuff(std::vector<Scuff> made) { scuffs = std::move(made); }

    std::vector<double> updates;
    std::vector<std::pair<glm::vec3, float>> anchorMoves;
    int removals = 0;
};

class RecordingRagdollWorld : public KRRagdollWorld {
public:
    struct Request {
        const KRCarSkeleton* skeleton = nullptr;
        std::size_t posedVertices = 0;
        std::size_t bones = 0;
        glm::mat4 worldMatrix{1.0f};
        std::size_t obstacles = 0;
        KRHunterRagdoll::Hit hit;
        double now = 0.0;
        KRHunterRagdoll::Tuning tuning;
        float groundAtOrigin = 0.0f;
    };

    std::unique_ptr<KRHunterRagdoll> create(const KRHunterRagdoll::Source& source,
                                            const KRHunterRagdoll::GroundHeight& groundHeight,
                                            const KRHunterRagdoll::Hit& hit, double now,
                                            const KRHunterRagdoll::Tuning& tuning, std::string* problem) override
    {
        requests.push_back({source.skeleton, source.posedVertices.size(), source.boneTransforms.size(),
                            source.worldMatrix, source.obstacles.size(), hit, now, tuning,
                            groundHeight ? groundHeight(0.0f, 0.0f) : 0.0f});
        if (!refusal.empty()) {
            if (problem) *problem = refusal;
            return nullptr;
        }
        auto ragdoll = std::make_unique<RecordingRagdoll>(tuning);
        made.push_back(ragdoll.get());
        return ragdoll;
    }

    std::vector<Request> requests;
    std::vector<RecordingRagdoll*> made;   // not owned: valid while their bodies live
    std::string refusal;                   // non-empty: refuse with this reason
};

} // namespace krtest
