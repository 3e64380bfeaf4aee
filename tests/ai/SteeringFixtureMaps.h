// 256 × 256 legacy maps for the steering tests: flat ground, a steep ramp, a lake with a deep and
// a shallow half, and a wall of leafy objects, each with its resource set. Ground lies at raw
// height 32 (128 world units) outside the features.
#pragma once
#include <memory>

class V2MapFile;
class V2MapRscFile;

namespace krtest {

enum class SteeringTerrain {
    Flat,
    Ramp,    // columns 100 … 139 rise 5 raw steps (20 units) a tile; their slope table says 47.5°
    Lake,    // water on 60 … 99 × 60 … 99: columns 60 … 79 are 80 units deep, 80 … 99 are 8 deep
    LeafyWall,   // a leafy object (canopy radius 2 tiles, 25 high, flags 0x80) every 2 tiles of row 128,
                 // columns 20 … 200, blocking bodies up to 24 units above the ground
};

struct SteeringMap {
    std::shared_ptr<V2MapRscFile> rsc;
    std::shared_ptr<V2MapFile> map;
};

constexpr float kSteeringTile = 16.0f;
constexpr float kSteeringGround = 128.0f;
constexpr int kRampFirst = 100, kRampLast = 139;
constexpr float kRampTableAngle = 47.5f;
constexpr int kSteerLakeFirst = 60, kSteerLakeLast = 99, kDeepLast = 79;
constexpr float kDeepWater = 80.0f, kShallowWater = 8.0f;
constexpr int kLeafyRow = 128, kLeafyFirst = 20, kLeafyLast = 200;

SteeringMap makeSteeringMap(SteeringTerrain terrain);

} // namespace krtest
