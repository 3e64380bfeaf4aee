// The water reflection's capture on OpenGL: a red panel standing over water at level L, drawn
// from the mirrored camera into the capture, reads back red exactly at the rows where the mirror
// image of the panel (its heights reflected about L) falls, worked out by hand (within one row).
#include "GLTestContext.h"

#include "platform/Camera.h"
#include "render/KRWaterReflection.h"
#include "rhi/ShaderProgram.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace water_reflection_render {

constexpr int kSide = 64;
constexpr float kLevel = 40.0f;
constexpr float kEyeAbove = 10.0f;
constexpr float kDepth = 50.0f;
constexpr float kBottom = kLevel + 2.0f;
constexpr float kTop = kLevel + 8.0f;

// Capture row of a world height on the panel: the mirrored eye sits kEyeAbove under the level and
// looks along +z with its up turned to -y; the capture widens the half-angle's tangent by 1.5.
float captureRow(float height)
{
    const float mirroredEye = kLevel - kEyeAbove;
    const float up = -(height - mirroredEye);
    const float ndc = up / (kDepth * 1.5f * std::tan(glm::radians(30.0f)));
    return (ndc * 0.5f + 0.5f) * static_cast<float>(kSide);
}

TEST(WaterReflectionRender, APanelOverWaterShowsAtItsMirroredRowsInTheCapture)
{
    KR_OPEN_GL(gl, 8, 8);
    KRRhiDevice& device = gl->device();
    krtest::TempDirectory folder;
    std::ofstream(folder / "panel.vs") << "#version 410 core\nlayout(location = 0) in vec3 aPos;\nuniform mat4 vp;\n"
                                          "void main() { gl_Position = vp * vec4(aPos, 1.0); }\n";
    std::ofstream(folder / "panel.fs") << "#version 410 core\nout vec4 colour;\nvoid main() { colour = vec4(1, 0, 0, 1); }\n";
    ShaderProgram panel(device, (folder / "panel.vs").string(), (folder / "panel.fs").string(), "", "");
    const float corners[] = {-5, kBottom, kDepth, 5, kBottom, kDepth, 5, kTop, kDepth,
                             -5, kBottom, kDepth, 5, kTop,    kDepth, -5, kTop, kDepth};
    auto vertices = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof(corners)}, corners, "panel");

    KRWaterReflection reflection(device, kSide, kSide);
    testing::internal::CaptureStdout();
    reflection.initialize();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reflection.ready());
    reflection.waterLevel = kLevel;
    Camera camera({0.0f, kLevel + kEyeAbove, 0.0f}, glm::radians(60.0f), 1.0f, 1.0f, 1000.0f);
    camera.setOrientation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});

    reflection.beginReflectionPass();
    panel.program->setMat4("vp", reflection.getReflectionVP(camera));
    KRRhiPipelineDesc pipeline;
    pipeline.program = panel.program.get();
    pipeline.layout.bufferCount = 1;
    pipeline.layout.buffers[0] = {12, KRRhiPerVertex};
    pipeline.layout.attributeCount = 1;
    pipeline.layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    KRRhiFixedFunction state;
    state.cull = 0;
    pipeline.fixedFunction = state;
    device.cmd().setPipeline(device.pipeline(pipeline));
    device.cmd().setVertexBuffer(0, *vertices);
    device.cmd().draw(6, 1, 0);
    reflection.endReflectionPass();

    std::vector<std::uint8_t> capture(kSide * kSide * 4);
    ASSERT_TRUE(reflection.currentTexture()->readbackRGBA8(0, 0, capture.data(), capture.size()));
    int lowest = kSide;
    int highest = -1;
    for (int row = 0; row < kSide; ++row) {
        if (krtest::pixelAt(capture, kSide, kSide / 2, row)[0] > 128) {
            lowest = std::min(lowest, row);
            highest = std::max(highest, row);
        }
    }
    ASSERT_LE(lowest, highest) << "the panel is in the capture";
    EXPECT_NEAR(static_cast<float>(lowest), captureRow(kTop), 1.0f) << "the top reflects lowest";
    EXPECT_NEAR(static_cast<float>(highest + 1), captureRow(kBottom), 1.0f);
    EXPECT_EQ(krtest::pixelAt(capture, kSide, kSide / 2, kSide - 1)[0], 0) << "cleared to the clear colour elsewhere";
}

} // namespace water_reflection_render
