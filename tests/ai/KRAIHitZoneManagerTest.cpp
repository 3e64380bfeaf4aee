// Creature hit zones: the body capsule following position, heading, scale and fitting; the world
// box that replaces the zones when animation bounds are given; and the shared capsule ray test,
// checked against a brute-force march along seeded random rays.
#include "ai/KRAIHitZoneManager.h"
#include "ai/KRRayCapsule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <glm/geometric.hpp>

namespace {

constexpr float kTolerance = 1e-4f;

void expectNearZone(const glm::vec3& actual, const glm::vec3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// A body capsule of radius 1 from y 0.2 to y 1.8 in the model frame, standing at (10, 0, 20).
KRAIHitZoneManager standingBody(const MeshAabb* bounds = nullptr)
{
    KRAIHitZoneManager zones;
    zones.setupHitZones("stag", 1.0f, nullptr, 1.0f, 2.0f, 1.0f);
    zones.updateHitZones({10.0f, 0.0f, 20.0f}, 0.0f, glm::vec3(1.0f), false, 0.0f, 0.0f, bounds, 0.0f);
    return zones;
}

TEST(HitZones, SetupGivesOneBodyCapsuleThatFollowsTheCreature)
{
    KRAIHitZoneManager zones;
    EXPECT_EQ(zones.scale(), 1.0f);
    zones.setupHitZones("stag", 2.5f, nullptr, 0.5f, 1.0f, 3.0f);
    ASSERT_EQ(zones.zones().size(), 1u);
    const AIHitZone& body = zones.zones().front();
    EXPECT_EQ(body.name, "body");
    EXPECT_EQ(body.kind, 3);
    EXPECT_EQ(body.shape, AIHitZone::Capsule);
    expectNearZone(body.localStart, {0.0f, 2.6f, 0.0f}, "start");
    expectNearZone(body.localEnd, {0.0f, 3.4f, 0.0f}, "end");
    EXPECT_EQ(zones.scale(), 2.5f);

    struct MoveCase {
        const char* what;
        glm::vec3 position;
        float heading;
        glm::vec3 scale;
        bool fit;
        float targetRadius, targetCenterY;
        glm::vec3 start, end;
        float radius;
    };
    const MoveCase cases[] = {
        {"scaled upright", {1, 2, 3}, 0.0f, {2, 2, 2}, false, 0, 0, {1, 7.2f, 3}, {1, 8.8f, 3}, 1.0f},
        {"fit radius and centre", {0, 0, 0}, 0.0f, {1, 1, 1}, true, 2.0f, 1.0f, {0, 0.6f, 0}, {0, 1.4f, 0}, 2.0f},
        {"fit ignored without a target", {0, 0, 0}, 0.0f, {1, 1, 1}, true, 0.0f, 1.0f, {0, 2.6f, 0}, {0, 3.4f, 0}, 0.5f},
        {"fit radius uses scale x", {0, 0, 0}, 0.0f, {3, 1, 1}, true, 1.0f, 3.0f, {0, 2.6f, 0}, {0, 3.4f, 0}, 3.0f},
    };
    for (const MoveCase& c : cases) {
        zones.updateHitZones(c.position, c.heading, c.scale, c.fit, c.targetRadius, c.targetCenterY, nullptr, 0.0f);
        const AIHitZone& moved = zones.zones().front();
        expectNearZone(moved.worldStart, c.start, c.what);
        expectNearZone(moved.worldEnd, c.end, c.what);
        EXPECT_NEAR(moved.worldRadius, c.radius, kTolerance) << c.what;
    }
}

TEST(HitZones, FittingRadiusTwoOnModelRadiusOneAtScaleOneAndAHalfGivesThree)
{
    KRAIHitZoneManager zones;
    zones.setupHitZones("boar", 1.0f, nullptr, 1.0f, 1.0f, 0.5f);
    zones.updateHitZones({}, 0.3f, {1.5f, 1.0f, 1.0f}, true, 2.0f, 0.5f, nullptr, 0.0f);
    EXPECT_FLOAT_EQ(zones.zones().front().worldRadius, 3.0f);
}

TEST(HitZones, ZeroModelRadiusIsNotFittedIntoANonNumber)
{
    KRAIHitZoneManager zones;
    zones.setupHitZones("mod creature", 1.0f, nullptr, 0.0f, 1.0f, 0.5f);
    zones.updateHitZones({}, 0.0f, glm::vec3(1.0f), true, 2.0f, 0.5f, nullptr, 0.0f);
    EXPECT_EQ(zones.zones().front().worldRadius, 0.0f);
    EXPECT_FALSE(zones.raycast({-5, 0.5f, 0.5f}, {5, 0.5f, 0.5f}).hit);
}

TEST(HitZones, ZoneRayCasts)
{
    const KRAIHitZoneManager zones = standingBody();
    struct RayCase {
        const char* what;
        glm::vec3 from, to;
        bool hit;
        float distance;
        glm::vec3 point, normal;
    };
    const RayCase cases[] = {
        {"side of the capsule", {0, 1, 20}, {20, 1, 20}, true, 9.0f, {9, 1, 20}, {-1, 0, 0}},
        {"top cap from above", {10, 10, 20}, {10, -5, 20}, true, 7.2f, {10, 2.8f, 20}, {0, 1, 0}},
        {"grazing exactly at the radius", {5, 1, 21}, {15, 1, 21}, true, 5.0f, {10, 1, 21}, {0, 0, 1}},
        {"starts inside", {10.3f, 1, 20}, {30, 1, 20}, true, 0.0f, {10.3f, 1, 20}, {1, 0, 0}},
        {"stops short of the body", {0, 1, 20}, {8.5f, 1, 20}, false, 0, {}, {}},
        {"passes beside", {0, 1, 22}, {20, 1, 22}, false, 0, {}, {}},
        {"shorter than a millimetre, even inside", {10, 1, 20}, {10.0005f, 1, 20}, false, 0, {}, {}},
    };
    for (const RayCase& c : cases) {
        const HitZoneRaycastResult result = zones.raycast(c.from, c.to);
        ASSERT_EQ(result.hit, c.hit) << c.what;
        if (!c.hit) {
            EXPECT_EQ(result.zoneIndex, -1) << c.what;
            EXPECT_EQ(result.zoneKind, 3) << c.what;
            EXPECT_EQ(result.zoneFactor, 1.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(result.distance, c.distance, kTolerance) << c.what;
        expectNearZone(result.point, c.point, c.what);
        expectNearZone(result.normal, c.normal, c.what);
        EXPECT_EQ(result.zoneIndex, 0) << c.what;
        EXPECT_EQ(result.zoneName, "body") << c.what;
    }
}

TEST(HitZones, WorldBoxReplacesTheZonesWhenBoundsHaveThickness)
{
    const MeshAabb bounds{{-1.0f, 0.0f, -2.0f}, {1.0f, 2.0f, 2.0f}};
    const KRAIHitZoneManager boxed = standingBody(&bounds);
    ASSERT_TRUE(boxed.hasBox());
    expectNearZone(boxed.boxMin(), {9, 0, 18}, "box min");
    expectNearZone(boxed.boxMax(), {11, 2, 22}, "box max");

    struct BoxCase {
        const char* what;
        glm::vec3 from, to;
        float distance;
    };
    const BoxCase hits[] = {
        {"side edge, beside the capsule", {0, 1, 21.5f}, {20, 1, 21.5f}, 9.0f},
        {"from below", {9.5f, -4, 21.5f}, {9.5f, 4, 21.5f}, 4.0f},
        {"from inside", {10, 1, 20}, {20, 1, 20}, 0.0f},
    };
    for (const BoxCase& c : hits) {
        const HitZoneRaycastResult result = boxed.raycast(c.from, c.to);
        ASSERT_TRUE(result.hit) << c.what;
        EXPECT_NEAR(result.distance, c.distance, kTolerance) << c.what;
        EXPECT_EQ(result.zoneName, "body") << c.what;
        EXPECT_EQ(result.zoneIndex, 0) << c.what;
        expectNearZone(result.normal, {0, 1, 0}, c.what);
    }
    EXPECT_FALSE(boxed.raycast({12, 1, 0}, {12, 1, 40}).hit) << "parallel ray outside the x slab";

    for (const MeshAabb& flat : {MeshAabb{{-1, 0, -2}, {1, 0, 2}}, MeshAabb{{-1, 0, 0}, {1, 2, 0.00005f}},
                                 MeshAabb{{0, 0, -2}, {0, 2, 2}}}) {
        const KRAIHitZoneManager zonesOnly = standingBody(&flat);
        EXPECT_FALSE(zonesOnly.hasBox());
        EXPECT_FALSE(zonesOnly.raycast({0, 1, 21.5f}, {20, 1, 21.5f}).hit) << "the capsule alone is tested";
        EXPECT_NEAR(zonesOnly.raycast({0, 1, 20}, {20, 1, 20}).distance, 9.0f, kTolerance);
    }
}

TEST(HitZones, WorldBoxTurnsWithHeadingAndWidensWhenTilted)
{
    const MeshAabb bounds{{-1.0f, 0.0f, -2.0f}, {1.0f, 2.0f, 2.0f}};
    KRAIHitZoneManager zones;
    zones.setupHitZones("stag", 1.0f, nullptr, 1.0f, 2.0f, 1.0f);
    zones.updateHitZones({}, std::numbers::pi_v<float> / 2.0f, {2, 1, 1}, false, 0, 0, &bounds, 0.0f);
    expectNearZone(zones.boxMin(), {-2, 0, -2}, "turned a quarter");
    expectNearZone(zones.boxMax(), {2, 2, 2}, "turned a quarter");

    zones.updateHitZones({}, 0.0f, glm::vec3(1.0f), false, 0, 0, &bounds, std::numbers::pi_v<float> / 3.0f);
    const float widen = 2.0f * 3.0f * std::sin(std::numbers::pi_v<float> / 6.0f);   // farthest corner 3 away
    expectNearZone(zones.boxMin(), {-1 - widen, -widen, -2 - widen}, "tilted");
    expectNearZone(zones.boxMax(), {1 + widen, 2 + widen, 2 + widen}, "tilted");
}

// The distance from p to segment a-b.
float segmentDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 axis = b - a;
    const float t = std::clamp(glm::dot(p - a, axis) / glm::dot(axis, axis), 0.0f, 1.0f);
    return glm::length(p - (a + t * axis));
}

TEST(HitZones, CapsuleTestAgreesWithABruteForceMarchAlongRandomRays)
{
    const glm::vec3 a{0.0f, 0.0f, 0.0f}, b{0.5f, 2.0f, -0.3f};
    const float radius = 0.7f, maxDistance = 8.0f, step = 0.0005f;   // the march's stride
    std::mt19937 random(2907);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    int hits = 0, checked = 0;
    for (int ray = 0; ray < 300; ++ray) {
        const glm::vec3 origin{coordinate(random), coordinate(random), coordinate(random)};
        const glm::vec3 towards{coordinate(random) * 0.5f, coordinate(random) * 0.5f + 1.0f, coordinate(random) * 0.5f};
        const glm::vec3 direction = glm::normalize(towards - origin);
        float marched = -1.0f, closest = 1e9f;
        for (int i = 0; i * step <= maxDistance; ++i) {
            const float t = static_cast<float>(i) * step;
            const float gap = segmentDistance(origin + t * direction, a, b);
            closest = std::min(closest, gap);
            if (marched < 0.0f && gap <= radius) {
                marched = t;
            }
        }
        if (std::fabs(closest - radius) < 0.01f) {
            continue;   // a near-graze the march cannot settle
        }
        ++checked;
        const KRRayCapsule::Hit hit = KRRayCapsule::intersect(origin, direction, maxDistance, a, b, radius);
        ASSERT_EQ(hit.hit, marched >= 0.0f) << "ray " << ray;
        if (hit.hit) {
            ++hits;
            EXPECT_NEAR(hit.distance, marched, 2.0f * step) << "ray " << ray;
            EXPECT_NEAR(segmentDistance(hit.point, a, b), radius, marched == 0.0f ? radius : 1e-3f) << "ray " << ray;
        }
    }
    EXPECT_GT(hits, 50) << "the rays aim near the capsule, so many should strike it";
    EXPECT_GT(checked - hits, 20) << "and some should miss";

    float distance = -1.0f;
    glm::vec3 point{0.0f};
    EXPECT_TRUE(KRAIHitZoneManager::raySphereIntersect({0, 0, -5}, {0, 0, 1}, 10.0f, {0, 0, 0}, 1.0f, distance, point));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_FALSE(KRAIHitZoneManager::raySphereIntersect({0, 0, -5}, {0, 0, 1}, 3.9f, {0, 0, 0}, 1.0f, distance, point))
        << "beyond the maximum distance";
}

} // namespace
