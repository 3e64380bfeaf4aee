// The sun's occlusion query on OpenGL: half of the query rectangle behind terrain reads about half
// visible, one frame late, after two frames at the default 1.0.
#include "GLTestContext.h"
#include "platform/Camera.h"
#include "render/KRSunRenderer.h"

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <vector>

TEST(SunRender, AHalfHiddenSunReadsHalfVisibleOneFrameLate)
{
    KR_OPEN_GL(gl, 8, 8);
    KRRhiDevice& device = gl->device();
    constexpr int kSide = 64;
    KRRhiTextureDesc colourDesc;
    colourDesc.width = colourDesc.height = kSide;
    colourDesc.usage = KRRhiUsageColor | KRRhiUsageSampled;
    auto colour = device.createTexture(colourDesc, "sun frame");
    colour->upload(0, 0, nullptr, KRRhiMipSizeBytes(colourDesc.format, kSide, kSide));
    KRRhiTextureDesc depthDesc = colourDesc;
    depthDesc.format = KRRhiFormat::Depth24;
    depthDesc.usage = KRRhiUsageDepth | KRRhiUsageSampled;
    auto depth = device.createTexture(depthDesc, "sun depth");
    // Terrain (depth 0.5) over the left half of the frame, open sky on the right.
    std::vector<float> depths(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) depths[static_cast<std::size_t>(i)] = (i % kSide) < kSide / 2 ? 0.5f : 1.0f;
    depth->upload(0, 0, depths.data(), depths.size() * sizeof(float));
    KRRhiRenderTargetDesc targetDesc;
    targetDesc.colorCount = 1;
    targetDesc.color[0].texture = colour.get();
    targetDesc.depth.texture = depth.get();
    auto target = device.createRenderTarget(targetDesc, "sun frame");

    KRSunRenderer sun(device, "shaders");
    sun.setSunDirection({0.0f, 0.3f, 1.0f});
    Camera camera(glm::vec3(0.0f), 1.0f, 1.0f, 0.5f, 1000.0f);
    camera.setOrientation(glm::normalize(glm::vec3(0.0f, 0.3f, 1.0f)), {0.0f, 1.0f, 0.0f});
    std::vector<float> seen;
    for (int frame = 0; frame < 4; ++frame) {
        KRRhiPassDesc pass;
        pass.target = target.get();
        device.cmd().beginPass(pass);
        sun.render(camera, kSide, kSide);
        device.cmd().endPass();
        glFinish();
        seen.push_back(sun.visibility());
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(sun.expectedSamples(), 16);
    EXPECT_EQ(seen[0], 1.0f);
    EXPECT_EQ(seen[1], 1.0f);
    EXPECT_NEAR(seen[2], 0.5f, 0.13f);
    EXPECT_NEAR(seen[3], 0.5f, 0.13f);
}
