#include "world/KRWorldObjectCollision.h"

#include "ai/core/KRObjectFootprint.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <optional>

namespace {

constexpr std::uint16_t kLastObjectIndex = 65533;
constexpr float kModelToWorld = 1.0f / 16.0f;
constexpr KRFootprintVertical kUnbounded{-1e30f, 1e30f};

float horizontalDistance(const glm::vec3& a, const glm::vec2& b)
{
    return glm::length(glm::vec2(a.x, a.z) - b);
}

float distanceToSegment(const glm::vec2& p, const glm::vec4& segment)
{
    const glm::vec2 a(segment.x, segment.y), b(segment.z, segment.w);
    const glm::vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

// A footprint turned by a tile's rotation about its anchor.
struct WallFrame {
    glm::vec2 anchor;
    float cosine, sine;

    WallFrame(const glm::vec2& a, float rotation) : anchor(a), cosine(std::cos(rotation)), sine(std::sin(rotation)) {}

    glm::vec2 local(const glm::vec3& p) const
    {
        const float dx = p.x - anchor.x, dz = p.z - anchor.y;
        return {dx * cosine - dz * sine, dx * sine + dz * cosine};
    }
    glm::vec3 world(const glm::vec2& d) const { return {d.x * cosine + d.y * sine, 0.0f, -d.x * sine + d.y * cosine}; }
};

// One query's inputs and what it found so far.
struct CollisionSearch {
    glm::vec3 target, current;
    float radius, bodySize;
    glm::vec3 fallbackNormal;
    BodyVertical body;
    ObjectYield yield;
    float targetFeet;
    WorldObjectHit wall;        // blocks from wall footprints
    WorldObjectHit cylinder;    // the deepest cylinder block
    WorldObjectHit yielding;    // the yield fields

    glm::vec3 normalOr(const glm::vec3& direction) const
    {
        const float length = glm::length(direction);
        return length > 0.001f ? direction / length : fallbackNormal;
    }

    void testCylinder(const glm::vec2& centre, float cylinderRadius)
    {
        const float reach = cylinderRadius + radius;
        const float distance = horizontalDistance(target, centre);
        if (distance >= reach || horizontalDistance(current, centre) < reach) {
            return;   // clear of it, or already overlapping: let the body out
        }
        const float depth = reach - distance;
        if (depth <= cylinder.depth) {
            return;
        }
        cylinder.blocked = true;
        cylinder.normal = distance <= 0.001f ? fallbackNormal
                                             : glm::vec3(target.x - centre.x, 0.0f, target.z - centre.y) / distance;
        cylinder.depth = depth;
        cylinder.radius = cylinderRadius;
    }

    void yieldTo(const glm::vec2& centre, float trunk)
    {
        if (horizontalDistance(target, centre) >= trunk + radius) {
            return;
        }
        if (!yielding.yielding || trunk > yielding.yieldRadius) {
            yielding.yielding = true;
            yielding.yieldRadius = trunk;
            yielding.yieldEntering = horizontalDistance(current, centre) >= trunk + radius;
        }
    }

    void testWall(const KRObjectFootprint& footprint, const glm::vec2& anchor, float rotation, std::optional<float> base,
                  std::int32_t objectIndex, float wallRadius)
    {
        const float baseY = base.value_or(0.0f);
        KRFootprintVertical atCurrent = kUnbounded, atTarget = kUnbounded;
        if (base && body.height > 0.0f) {
            const float low = std::min(body.feetY, targetFeet);
            const float span = body.height + std::abs(targetFeet - body.feetY);
            if (span > 0.0f && !(baseY + footprint.bandHigh > low && low + span > baseY + footprint.bandLow)) {
                return;
            }
            atCurrent = {body.feetY - baseY, body.feetY + body.height - baseY};
            atTarget = {targetFeet - baseY, targetFeet + body.height - baseY};
        }
        const WallFrame frame(anchor, rotation);
        const glm::vec2 from = frame.local(current), to = frame.local(target);
        const KRObjectFootprint::Crossing crossing = footprint.segmentEnters(from, to, atCurrent, atTarget);
        if (crossing.kind != KRObjectFootprint::Crossing::kNone) {
            wall.objectIndex = objectIndex;
            wall.enterKind = crossing.kind;
            wall.runBottom = crossing.run.bottom + baseY;
            wall.runTop = crossing.run.top + baseY;
            wall.feetBefore = crossing.fromLow + baseY;
            wall.feetAt = crossing.toLow + baseY;
            const auto nearest = footprint.nearestSolid(from, footprint.cellSize + wallRadius, atTarget);
            wall.crossed = true;
            markWall(footprint, anchor, frame.world(nearest.found ? from - nearest.point : from - to));
            wall.depth = std::max(wall.depth, wallRadius);
            return;
        }
        const auto atTargetNearest = footprint.nearestSolid(to, wallRadius, atTarget);
        if (!atTargetNearest.found) {
            return;
        }
        const auto atCurrentNearest = footprint.nearestSolid(from, wallRadius, atCurrent);
        if (atCurrentNearest.found && atCurrentNearest.distance <= atTargetNearest.distance) {
            return;   // not moving closer
        }
        const float depth = wallRadius - atTargetNearest.distance;
        if (depth <= wall.depth) {
            return;
        }
        const glm::vec2 away = to - atTargetNearest.point;
        markWall(footprint, anchor, atTargetNearest.distance <= 0.001f ? glm::vec3(0.0f) : frame.world(away));
        wall.depth = depth;
    }

    void markWall(const KRObjectFootprint& footprint, const glm::vec2& anchor, const glm::vec3& direction)
    {
        wall.blocked = wall.isWall = wall.hasAnchor = true;
        wall.radius = footprint.reach;
        wall.anchor = anchor;
        wall.normal = normalOr(direction);
    }

    void testModelAt(const V2MapFile& map, const KRWorldModel& model, int x, int y, bool withinCylinderRing,
                     std::int32_t objectIndex)
    {
        const glm::vec3 anchor3 = map.getObjectAnchor(x, y);
        const glm::vec2 anchor(anchor3.x, anchor3.z);
        float base = 0.0f;
        const bool hasBase = map.getObjectBaseY(x, y, base);
        if (model.footprint()) {
            const float rotation = static_cast<float>((map.getFlagsAt(x, y) >> 2) & 3) * std::numbers::pi_v<float> / 2.0f;
            testWall(*model.footprint(), anchor, rotation, hasBase ? std::optional(base) : std::nullopt, objectIndex,
                     radius);
            return;
        }
        const KRWorldModel::ObjectInfo& info = *model.getObjectInfo();
        if (info.radius < 1 || !withinCylinderRing) {
            return;
        }
        const float top = static_cast<float>(info.yHi) * kModelToWorld;
        if (body.stepHeight > 0.0f && hasBase && top + base <= body.feetY + body.stepHeight) {
            return;   // stepped over
        }
        float cylinderRadius = static_cast<float>(info.radius) * kModelToWorld;
        if (yield.strength > 0.0f && model.isYieldable()) {
            const float trunk = std::max(model.boleRadius * kModelToWorld, 0.5f);
            const bool low = yield.maxHeight > 0.0f && top <= yield.maxHeight;
            if (trunk <= yield.strength || low) {
                yieldTo(anchor, trunk);
                return;
            }
            cylinderRadius = std::min(trunk, cylinderRadius);
        }
        if (cylinderRadius < std::max(radius, bodySize) / 4.0f) {
            return;
        }
        testCylinder(anchor, cylinderRadius);
    }

    void testLooseObstacles(const V2MapFile& map)
    {
        const std::uint64_t count = map.looseObstacles.count();
        for (std::uint64_t i = 0; i < count; ++i) {
            const KRLooseObstacle obstacle = map.looseObstacles.entry(i);
            if (obstacle.radius <= 0.0f) {
                continue;
            }
            const bool steppedOver = body.stepHeight > 0.0f && obstacle.top <= body.feetY + body.stepHeight;
            if (body.height > 0.0f) {
                if (!(obstacle.top > body.feetY && body.feetY + body.height > obstacle.bottom) || steppedOver) {
                    continue;
                }
            } else if (steppedOver) {
                continue;
            }
            const glm::vec2 centre(obstacle.x, obstacle.z);
            if (horizontalDistance(target, centre) >= radius + obstacle.radius) {
                continue;
            }
            if (obstacle.yieldAt > 0.0f && yield.strength >= obstacle.yieldAt) {
                yieldTo(centre, obstacle.radius);
            } else {
                testCylinder(centre, obstacle.radius);
            }
        }
    }

    void testPlacedWalls(const V2MapFile& map)
    {
        const float stride = glm::length(glm::vec2(target.x - current.x, target.z - current.z));
        const std::uint64_t count = map.placedWalls.count();
        for (std::uint64_t i = 0; i < count; ++i) {
            const KRPlacedWall placed = map.placedWalls.entry(i);
            if (!placed.footprint) {
                continue;
            }
            const glm::vec2 anchor(placed.anchorX, placed.anchorZ);
            if (horizontalDistance(target, anchor) > stride + placed.footprint->reach + radius) {
                continue;
            }
            float wallRadius = radius;
            const int doorways = std::min<int>(placed.doorwayCount, static_cast<int>(placed.doorways.size()));
            for (int d = 0; d < doorways && radius > 2.0f; ++d) {
                if (distanceToSegment(glm::vec2(target.x, target.z), placed.doorways[d]) <= 4.0f) {
                    wallRadius = 2.0f;   // a large body squeezes through a doorway
                }
            }
            testWall(*placed.footprint, anchor, 0.0f, placed.baseHeight, -1, wallRadius);
        }
    }

    WorldObjectHit result() const
    {
        WorldObjectHit hit = wall.blocked ? wall : cylinder.blocked ? cylinder : WorldObjectHit{};
        hit.yielding = yielding.yielding;
        hit.yieldRadius = yielding.yieldRadius;
        hit.yieldEntering = yielding.yieldEntering;
        return hit;
    }
};

bool insideMap(const V2MapFile& map, int x, int y)
{
    return x >= 0 && y >= 0 && x < map.getWidth() && y < map.getHeight();
}

// The model standing on a tile that the collision tests consider; null for none.
const KRWorldModel* modelOnTile(const V2MapFile& map, const V2MapRscFile& resources, int x, int y, std::uint16_t& index)
{
    index = map.getObjectAt(x + y * map.getWidth());
    if (index > kLastObjectIndex) {
        return nullptr;
    }
    const KRWorldModel* model = resources.getWorldModel(index);
    return model && model->getObjectInfo() ? model : nullptr;
}

} // namespace

WorldObjectHit queryWorldObjectCollision(const V2MapFile* map, const V2MapRscFile* resources, const glm::vec3& target,
                                         const glm::vec3& current, float radius, float bodySize,
                                         const glm::vec3& fallbackNormal, const BodyVertical& body,
                                         const ObjectYield& yield)
{
    if (!map || !resources || radius <= 0.0f) {
        return {};
    }
    const glm::vec2 tile = V2MapFile::getObjectTileAt(target.x, target.z);
    const int tileX = static_cast<int>(tile.x), tileY = static_cast<int>(tile.y);
    const float tileLength = map->getTileLength();
    const int ring = radius > tileLength ? 2 : 1;
    const float reach = resources->getMaxFootprintReach();
    const int search = reach > 0.0f ? std::max(ring, static_cast<int>(std::ceil((reach + radius) / tileLength))) : ring;
    CollisionSearch query{target, current, radius, bodySize, fallbackNormal, body, yield,
                          std::isnan(body.targetFeetY) ? body.feetY : body.targetFeetY, {}, {}, {}};
    for (int dx = -search; dx <= search; ++dx) {
        for (int dy = -search; dy <= search; ++dy) {
            const int x = tileX + dx, y = tileY + dy;
            std::uint16_t index = 0;
            const KRWorldModel* model = insideMap(*map, x, y) ? modelOnTile(*map, *resources, x, y, index) : nullptr;
            if (model) {
                query.testModelAt(*map, *model, x, y, std::abs(dx) <= ring && std::abs(dy) <= ring, index);
            }
        }
    }
    query.testLooseObstacles(*map);
    query.testPlacedWalls(*map);
    return query.result();
}

WallBreach findWallBreach(const V2MapFile* map, const V2MapRscFile* resources, const glm::vec3& position, float height)
{
    const float reach = resources ? resources->getMaxFootprintReach() : 0.0f;
    if (!map || reach <= 0.0f) {
        return {};
    }
    const int c = static_cast<int>(std::ceil(reach / map->getTileLength()));
    const glm::vec2 tile = V2MapFile::getObjectTileAt(position.x, position.z);
    for (int dy = -c - 1; dy <= c + 1; ++dy) {
        for (int dx = -c - 1; dx <= c + 1; ++dx) {
            const int x = static_cast<int>(tile.x) + dx, y = static_cast<int>(tile.y) + dy;
            std::uint16_t index = 0;
            const KRWorldModel* model = insideMap(*map, x, y) ? modelOnTile(*map, *resources, x, y, index) : nullptr;
            float base = 0.0f;
            if (!model || !model->footprint() || !map->getObjectBaseY(x, y, base)) {
                continue;
            }
            const KRObjectFootprint& footprint = *model->footprint();
            const float wallBottom = base + footprint.bandLow, wallTop = base + footprint.bandHigh;
            if (height > 0.0f && !(wallTop > position.y && position.y + height > wallBottom)) {
                continue;
            }
            const glm::vec3 anchor = map->getObjectAnchor(x, y);
            const float rotation = static_cast<float>((map->getFlagsAt(x, y) >> 2) & 3) * std::numbers::pi_v<float> / 2.0f;
            const glm::vec2 local = WallFrame(glm::vec2(anchor.x, anchor.z), rotation).local(position);
            const KRFootprintVertical band = height > 0.0f ? KRFootprintVertical{position.y - base, position.y + height - base}
                                                           : kUnbounded;
            if (!footprint.solidAt(local, band)) {
                continue;
            }
            WallBreach breach{true, index, {x, y}, wallBottom, wallTop, 0.0f, 0.0f};
            for (const KRObjectFootprint::Run& run : footprint.runsAt(local)) {
                if (run.top > band.low + footprint.cellSize && run.bottom < band.high) {
                    breach.runBottom = run.bottom + base;
                    breach.runTop = run.top + base;
                    break;
                }
            }
            return breach;
        }
    }
    return {};
}

void logYieldableTrunks(const V2MapRscFile* resources)
{
    if (!resources) {
        return;
    }
    int models = 0;
    std::size_t placements = 0;
    for (int index = 0; index < resources->getWorldModelCount(); ++index) {
        const KRWorldModel* model = resources->getWorldModel(index);
        if (!model || !model->isYieldable() || model->getObjectInfo()->radius <= 0 || model->getPlacementCount() == 0) {
            continue;
        }
        const KRWorldModel::ObjectInfo& info = *model->getObjectInfo();
        char line[256];
        std::snprintf(line, sizeof line, " radius %.1f trunk %.1f bole %.1f tall %.1f x%zu\n",
                      info.radius * kModelToWorld, model->trunkRadius * kModelToWorld, model->boleRadius * kModelToWorld,
                      info.yHi * kModelToWorld, model->getPlacementCount());
        std::cout << "[Yield] #" << index << ' ' << model->name << line;
        ++models;
        placements += model->getPlacementCount();
    }
    std::cout << "[Yield] " << models << " swaying model(s) with a collision radius, " << placements << " placement(s)\n";
}
