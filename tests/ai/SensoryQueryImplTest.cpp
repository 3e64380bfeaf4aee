// The steering sensory query: terrain-only sight, cover of leafy objects and vegetation flags.
#include "SteeringFixtureMaps.h"

#include "ai/SensoryQueryImpl.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using krtest::makeSteeringMap;
using krtest::SteeringTerrain;

ai::SensoryQueryImpl sensesOver(SteeringTerrain terrain)
{
    krtest::SteeringMap fixture = makeSteeringMap(terrain);
    return ai::SensoryQueryImpl(std::move(fixture.map), std::move(fixture.rsc));
}

TEST(SensoryQueryImpl, LineOfSightSamplesTheGroundBetweenThePoints)
{
    const ai::SensoryQueryImpl ramp = sensesOver(SteeringTerrain::Ramp);
    struct Case {
        glm::vec3 from, to;
        bool visible;
        const char* what;
    };
    // Heights sit at tile centres: the ramp starts at x 1608 and rises 1.25 a unit; the ground
    // before it lies at 128.
    const Case cases[] = {
        {{1800.0f, 0.0f, 800.0f}, {1800.9f, 0.0f, 800.0f}, true, "closer than 1 unit: deep under the ramp"},
        {{1590.0f, 128.0f, 800.0f}, {1610.0f, 128.0f, 800.0f}, true, "20 units: only the flat midpoint is tested"},
        {{1590.0f, 128.0f, 800.0f}, {1630.0f, 128.0f, 800.0f}, false, "40 units: the ramp rises into the line"},
        {{800.0f, 120.0f, 800.0f}, {820.0f, 120.0f, 800.0f}, false, "a line under flat ground"},
        {{800.0f, 127.0f, 800.0f}, {1500.0f, 127.0f, 800.0f}, true, "within the 2-unit allowance"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ramp.hasLineOfSight(c.from, c.to), c.visible) << c.what;
    }
    const ai::SensoryQueryImpl none(nullptr, nullptr);
    EXPECT_TRUE(none.hasLineOfSight({0, -500, 0}, {900, -500, 900}));
    EXPECT_EQ(none.getCoverFactorAt({0, 0, 0}), 0.0f);
    EXPECT_FALSE(none.isInVegetation({0, 0, 0}));
    EXPECT_EQ(none.getLightLevelAt({0, 0, 0}), 1.0f);
}

TEST(SensoryQueryImpl, LeafyObjectsHideABodyByDistanceAndHeight)
{
    const ai::SensoryQueryImpl wall = sensesOver(SteeringTerrain::LeafyWall);
    // The object of cell (40, 128) is anchored at (656, 2064), the last one (cell 200) at
    // (3216, 2064); a canopy reaches 32 units, full within 19.2, and its top stands 25 high.
    struct Case {
        glm::vec3 position;
        float cover;
        const char* what;
    };
    const Case cases[] = {
        {{656.0f, 128.0f, 2064.0f}, 1.0f, "at the anchor, at ground level (counts as 14.5 tall)"},
        {{3238.0f, 128.0f, 2064.0f}, 0.78125f, "22 units past the wall's end: in the fading rim"},
        {{656.0f, 128.0f, 2200.0f}, 0.0f, "beyond the canopy"},
        {{656.0f, 168.0f, 2064.0f}, 0.25f, "a body 40 tall: the top reaches 0.625 of it"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wall.getCoverFactorAt(c.position), c.cover, 1e-4f) << c.what;
    }
}

TEST(SensoryQueryImpl, VegetationFollowsTheObjectInfoFlags)
{
    auto rsc = std::make_shared<V2MapRscFile>();
    std::vector<std::unique_ptr<KRWorldModel>> models;
    for (const std::int32_t flags : {0x80, 0x100, 0x40, 0x0, 0x140}) {
        KRWorldModel::ObjectInfo info;
        info.flags = flags;
        models.push_back(std::make_unique<KRWorldModel>(info));
    }
    rsc->setWorldModels(std::move(models));
    krtest::LegacyMapWriter writer(KRMapType::Small);
    for (int i = 0; i < 5; ++i) {
        writer.object(10 + 2 * i, 10, static_cast<std::uint16_t>(i));
    }
    writer.landing(20, 10);
    const std::string bytes = writer.bytes();
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto map = std::make_shared<V2MapFile>(KRMapType::Small, view, "flags.map", rsc, false);
    const ai::SensoryQueryImpl senses(map, rsc);
    const bool expected[] = {true, true, false, true, true};
    for (int i = 0; i < 5; ++i) {
        // The object of cell (x, 10) covers world x from (x + 0.5) to (x + 1.5) tiles.
        const glm::vec3 over((10 + 2 * i + 1) * 16.0f, 0.0f, 11 * 16.0f);
        EXPECT_EQ(senses.isInVegetation(over), expected[i]) << "model " << i;
    }
    EXPECT_FALSE(senses.isInVegetation({21 * 16.0f, 0.0f, 11 * 16.0f})) << "a landing cell holds no object";
    EXPECT_FALSE(senses.isInVegetation({30 * 16.0f, 0.0f, 11 * 16.0f})) << "an empty cell";
}

} // namespace
