// The rain occlusion map drawn on OpenGL and read through the depth probe: the ground under a
// placed block is covered, the ground beside it and beyond the map's 400-unit square is not.
#include "GLDepthProbe.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "player/core/Transform.h"
#include "render/KRRainOcclusionMap.h"
#include "support/LegacyRscModelWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <span>

namespace rain_occlusion_render {

constexpr int kSide = 64;

TEST(RainOcclusionRender, TheGroundUnderABlockIsCoveredBesideItAndOutsideTheMapItIsNot)
{
    KR_OPEN_GL(gl, kSide, kSide);
    KRRhiDevice& device = gl->device();
    krtest::ModelDeviceScope models{device};
    krtest::TempDirectory folder;
    const std::string bytes =
        krtest::LegacyRscWriter(0).texture(1).model(krtest::LegacyRscModelWriter::block({320, 320, 320}, 0x7C00)).bytes();
    testing::internal::CaptureStdout();
    auto resources = std::make_shared<V2MapRscFile>(
        device, KRMapType::Small,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "AREA.RSC",
        folder.path().string());
    KRShadowManager manager(KRShadowMapSizes{16, 16, 16});
    manager.initialize(device, "shaders");
    KRRainOcclusionMap occlusion(device, 256);
    testing::internal::GetCapturedStdout();
    KRWorldModel& block = *resources->getWorldModel(0);
    block.addNear(Transform(glm::vec3(0.0f, 30.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f / 16.0f))); // 40 units a side
    block.updateNearInstances();

    occlusion.update(glm::vec3(0.0f), 200.0f, 300.0f);
    occlusion.renderCasters(manager.instancedShadowProgram.get(), resources.get(), 0.0f, {1.0f, 0.0f}, 0.0f);
    krtest::GLDepthProbe probe(*gl, folder.path());
    const float half = 240.0f; // the probe looks past the map's edge at 200
    const auto image = probe.sample(occlusion.depthTexture(), occlusion.lightSpaceMatrix(), half);
    EXPECT_FALSE(probe.lit(image, half, 0.0f, 0.0f)) << "under the block, 30 units up";
    EXPECT_TRUE(probe.lit(image, half, 100.0f, 0.0f)) << "beside it";
    EXPECT_TRUE(probe.lit(image, half, 0.0f, 225.0f)) << "outside the 400-unit square";
}

} // namespace rain_occlusion_render
