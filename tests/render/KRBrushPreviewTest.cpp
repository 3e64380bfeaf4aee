// The brush preview's meshes on a recording device: a circle or a square laid 0.3 over the
// ground, their vertex counts and extents, the draw state, and what stops it drawing.
#include "render/KRBrushPreview.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/RecordingDevice.h"

namespace brush_preview_test {

std::string logOf(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

TEST(BrushPreview, CirclesAndSquaresFollowTheGroundAndCoverTheirExtent)
{
    krtest::RecordingDevice device;
    KRBrushPreview brush;
    EXPECT_EQ(logOf([&] { ASSERT_TRUE(brush.initialize(device, "shaders")); }), "[BrushPreview] Initialized successfully\n");
    EXPECT_EQ(logOf([&] { ASSERT_TRUE(brush.initialize(device, "shaders")); }), "") << "a second call does nothing";
    brush.setHeightQuery([](float, float) { return 10.0f; });
    struct Case {
        const char* what;
        int shape;
        int vertices;
        bool square;
    };
    for (const Case c : {Case{"circle", BrushCircle, 3072, false}, Case{"square", BrushSquare, 1536, true},
                         Case{"any other shape is a circle", 2, 3072, false}}) {
        brush.render(glm::mat4(1.0f), {100.0f, 55.0f, 200.0f}, 24.0f, {1, 0, 0, 0.5f}, c.shape);
        ASSERT_EQ(device.draws.back().vertexCount, c.vertices) << c.what;
        const std::vector<float>& v = brush.vertices();
        ASSERT_EQ(v.size(), std::size_t(c.vertices) * 5) << c.what;
        float farthest = 0.0f, widestLocal = 0.0f;
        for (std::size_t i = 0; i < v.size(); i += 5) {
            ASSERT_EQ(v[i + 1], 10.3f) << c.what << ": the ground's height, not the centre's";
            const float dx = v[i] - 100.0f, dz = v[i + 2] - 200.0f;
            farthest = std::max(farthest, c.square ? std::max(std::abs(dx), std::abs(dz)) : std::hypot(dx, dz));
            widestLocal = std::max(widestLocal, c.square ? std::max(std::abs(v[i + 3]), std::abs(v[i + 4]))
                                                         : std::hypot(v[i + 3], v[i + 4]));
        }
        EXPECT_NEAR(farthest, 24.0f, 1e-4f) << c.what;
        EXPECT_NEAR(widestLocal, 1.0f, 1e-6f) << c.what;
        const krtest::RecordingProgram* program = device.programs.front();
        EXPECT_EQ(program->last("isSquare"), std::vector<float>{c.square ? 1.0f : 0.0f}) << c.what;
    }
    const KRRhiFixedFunction& state = *device.draws.back().pipeline.fixedFunction;
    EXPECT_FALSE(state.depth.write);
    EXPECT_EQ(state.depthBias, -1.0f);
    EXPECT_EQ(state.slopeBias, -1.0f);
    EXPECT_EQ(state.dstColor, KRRhiBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(device.programs.front()->last("tileSize"), std::vector<float>{16.0f});
    EXPECT_EQ(device.buffersLabelled("Brush preview mesh"), 1);
}

TEST(BrushPreview, NothingIsDrawnWithoutAProgramOrAHeightQuery)
{
    krtest::RecordingDevice device;
    KRBrushPreview unqueried;
    logOf([&] { unqueried.initialize(device, "shaders"); });
    unqueried.render(glm::mat4(1.0f), {}, 8.0f, {1, 1, 1, 1}, BrushSquare);
    EXPECT_TRUE(device.draws.empty()) << "no height query";

    device.refuseProgramsNaming = "brush_preview";
    KRBrushPreview broken;
    const std::string log = logOf([&] { EXPECT_FALSE(broken.initialize(device, "shaders")); });
    EXPECT_EQ(log.rfind("[BrushPreview] Failed to load shader: ", 0), 0u) << log;
    broken.setHeightQuery([](float, float) { return 0.0f; });
    broken.render(glm::mat4(1.0f), {}, 8.0f, {1, 1, 1, 1}, BrushCircle);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_FALSE(broken.initialized());
}

} // namespace brush_preview_test
