// The steering terrain query over a loaded legacy map and its resource file. Either may be
// missing; every query then gives its neutral answer. Holds no mutable state, so creatures on
// several AI workers may share the map behind their own queries.
#pragma once
#include "ai/ITerrainQuery.h"

#include <memory>

class V2MapFile;
class V2MapRscFile;

namespace ai {

class TerrainQueryImpl : public ITerrainQuery {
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

    // Downhill unit direction at a point given in tiles, from the four corners around it.
    glm::vec3 computeSlidingDirection(float tileX, float tileZ) const;
    // The steepest interpolated slope of 17 samples: the centre, 8 at the radius, 8 at half of it.
    float computeMultiPointSlope(float x, float z, float radius) const;
    // The sliding direction at the steepest of those samples.
    glm::vec3 computeMultiPointSlidingDirection(float x, float z, float radius) const;
    // The weighted centre of the water on two rings (radiusTiles and half of it, the inner ring
    // weighing double); water counts only deeper than minDepth when that is positive.
    bool sampleHazards(float x, float z, float radiusTiles, bool checkWater, glm::vec3& hazardPosition, int& found,
                       float minDepth) const;
    // As isNearWater, counting only water deeper than minDepth when that is positive.
    bool isNearDeepWater(int tileX, int tileZ, int radius, float minDepth) const;

private:
    bool insideMap(int tileX, int tileZ) const;
    float waterDepthOfTile(int tileX, int tileZ) const;
    float cornerHeight(int tileX, int tileZ) const;
    // Whether the tile of a world point holds water deeper than minDepth (any water at 0 or less).
    bool holdsHazardWater(float x, float z, float minDepth) const;
    template <typename Test>
    bool anyTileAround(int tileX, int tileZ, int radius, Test test) const;

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};

} // namespace ai
