// Box queries of the static object manager: rays, capsules, push-out and the highest box.
#include <gtest/gtest.h>

#include "world/StaticObjectFixture.h"

namespace static_object_queries_test {

using krtest::StaticObjectFixture;

// Without a map a tile is 256 units: cubes of 16 units, centred at (256·x, y, 256·z).
class StaticObjectQueries : public testing::Test {
protected:
    void place(std::vector<ConfigStaticObject> objects) { f.manager.addLayer(objects, StaticLayerCulling::None); }

    ConfigStaticObject cubeAt(const glm::vec3& tiles, const std::string& material = "stone")
    {
        return StaticObjectFixture::place(cube, tiles, ConfigStaticObject::Box, material);
    }

    StaticObjectFixture f;
    std::string cube = f.cube();
};

TEST_F(StaticObjectQueries, Rays)
{
    ConfigStaticObject passable = cubeAt({4, 0, 0}, "glass");
    passable.blocksShots = false;
    ConfigStaticObject ghost = cubeAt({6, 0, 0}, "ghost");
    ghost.collisionEnabled = false;
    place({cubeAt({0, 0, 0}, "first"), cubeAt({0, 0, 0}, "second"), passable, ghost});

    struct Case {
        const char* what;
        glm::vec3 from, to;
        float maxDistance;
        bool onlyShotBlockers;
        bool hit;
        float distance;
        glm::vec3 normal;
        const char* material;
    };
    const float d = std::sqrt(2.0f) * 12.0f;
    const Case cases[] = {
        {"from inside: the exit", {0, 0, 0}, {100, 0, 0}, 0, true, true, 8.0f, {1, 0, 0}, "first"},
        {"a box behind the start", {20, 0, 0}, {100, 0, 0}, 0, true, false, 0, {}, ""},
        {"zero-length ray", {-20, 0, 0}, {-20.00005f, 0, 0}, 0, true, false, 0, {}, ""},
        {"equally far: the first found", {-100, 0, 0}, {100, 0, 0}, 0, true, true, 92.0f, {-1, 0, 0}, "first"},
        {"max distance short of the box", {-100, 0, 0}, {100, 0, 0}, 50, true, false, 0, {}, ""},
        {"negative max distance: the whole segment", {-100, 0, 0}, {100, 0, 0}, -1, true, true, 92.0f, {-1, 0, 0}, "first"},
        {"max distance past the end", {-100, 0, 0}, {-95, 0, 0}, 1000, true, false, 0, {}, ""},
        {"an edge: x before y", {-20, 20, 0}, {0, 0, 0}, 0, true, true, d, {-1, 0, 0}, "first"},
        {"an edge: y before z", {0, 20, -20}, {0, 0, 0}, 0, true, true, d, {0, 1, 0}, "first"},
        {"a corner: x first", {-20, 20, -20}, {0, 0, 0}, 0, true, true, std::sqrt(3.0f) * 12.0f, {-1, 0, 0}, "first"},
        {"from below", {0, -50, 0}, {0, 50, 0}, 0, true, true, 42.0f, {0, -1, 0}, "first"},
        {"shot blockers only skip glass", {1024, 50, 0}, {1024, -50, 0}, 0, true, false, 0, {}, ""},
        {"every box: glass", {1024, 50, 0}, {1024, -50, 0}, 0, false, true, 42.0f, {0, 1, 0}, "glass"},
        {"collision off: never", {1536, 50, 0}, {1536, -50, 0}, 0, false, false, 0, {}, ""},
    };
    for (const Case& c : cases) {
        const StaticRaycastHit hit = f.manager.raycast(c.from, c.to, c.maxDistance, c.onlyShotBlockers);
        ASSERT_EQ(hit.hit, c.hit) << c.what;
        if (!c.hit) {
            EXPECT_EQ(hit.material, "default");
            EXPECT_EQ(hit.entryIndex, -1);
            continue;
        }
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
        EXPECT_EQ(hit.normal, c.normal) << c.what;
        EXPECT_EQ(hit.material, c.material) << c.what;
        ASSERT_NE(hit.object, nullptr);
        EXPECT_EQ(hit.object->material, c.material);
    }
}

TEST_F(StaticObjectQueries, SlabDistances)
{
    const WorldAABB box{{-1, -1, -1}, {1, 1, 1}};
    EXPECT_FLOAT_EQ(KRStaticObjectManager::rayAABBIntersect({-5, 0, 0}, {1, 0, 0}, box), 4.0f);
    EXPECT_FLOAT_EQ(KRStaticObjectManager::rayAABBIntersect({0, 0, 0}, {0, 0, 1}, box), 1.0f);
    EXPECT_FLOAT_EQ(KRStaticObjectManager::rayAABBIntersect({5, 0, 0}, {1, 0, 0}, box), -1.0f);
    EXPECT_FLOAT_EQ(KRStaticObjectManager::rayAABBIntersect({-5, 2, 0}, {1, 0, 0}, box), -1.0f);
    EXPECT_TRUE(KRStaticObjectManager::aabbIntersectsAABB(box, {{1, 1, 1}, {2, 2, 2}})) << "touching boxes intersect";
    EXPECT_FALSE(KRStaticObjectManager::aabbIntersectsAABB(box, {{1, 1, 1.01f}, {2, 2, 2}}));
}

TEST_F(StaticObjectQueries, CapsulesRestOnTopsAndArePushedOut)
{
    ConfigStaticObject low = cubeAt({2, 0, 0}, "fence");
    low.blocksMovement = false;
    place({cubeAt({0, 0, 0}), low});

    struct Overlap {
        const char* what;
        glm::vec3 bottom;
        bool onlyMovement, collides;
    };
    const Overlap overlaps[] = {
        {"resting exactly on the top", {0, 8, 0}, true, true},
        {"just above the top", {0, 8.01f, 0}, true, false},
        {"beside, touching", {9, 0, 0}, true, true},
        {"beside, clear", {9.01f, 0, 0}, true, false},
        {"in a box that lets the hunter through", {512, 0, 0}, true, false},
        {"in that box, every object", {512, 0, 0}, false, true},
    };
    for (const Overlap& c : overlaps)
        EXPECT_EQ(f.manager.checkCapsuleCollision(c.bottom, 1.0f, 10.0f, c.onlyMovement), c.collides) << c.what;

    struct Push {
        const char* what;
        glm::vec3 bottom;
        glm::vec3 push;
    };
    const Push pushes[] = {
        {"deeper along z: out along x, away from the centre", {6, 0, 1}, {3, 0, 0}},
        {"the other side", {-6, 0, 1}, {-3, 0, 0}},
        {"deeper along x: out along z", {1, 0, -6.5f}, {0, 0, -2.5f}},
        {"at the centre: a tie pushes toward +z", {0, 0, 0}, {0, 0, 9}},
        {"clear of every box", {0, 30, 0}, {0, 0, 0}},
    };
    for (const Push& c : pushes) EXPECT_EQ(f.manager.getCapsulePushOut(c.bottom, 1.0f, 10.0f, true), c.push) << c.what;
    EXPECT_EQ(f.manager.getCapsulePushOut({512, 0, 0}, 1.0f, 10.0f, true), glm::vec3(0.0f));
}

TEST_F(StaticObjectQueries, TheHighestBoxOverAGroundPoint)
{
    ConfigStaticObject tall = cubeAt({0, 20, 0});
    tall.scale = {0.5f, 1, 0.5f};
    place({cubeAt({0, 0, 0}), tall});
    WorldAABB box{{1, 2, 3}, {4, 5, 6}};
    ASSERT_TRUE(f.manager.getObjectBoundsAt(0, 0, box));
    EXPECT_FLOAT_EQ(box.max.y, 28.0f);
    ASSERT_TRUE(f.manager.getObjectBoundsAt(7, 0, box)) << "outside the tall one, inside the low one";
    EXPECT_FLOAT_EQ(box.max.y, 8.0f);
    const WorldAABB untouched{{1, 2, 3}, {4, 5, 6}};
    box = untouched;
    EXPECT_FALSE(f.manager.getObjectBoundsAt(100, 0, box));
    EXPECT_EQ(box.min, untouched.min);
    place({cubeAt({0, 50, 0})});
    ASSERT_TRUE(f.manager.getObjectBoundsAt(0, 0, box)) << "a new layer shows at the next query";
    EXPECT_FLOAT_EQ(box.max.y, 58.0f);
}

} // namespace static_object_queries_test
