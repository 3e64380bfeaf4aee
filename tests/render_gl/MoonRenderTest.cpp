// A celestial body on OpenGL: a generated flat model drawn toward a direction straight ahead shows
// as a bright square centred on the screen whose half side subtends half its apparent diameter.
#include "GLTestContext.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/Camera.h"
#include "render/KRMoonRenderer.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(MoonRender, TheBodyStandsAtItsProjectedCentreAndApparentSize)
{
    constexpr int kSide = 64;
    KR_OPEN_GL(gl, kSide, kSide);
    KRRhiDevice& device = gl->device();
    krtest::ModelDeviceScope models(device);
    krtest::TempDirectory folder;
    V2CarFilePreloader preloader;
    testing::internal::CaptureStdout();
    const auto moon = KRMoonRenderer::load(device, preloader,
                                           krtest::LegacyCarWriter::celestialDisc(8.0f).writeTo(folder / "MOON.CAR").string(),
                                           "shaders", 5.6f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(moon, nullptr);

    // A narrow view (0.2 radians) so the 5.6-degree body covers about half the frame.
    constexpr float kFov = 0.2f;
    const glm::vec3 toward = glm::normalize(glm::vec3(0.3f, 0.4f, 1.0f));
    Camera camera(glm::vec3(10.0f, 5.0f, -3.0f), kFov, 1.0f, 0.5f, 10000.0f);
    camera.setOrientation(toward, {0.0f, 1.0f, 0.0f});
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    device.cmd().beginPass(pass);
    moon->render(camera, toward);
    device.cmd().endPass();
    const std::vector<std::uint8_t> window = gl->readWindow();

    const auto red = [&](int x, int y) { return window[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4]; };
    const float halfSide = std::tan(2.8f * 3.14159265f / 180.0f) / std::tan(kFov * 0.5f) * kSide * 0.5f; // about 15.6
    const int lit = static_cast<int>(std::lround(255.0f * (1.0f - std::exp(-1.4f * 2.4f))));
    EXPECT_NEAR(red(kSide / 2, kSide / 2), lit, 3) << "the painted disc, brightened and tone-mapped";
    for (const float offset : {halfSide - 2.0f, -(halfSide - 2.0f)}) {
        const int inside = kSide / 2 + static_cast<int>(offset);
        EXPECT_NEAR(red(inside, kSide / 2), lit, 3) << "inside at " << offset;
        EXPECT_NEAR(red(kSide / 2, inside), lit, 3) << "inside at " << offset;
    }
    for (const float offset : {halfSide + 2.0f, -(halfSide + 2.0f)}) {
        const int outside = kSide / 2 + static_cast<int>(offset);
        EXPECT_EQ(red(outside, kSide / 2), 0) << "outside at " << offset;
        EXPECT_EQ(red(kSide / 2, outside), 0) << "outside at " << offset;
    }
}
