// Searches, a few rays per evaluation, a fan around the direction to the threat for a flank that
// stays hidden: each ray scores the cover and hidden ground along it, and a flank is taken when
// it beats the direct approach clearly. The owner starts a scan and reads the result.
#pragma once
#include "ai/IBehavior.h"

#include <vector>

namespace ai {

class ISensoryQuery;
class ITerrainQuery;

class CoverScanBehavior : public BehaviorBase {
public:
    struct Config {
        int rayCount = 24;
        float fanHalfAngle = 90.0f;   // degrees either side of the threat direction
        float maxRayLength = 200.0f;
        float stepLength = 8.0f;
        int raysPerFrame = 4;
        float minImprovement = 0.15f;
        float destinationFraction = 0.6f;
        float farWeight = 2.0f;       // weight of the farthest samples; the nearest weigh 1
        float priority = 0.75f;
        float maxSlope = 40.0f;       // a ray stops at steeper ground (degrees)
    };

    struct RayResult {
        float angleOffset = 0.0f;   // radians from the threat direction
        float score = 0.0f;
        bool valid = false;
        glm::vec3 destination{0.0f};
    };

    // What a finished scan found.
    struct Result {
        bool resultReady = false;
        bool flankFound = false;
        int flankSide = 0;   // −1 left, +1 right
        float flankScore = 0.0f;
        float directScore = 0.0f;
        glm::vec3 flankDestination{0.0f};
        float flankHeading = 0.0f;
    };

    CoverScanBehavior(const Config& config, const ITerrainQuery* terrain);

    void setSensoryQuery(const ISensoryQuery* sensory) { m_sensory = sensory; }
    // Discards any previous result and aims a new fan from origin at the threat's eye.
    void startScan(const glm::vec3& origin, const glm::vec3& threatEye);

    void evaluate(const BehaviorContext& context, FrameIntents& intents) override;
    bool isRelevant(const BehaviorContext& context) const override;
    void progressScan(const BehaviorContext& context);
    void finalizeScan();

    bool scanning() const { return m_scanning; }
    bool scanDone() const { return m_scanDone; }
    const Result& result() const { return m_result; }
    const std::vector<RayResult>& rays() const { return m_rays; }

private:
    RayResult castRay(int index) const;
    float fanHalfAngleRadians() const;

    Config m_config;
    const ITerrainQuery* m_terrain = nullptr;
    const ISensoryQuery* m_sensory = nullptr;
    bool m_scanning = false;
    bool m_scanDone = false;
    int m_nextRay = 0;
    float m_baseHeading = 0.0f;
    glm::vec3 m_origin{0.0f};
    glm::vec3 m_threatEye{0.0f};
    std::vector<RayResult> m_rays;
    Result m_result;
};

} // namespace ai
