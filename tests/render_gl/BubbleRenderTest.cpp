// Bubbles on OpenGL, read back from the window: a bubble straight ahead tints the frame at its
// projected centre and leaves the corners at the clear colour.
#include "GLTestContext.h"
#include "platform/Camera.h"
#include "render/core/KRBubbleSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace bubble_render_test {

TEST(BubbleRender, ABubbleTintsItsCentreAndNotTheCorners)
{
    constexpr int kSide = 32;
    KR_OPEN_GL(gl, kSide, kSide);
    KRRhiDevice& device = gl->device();
    KRBubbleSystem bubbles(device, "shaders");
    bubbles.setRandomSource([] { return 0.5f; });
    // 1 unit wide, 2 ahead: a quarter of the frame.
    bubbles.spawnBubbleBurstAt({0.0f, 0.0f, -2.0f}, 1000.0f, 1, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(bubbles.gpuReady());
    Camera camera(glm::vec3(0.0f), 1.5707963f, 1.0f, 0.5f, 1000.0f);
    camera.SetLookAt({0.0f, 0.0f, -1.0f});

    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    device.cmd().beginPass(pass);
    bubbles.render(&camera, 0.0f);
    device.cmd().endPass();
    const std::vector<std::uint8_t> window = gl->readWindow();
    const auto red = [&](int x, int y) { return window[(std::size_t(y) * kSide + std::size_t(x)) * 4]; };
    EXPECT_GT(red(kSide / 2, kSide / 2), 20) << "the membrane's pale blue over black";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kSide - 1, 0}, std::pair{0, kSide - 1}, std::pair{kSide - 1, kSide - 1}})
        EXPECT_EQ(red(x, y), 0) << x << "," << y;
}

} // namespace bubble_render_test
