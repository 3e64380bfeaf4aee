// The brush preview on OpenGL seen from straight above, one pixel a world unit, over black: the
// fill, the grid lines on multiples of 16 and the rim, each at its alpha for a brush alpha of 0.5.
#include "GLTestContext.h"
#include "render/KRBrushPreview.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace brush_preview_render_test {

TEST(BrushPreviewRender, FillGridAndRimShowAtTheirAlphas)
{
    constexpr int kSide = 64;
    KR_OPEN_GL(gl, kSide, kSide);
    KRRhiDevice& device = gl->device();
    KRBrushPreview brush;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(brush.initialize(device, "shaders"));
    testing::internal::GetCapturedStdout();
    brush.setHeightQuery([](float, float) { return 10.0f; });
    // Looking down the y axis: screen right is world +x, screen up is world -z.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 100, 0), glm::vec3(0), glm::vec3(0, 0, -1));
    const glm::mat4 projection = glm::ortho(-32.0f, 32.0f, -32.0f, 32.0f, 1.0f, 200.0f);
    // A radius that puts the pixel centre at (24.5, 4.5) at 0.98 of it: the rim's peak.
    const float radius = std::hypot(24.5f, 4.5f) / 0.98f;

    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    device.cmd().beginPass(pass);
    brush.render(projection * view, {0.0f, 55.0f, 0.0f}, radius, {1.0f, 0.0f, 0.0f, 0.5f}, BrushCircle);
    device.cmd().endPass();
    const std::vector<std::uint8_t> window = gl->readWindow();
    const auto at = [&](float x, float z) {
        const int column = int(x + 31.5f), row = int(-z + 31.5f);
        const std::size_t i = (std::size_t(row) * kSide + std::size_t(column)) * 4;
        return std::vector<int>{window[i], window[i + 1], window[i + 2]};
    };
    struct Case {
        const char* what;
        float x, z;
        std::vector<int> colour;
    };
    const Case cases[] = {
        {"fill: red at 0.15", 4.5f, 4.5f, {38, 0, 0}},
        {"grid line at x 0: 30 % toward white at 0.4", 0.5f, 4.5f, {102, 31, 31}},
        {"grid line at z 16", 4.5f, -15.5f, {102, 31, 31}},
        {"rim peak: 0.75", 24.5f, 4.5f, {191, 0, 0}},
        {"outside the disc", 30.5f, 30.5f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> seen = at(c.x, c.z);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], c.colour[k], 2) << c.what;
    }
}

} // namespace brush_preview_render_test
