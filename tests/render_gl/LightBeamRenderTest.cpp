// Light beams on OpenGL, read back from the window: against the cleared frame, a torch's beam
// crossing the view brightens only pixels around its cone, and a beam of intensity 0 nothing.
#include "GLTestContext.h"
#include "platform/Camera.h"
#include "render/KRLightBeamRenderer.h"
#include "render/core/KRDynamicLights.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace light_beam_render_test {

constexpr int kSide = 64;

std::vector<std::uint8_t> frameWithTorch(krtest::GLTestContext& gl, float beamIntensity)
{
    KRRhiDevice& device = gl.device();
    KRLightBeamRenderer beams(device, "shaders");
    EXPECT_TRUE(beams.hasBeamProgram());
    EXPECT_TRUE(beams.hasGlareProgram());
    // Across the view from the left, 60 ahead: the 10-degree cone spans about 11 pixels each side
    // of the middle row at its far end.
    KRLightSource torch;
    torch.kind = 1;
    torch.position = {-40.0f, 0.0f, -60.0f};
    torch.direction = {1.0f, 0.0f, 0.0f};
    torch.color = {1.0f, 1.0f, 1.0f};
    torch.intensity = 50.0f;
    torch.range = 100.0f;
    torch.innerConeDegrees = 5.0f;
    torch.outerConeDegrees = 10.0f;
    torch.beamVisible = true;
    torch.beamIntensity = beamIntensity;
    KRDynamicLights::g_held = {torch};
    Camera camera(glm::vec3(0.0f), 1.5707963f, 1.0f, 0.5f, 1000.0f);
    camera.SetLookAt({0.0f, 0.0f, -1.0f});

    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.2f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    device.cmd().beginPass(pass);
    KRLightBeamRenderer::Frame frame;
    frame.camera = &camera;
    frame.screenWidth = frame.screenHeight = kSide;
    beams.render(frame);
    device.cmd().endPass();
    KRDynamicLights::clear();
    return gl.readWindow();
}

TEST(LightBeamRender, ABeamBrightensOnlyThePixelsAroundItsCone)
{
    KR_OPEN_GL(gl, kSide, kSide);
    const std::vector<std::uint8_t> lit = frameWithTorch(*gl, 1.0f);
    const std::vector<std::uint8_t> dark = frameWithTorch(*gl, 0.0f);
    ASSERT_EQ(lit.size(), dark.size());
    int brightened = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::size_t at = (std::size_t(y) * kSide + std::size_t(x)) * 4;
            ASSERT_EQ(dark[at], 0) << "intensity 0 draws nothing, pixel " << x << "," << y;
            ASSERT_EQ(dark[at + 2], 51) << x << "," << y;
            if (lit[at] == 0) continue;
            ++brightened;
            EXPECT_LE(std::abs(y - kSide / 2), 13) << "lit outside the cone's rows at " << x << "," << y;
            EXPECT_GE(lit[at + 2], 51) << "added, never darkened";
        }
    }
    EXPECT_GT(brightened, 20);
    const std::size_t middle = (std::size_t(kSide / 2) * kSide + std::size_t(kSide / 2 - 8)) * 4;
    EXPECT_GT(lit[middle], 0) << "the beam's axis is lit";
}

} // namespace light_beam_render_test
