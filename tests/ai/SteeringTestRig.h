// Scripted stand-ins for the steering tests: a terrain whose every answer is set by the test, a
// sensory query answering through callbacks, and the records one behaviour context points to.
#pragma once
#include "ai/BehaviorContext.h"
#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"

#include <functional>

namespace krtest {

class ScriptedTerrain : public ai::ITerrainQuery {
public:
    std::function<float(float, float)> slopeAt = [](float, float) { return 0.0f; };
    std::function<bool(float, float)> validAt = [](float, float) { return true; };
    glm::vec3 slide{0.0f};
    bool nearWater = false;
    bool nearSteep = false;

    float getHeightAt(float, float) const override { return 0.0f; }
    float getWaterHeightAt(float, float) const override { return -1.0f; }
    float getSlopeAngleAt(float x, float z) const override { return slopeAt(x, z); }
    float getInterpolatedSlopeAngle(float x, float z) const override { return slopeAt(x, z); }
    glm::vec3 getSlopeDirectionAt(float, float) const override { return slide; }
    bool isWaterAt(float, float) const override { return false; }
    float getWaterDepthAt(float, float) const override { return 0.0f; }
    bool isValidPosition(float x, float z) const override { return validAt(x, z); }
    bool hasCollisionAt(float, float, float) const override { return false; }
    float getTileLength() const override { return 16.0f; }
    int getMapWidth() const override { return 256; }
    int getMapHeight() const override { return 256; }
    void worldToTile(float x, float z, int& tileX, int& tileZ) const override
    {
        tileX = static_cast<int>(x / 16.0f);
        tileZ = static_cast<int>(z / 16.0f);
    }
    void tileToWorld(int tileX, int tileZ, float& x, float& z) const override
    {
        x = tileX * 16.0f + 8.0f;
        z = tileZ * 16.0f + 8.0f;
    }
    bool isNearWater(int, int, int) const override { return nearWater; }
    bool isNearSteepSlope(int, int, int, float) const override { return nearSteep; }
};

class ScriptedSenses : public ai::ISensoryQuery {
public:
    std::function<float(const glm::vec3&)> coverAt = [](const glm::vec3&) { return 0.0f; };
    mutable int coverQueries = 0;

    bool hasLineOfSight(const glm::vec3&, const glm::vec3&) const override { return true; }
    float getCoverFactorAt(const glm::vec3& p) const override
    {
        ++coverQueries;
        return coverAt(p);
    }
    bool isInVegetation(const glm::vec3&) const override { return false; }
    float getLightLevelAt(const glm::vec3&) const override { return 1.0f; }
};

// The records of one hand-made context; context() points at them.
struct ContextRig {
    ai::AgentState agent;
    ai::MotionState motion;
    ai::TerrainSnapshot terrain;
    ai::TargetInfo target;
    ai::BehaviorFlags flags;
    ai::Awareness awareness;
    ai::CreatureNeeds needs;
    ai::CreatureMemory memory;
    const ai::ITerrainQuery* terrainQuery = nullptr;
    bool withNeeds = false;
    bool withMemory = false;
    double now = 0.0;
    float minWaterDepth = 0.0f;
    float maxWaterDepth = 1e30f;

    ai::BehaviorContext context() const
    {
        ai::BehaviorContext c;
        c.agent = &agent;
        c.motion = &motion;
        c.terrain = &terrain;
        c.target = &target;
        c.flags = &flags;
        c.awareness = &awareness;
        c.now = now;
        c.terrainQuery = terrainQuery;
        c.needs = withNeeds ? &needs : nullptr;
        c.memory = withMemory ? &memory : nullptr;
        c.minWaterDepth = minWaterDepth;
        c.maxWaterDepth = maxWaterDepth;
        return c;
    }
};

} // namespace krtest
