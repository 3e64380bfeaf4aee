// What a creature's steering asks of the ground it walks on: heights, slopes, water, tiles and
// the neighbourhood of a tile. Queries never change anything and may be asked from any thread.
#pragma once
#include <glm/vec3.hpp>

namespace ai {

class ITerrainQuery {
public:
    virtual ~ITerrainQuery() = default;

    virtual float getHeightAt(float x, float z) const = 0;
    // The water surface over the tile of (x, z); -1 where it has none.
    virtual float getWaterHeightAt(float x, float z) const = 0;
    // The tile's slope in degrees, not interpolated.
    virtual float getSlopeAngleAt(float x, float z) const = 0;
    virtual float getInterpolatedSlopeAngle(float x, float z) const = 0;
    // The downhill unit direction (y 0), or zero on flat ground.
    virtual glm::vec3 getSlopeDirectionAt(float x, float z) const = 0;
    virtual bool isWaterAt(float x, float z) const = 0;
    virtual float getWaterDepthAt(float x, float z) const = 0;
    virtual bool isValidPosition(float x, float z) const = 0;
    // Whether something stands at (x, z) higher than y: an impassable tile or a world object.
    virtual bool hasCollisionAt(float x, float z, float y) const = 0;
    virtual float getTileLength() const = 0;
    virtual int getMapWidth() const = 0;
    virtual int getMapHeight() const = 0;
    // Tiles by truncation toward zero.
    virtual void worldToTile(float x, float z, int& tileX, int& tileZ) const = 0;
    // The centre of the tile.
    virtual void tileToWorld(int tileX, int tileZ, float& x, float& z) const = 0;
    // Whether a tile of the square of that radius (in tiles) around the tile has water.
    virtual bool isNearWater(int tileX, int tileZ, int radius) const = 0;
    virtual bool isNearSteepSlope(int tileX, int tileZ, int radius, float minAngle) const = 0;
};

} // namespace ai
