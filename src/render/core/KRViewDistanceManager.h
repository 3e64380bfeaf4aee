// The process-wide view distance that every world shader fades and clips with, so that all of
// them cut off at the same distance.
#pragma once

class KRRhiShaderProgram;

class KRViewDistanceManager {
public:
    static KRViewDistanceManager& instance();

    // Each stores a changed value and recomputes the effective distance; an equal value
    // (exactly) changes nothing.
    void updateBaseViewDistance(float distance);
    void setVisibilityMultiplier(float multiplier);
    void setVisionRangeFloor(float floor);

    // The effective distance lowered by each positive cap (local first, then the host's).
    float shaderViewDistance() const;
    // Sets "view_distance" for the world view; nothing for a null program.
    void applyToShader(KRRhiShaderProgram* program) const;
    // Sets "view_distance" for the area map, which shows everything; nothing for a null program.
    void applyMapModeToShader(KRRhiShaderProgram* program) const;

    // Back to the values at start (tests).
    void reset() { *this = KRViewDistanceManager{}; }

    float baseViewDistance = 16000.0f;
    float visibilityMultiplier = 1.0f;
    float effectiveViewDistance = 16000.0f; // base × multiplier, not below the floor
    float viewDistanceCap = 0.0f;           // written by the frame loop; 0 or less: none
    float visionRangeFloor = 0.0f;          // 0: no floor
    float missionViewRange = 0.0f;          // the host's cap in a mission; 0 or less: none
    float frameBudgetMs = 11.1f;            // one frame's time budget, for the profiler

private:
    void recomputeEffectiveViewDistance();
};
