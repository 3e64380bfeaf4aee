// How far a light reaches over a small map: the ground stops it at the first sample below it,
// a trunk at a sample inside its radius, and samples 4 units apart step over a trunk between them.
#include "render/KRLightReach.h"

#include <memory>
#include <span>

#include <gtest/gtest.h>

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscModelWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"
#include "world/core/KRWorldModel.h"

namespace light_reach_test {

constexpr int kTreeX = 20, kTreeY = 30;

class LightReach : public testing::Test {
protected:
    void SetUp() override
    {
        KRTexture::setDevice(&device);
        // A narrow, tall block: a trunk of radius about 1.4 world units.
        const std::string rscBytes =
            krtest::LegacyRscWriter(2).model(krtest::LegacyRscModelWriter::block({16, 320, 16}, 0x7FFF)).bytes();
        resources = std::make_shared<V2MapRscFile>(
            device, KRMapType::Small,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rscBytes.data()), rscBytes.size()),
            "AREA.RSC", folder.path().string());
        const std::string mapBytes = krtest::LegacyMapWriter(KRMapType::Small).object(kTreeX, kTreeY, 0).bytes();
        map = std::make_shared<V2MapFile>(
            KRMapType::Small,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(mapBytes.data()), mapBytes.size()),
            "TERRAIN.MAP", resources, false);
    }
    void TearDown() override { KRTexture::setDevice(nullptr); }

    krtest::RecordingDevice device;
    krtest::ModelDeviceScope models{device};
    krtest::TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
};

TEST_F(LightReach, StopsAtTheGroundOrATrunkSampledInsideItsRadius)
{
    const KRWorldModel* tree = resources->getWorldModel(0);
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->trunkRadius / 16.0f, 1.0f);
    ASSERT_LT(tree->trunkRadius / 16.0f, 2.0f);
    const glm::vec3 anchor = map->getObjectAnchor(kTreeX, kTreeY);
    const float ground = map->getHeightAtWorldPosition(anchor);
    const glm::vec3 eastward(1.0f, 0.0f, 0.0f);
    const glm::vec3 chest(0.0f, ground + 5.0f, 0.0f);
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        float maxDistance, expected;
    };
    const Case cases[] = {
        {"a short light is never cut", anchor + chest - eastward * 4.0f, eastward, 6.0f, 6.0f},
        {"the first sample under the ground", anchor + glm::vec3(0, ground + 3.0f, 40), {0, -1, 0}, 50.0f, 6.0f},
        {"a trunk on a sample", anchor + chest - eastward * 26.0f, eastward, 100.0f, 26.0f},
        {"a trunk between two samples is missed", anchor + chest - eastward * 28.0f, eastward, 100.0f, 100.0f},
        {"over the top of the trunk", anchor + glm::vec3(0, ground + tree->boundsMax.y / 16.0f + 1.0f, 0) - eastward * 26.0f,
         eastward, 100.0f, 100.0f},
        {"nothing in the way", anchor + chest + glm::vec3(0, 0, 40), eastward, 100.0f, 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(KRLightReach::along(*map, *resources, c.origin, c.direction, c.maxDistance), c.expected)
            << c.what;
}

} // namespace light_reach_test
