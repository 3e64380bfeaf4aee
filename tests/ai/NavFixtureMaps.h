// 256 × 256 legacy maps for the navigation tests: flat ground, a 40° slope, a lake, lethal fog
// over water and over land, and a wall of world objects, each with its resource set.
#pragma once
#include "support/NavGridRows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRNavData;
class V2MapFile;
class V2MapRscFile;

namespace krtest {

struct NavFixtureMap {
    std::shared_ptr<V2MapRscFile> rsc;
    std::shared_ptr<V2MapFile> map;
};

enum class NavTerrain {
    Flat,
    Slope,      // columns 100 … 139 at 40°, rising 4 units a tile
    Lake,       // water on the square 60 … 99 × 60 … 99
    FogOverWater,   // the lake under lethal fog (half cells 30 … 49)
    FogOverLand,    // lethal fog over dry land, half cells 100 … 119 (tiles 200 … 239)
    ObjectWall,     // a 12-unit object (20 high) every 2 tiles along row 128, columns 20 … 200
};

// Sides of the fixtures' features, shared with the tests that check them.
constexpr int kNavMapSide = 256;
constexpr int kSlopeFirst = 100, kSlopeLast = 139;
constexpr int kLakeFirst = 60, kLakeLast = 99;
constexpr int kFogLandFirst = 200, kFogLandLast = 239;
constexpr int kWallRow = 128, kWallFirst = 20, kWallLast = 200;

NavFixtureMap makeNavFixtureMap(NavTerrain terrain);
std::string navTerrainName(NavTerrain terrain);

// The grid rows of text make through the pipeline (its log swallowed); see NavGridRows.h.
KRNavData navPipelineGrid(const std::vector<std::string>& rows, int hazardRadius = 0);

} // namespace krtest
