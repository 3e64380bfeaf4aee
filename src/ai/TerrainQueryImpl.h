// A creature's terrain query over the loaded legacy map and its resource file. Without a map every
// query gives its neutral answer (no height, no water, a 256-tile map of 16-unit tiles).
#pragma once
#include "ai/ITerrainQuery.h"

#include <memory>

class V2MapFile;
class V2MapRscFile;

namespace ai {

class TerrainQueryImpl final : public ITerrainQuery {
public:
    TerrainQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);

    float getHeightAt(float x, float z) const override;
    float getWaterHeightAt(float x, float z) const override;
    float getSlopeAngleAt(float x, float z) const override;
    float getInterpolatedSlopeAngle(float x, float z) const override;
    glm::vec3 getSlopeDirectionAt(float x, float z) const override;
    bool isWaterAt(float x, float z) const override;
    float getWaterDepthAt(float x, float z) const override;
    bool isValidPosition(float x, float z) const override;
    bool hasCollisionAt(float x, float z, float y) const override;
    float getTileLength() const override;
    int getMapWidth() const override;
    int getMapHeight() const override;
    void worldToTile(float x, float z, int& tileX, int& tileZ) const override;
    void tileToWorld(int tileX, int tileZ, float& x, float& z) const override;
    bool isNearWater(int tileX, int tileZ, int radius) const override;
    bool isNearSteepSlope(int tileX, int tileZ, int radius, float minAngle) const override;

    // The downhill unit direction from the four corner heights around the tile position, or zero
    // where the ground is flat.
    glm::vec3 computeSlidingDirection(float tileX, float tileZ) const;
    // The steepest interpolated slope of 17 samples: the centre, 8 at the radius (world units)
    // from 0 degrees and 8 at half of it from 22.5 degrees.
    float computeMultiPointSlope(float x, float z, float radius) const;
    // The sliding direction at the steepest of those samples (the first wins a tie).
    glm::vec3 computeMultiPointSlidingDirection(float x, float z, float radius) const;
    // The weighted centre of the water (deeper than minDepth when that is positive) on a ring at
    // radiusTiles (weight 1) and one at half of it (weight 2); found is 1 when there is any.
    bool sampleHazards(float x, float z, float radiusTiles, bool checkWater, glm::vec3& hazardPos, int& found,
                       float minDepth) const;
    // As isNearWater, counting only water deeper than minDepth when that is positive.
    bool isNearDeepWater(int tileX, int tileZ, int radius, float minDepth) const;

private:
    bool insideMap(int tileX, int tileZ) const;
    // Whether any tile of the square inside the map passes the test.
    template <typename Test>
    bool anyTileNear(int tileX, int tileZ, int radius, Test test) const;
    // The 17 sample points of the multi-point slope, in order.
    static void slopeSamples(float x, float z, float radius, glm::vec3 (&points)[17]);

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};

} // namespace ai
