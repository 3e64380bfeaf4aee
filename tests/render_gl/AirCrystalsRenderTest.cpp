// Air crystals on OpenGL, read back from the window: under a full sun shaft the crystals glint
// over a black frame; without a shaft the frame stays black.
#include "GLTestContext.h"
#include "platform/Camera.h"
#include "render/KRAirCrystals.h"

#include <gtest/gtest.h>

#include <vector>

namespace air_crystals_render_test {

int litPixels(krtest::GLTestContext& gl, KRAirCrystals& crystals, KRAirCrystals::Frame frame)
{
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    gl.device().cmd().beginPass(pass);
    crystals.render(frame);
    gl.device().cmd().endPass();
    const std::vector<std::uint8_t> window = gl.readWindow();
    int lit = 0;
    for (std::size_t at = 0; at < window.size(); at += 4) lit += window[at] > 0 ? 1 : 0;
    return lit;
}

TEST(AirCrystalsRender, CrystalsGlintOnlyInsideASunShaft)
{
    constexpr int kSide = 64;
    KR_OPEN_GL(gl, kSide, kSide);
    KRAirCrystals crystals(gl->device(), ".");
    ASSERT_TRUE(crystals.usable());
    KRRhiTextureDesc desc;
    std::unique_ptr<KRRhiTexture> shaft = gl->device().createTexture(desc, "god rays");
    const std::uint8_t white[4] = {255, 255, 255, 255};
    shaft->upload(0, 0, white, sizeof(white));
    Camera camera(glm::vec3(0.0f, 10.0f, 0.0f), 1.2f, 1.0f, 0.1f, 1000.0f);
    camera.SetLookAt({0.0f, 0.0f, -1.0f});
    KRAirCrystals::Frame frame;
    frame.camera = &camera;
    frame.godRays = shaft.get();
    frame.sunDirection = {0.0f, 0.0f, 1.0f}; // the sun ahead: the forward haze is at its brightest
    frame.density = 2.0f;

    EXPECT_GT(litPixels(*gl, crystals, frame), 20);
    frame.godRays = nullptr;
    EXPECT_EQ(litPixels(*gl, crystals, frame), 0);
}

} // namespace air_crystals_render_test
