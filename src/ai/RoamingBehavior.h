// What the three wander behaviours share: draw random points around the creature, drop the
// unusable ones, score the rest and pick one of the best few at random, then offer it as a Roam
// target. Each behaviour owns its generator, seeded by its owner, and its visited-tile memory.
#pragma once
#include "ai/IBehavior.h"
#include "ai/VisitedTileMemory.h"

#include <cstdint>
#include <random>

namespace ai {

class ITerrainQuery;

// The settings every wander behaviour has.
struct RoamingSettings {
    float radius = 500.0f;            // half-width of the square candidates are drawn in
    float arrivalDistance = 28.0f;    // a pending target closer than this counts as reached
    int candidateCount = 24;
    int topCandidates = 3;            // the pick is uniform among this many best
    float priority = 0.3f;
};

class RoamingBehavior : public BehaviorBase {
public:
    // Not suppressed and passive.
    bool isRelevant(const BehaviorContext& context) const override;
    // Offers a new Roam target unless a pending one is neither reached nor stale.
    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;

    void recordTileVisit(int tileX, int tileZ, double now) { m_visited.recordTileVisit(tileX, tileZ, now); }
    void setCurrentTile(int tileX, int tileZ, double now) { m_visited.setCurrentTile(tileX, tileZ, now); }
    const VisitedTileMemory& visitedTiles() const { return m_visited; }

protected:
    RoamingBehavior(std::string name, const RoamingSettings& settings, std::uint32_t seed);

    // Distance on the ground plane (y ignored).
    static float groundDistance(const glm::vec3& a, const glm::vec3& b);

    // One selection: a drive is chosen, candidates drawn around the sampling centre and scored,
    // and single fallback points tried around the creature when none is kept.
    glm::vec3 selectPoint(const BehaviorContext& context) const;
    float novelty(float x, float z, double now, float tileLength) const;

    virtual int chooseDrive(const BehaviorContext&) const { return 0; }
    virtual glm::vec3 samplingCentre(const BehaviorContext& context, int drive) const;
    virtual bool acceptsCandidate(const BehaviorContext& context, const glm::vec3& candidate) const = 0;
    virtual float score(const glm::vec3& candidate, const BehaviorContext& context, int drive,
                        float tileLength) const = 0;
    virtual bool acceptsFallback(const BehaviorContext& context, const glm::vec3& point) const = 0;

private:
    float uniform(float low, float high) const;
    glm::vec3 drawAround(const glm::vec3& centre, const ITerrainQuery& terrain) const;
    glm::vec3 fallbackPoint(const BehaviorContext& context, const ITerrainQuery& terrain) const;

    RoamingSettings m_settings;
    VisitedTileMemory m_visited;
    // Drawing is part of a selection, which reads as a query of the behaviour.
    mutable std::mt19937 m_random;
};

} // namespace ai
