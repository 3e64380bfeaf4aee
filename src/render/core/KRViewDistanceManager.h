// The process-wide view distance that every world shader fades and clips with.
#pragma once

class KRRhiShaderProgram;

class KRViewDistanceManager {
public:
    static KRViewDistanceManager& instance();

    // The base times the multiplier, not below the vision floor, then lowered by each positive cap.
    float effectiveDistance() const;
    // Sets "view_distance" for the world view.
    void applyToShader(KRRhiShaderProgram& program) const;
    // Sets "view_distance" for the area map, which shows everything.
    static void applyMapModeToShader(KRRhiShaderProgram& program);

    float baseDistance = 1000.0f;
    float multiplier = 1.0f;
    float visionFloor = 0.0f;
    float visibilityCap = 0.0f; // 0 or less: none
    float visionCap = 0.0f;     // 0 or less: none
};
