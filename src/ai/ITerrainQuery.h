// What the steering behaviours ask of the ground: heights, slopes, water, tiles, collision and
// neighbourhood searches. All positions are world units (x, z on the ground plane); slope angles
// are degrees.
#pragma once
#include <glm/vec3.hpp>

namespace ai {

class ITerrainQuery {
public:
    virtual ~ITerrainQuery() = default;

    virtual float getHeightAt(float x, float z) const = 0;
    // The water surface over the tile of (x, z); −1 where the tile holds no water.
    virtual float getWaterHeightAt(float x, float z) const = 0;
    // The tile's own slope angle (no interpolation).
    virtual float getSlopeAngleAt(float x, float z) const = 0;
    virtual float getInterpolatedSlopeAngle(float x, float z) const = 0;
    // Unit direction downhill (y = 0), or zero on flat ground.
    virtual glm::vec3 getSlopeDirectionAt(float x, float z) const = 0;
    virtual bool isWaterAt(float x, float z) const = 0;
    // 0 over dry ground.
    virtual float getWaterDepthAt(float x, float z) const = 0;
    virtual bool isValidPosition(float x, float z) const = 0;
    virtual bool hasCollisionAt(float x, float z, float y) const = 0;
    virtual float getTileLength() const = 0;
    virtual int getMapWidth() const = 0;
    virtual int getMapHeight() const = 0;
    // Truncates toward zero: any x in (−tileLength, tileLength) is tile 0.
    virtual void worldToTile(float x, float z, int& tileX, int& tileZ) const = 0;
    // The tile's centre.
    virtual void tileToWorld(int tileX, int tileZ, float& x, float& z) const = 0;
    // Whether a tile of the square of the given radius around the tile holds water.
    virtual bool isNearWater(int tileX, int tileZ, int radius) const = 0;
    // Whether a tile of the square is at least minAngle steep.
    virtual bool isNearSteepSlope(int tileX, int tileZ, int radius, float minAngle) const = 0;
};

} // namespace ai
