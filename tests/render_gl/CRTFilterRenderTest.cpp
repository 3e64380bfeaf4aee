// The CRT filter on OpenGL over a uniform 640 x 480 frame, read back from the window: the middle
// of each edge lies outside the tube and is black, and the centre pixel keeps the frame's colour.
#include "GLTestContext.h"
#include "render/KRCRTFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace crt_filter_render_test {

TEST(CRTFilterRender, EdgesFallOutsideTheTubeAndTheCentreIsUnchanged)
{
    constexpr int kWidth = 640, kHeight = 480;
    KR_OPEN_GL(gl, kWidth, kHeight);
    KRRhiDevice& device = gl->device();
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.6f, 0.4f, 0.2f, 1.0f};
    device.cmd().beginPass(pass);
    device.cmd().endPass();
    testing::internal::CaptureStdout();
    KRCRTFilter filter(device, ".");
    filter.setEnabled(true);
    filter.apply(kWidth, kHeight);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(filter.disabledByFailure());
    const std::vector<std::uint8_t> window = gl->readWindow();
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (std::size_t(y) * kWidth + std::size_t(x)) * 4;
        return std::vector<int>{window[at], window[at + 1], window[at + 2]};
    };
    for (const auto& [x, y] : {std::pair{0, kHeight / 2}, std::pair{kWidth - 1, kHeight / 2}, std::pair{kWidth / 2, 0},
                               std::pair{kWidth / 2, kHeight - 1}})
        EXPECT_EQ(pixel(x, y), (std::vector<int>{0, 0, 0})) << x << "," << y;
    // The centre: the bleed of a uniform frame adds up to the frame, the vignette is 1 there, and
    // the scan-line shading at the middle of a line is near 1.
    const std::vector<int> centre = pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre[0], 153, 2);
    EXPECT_NEAR(centre[1], 102, 2);
    EXPECT_NEAR(centre[2], 51, 2);
}

} // namespace crt_filter_render_test
