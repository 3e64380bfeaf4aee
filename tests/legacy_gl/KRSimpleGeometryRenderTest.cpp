// Three instanced copies of a flat-coloured quad drawn on a real OpenGL device and read back: each
// shows where its instance matrix puts it, and nothing is drawn elsewhere.
#include "GLTestContext.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"

#include <cstring>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

constexpr int kFrameSide = 64;

// A unit quad (0..1 in x and y) as 72-byte vertex records: position, then texture coordinates.
std::vector<std::uint8_t> unitQuadRecords()
{
    const float corners[6][5] = {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 0, 0, 1, 1},
                                 {1, 0, 0, 1, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}};
    std::vector<std::uint8_t> bytes(6 * KRSimpleGeometry::kVertexStride, 0);
    for (int i = 0; i < 6; ++i) {
        std::memcpy(bytes.data() + i * KRSimpleGeometry::kVertexStride, corners[i], sizeof corners[i]);
    }
    return bytes;
}

// Maps the unit quad onto the clip-space square at (x, y) with the given side.
glm::mat4 clipSquare(float x, float y, float side)
{
    return glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)), glm::vec3(side, side, 1.0f));
}

} // namespace

TEST(KRSimpleGeometryRender, InstancedQuadsShowAtTheirMatrixPositions)
{
    KR_OPEN_GL(gl, 8, 8);
    KRRhiDevice& device = gl->device();
    KRTexture::setDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    {
        const std::vector<std::uint16_t> green(4, 0x83E0);   // opaque, green only
        KRSimpleGeometry quads(unitQuadRecords(), std::make_unique<KRTexture>(green, 4, 2, 2, true, true, 1));
        quads.UpdateInstances({clipSquare(-0.9f, -0.9f, 0.4f), clipSquare(0.5f, -0.9f, 0.4f), clipSquare(-0.2f, 0.5f, 0.4f)});
        Camera camera(glm::vec3(0.0f), 1.0f, AspectRatio::Standard, 0.1f, 10.0f);
        camera.viewProjection = glm::mat4(1.0f);
        quads.Update(camera);

        KRRhiTextureDesc colour;
        colour.width = colour.height = kFrameSide;
        colour.usage = KRRhiUsageColor;
        colour.sampler.minFilter = colour.sampler.magFilter = colour.sampler.mipFilter = 0;
        const auto frame = device.createTexture(colour, "simple geometry frame");
        frame->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.colorCount = 1;
        targetDesc.color[0].texture = frame.get();
        const auto target = device.createRenderTarget(targetDesc, "simple geometry frame");
        KRRhiPassDesc pass;
        pass.target = target.get();
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        device.cmd().beginPass(pass);
        quads.DrawInstances();
        device.cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<std::uint8_t> pixels(kFrameSide * kFrameSide * 4);
        ASSERT_TRUE(frame->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        const auto greenAt = [&](float clipX, float clipY) {
            const int x = static_cast<int>((clipX + 1.0f) / 2.0f * kFrameSide);
            const int y = static_cast<int>((clipY + 1.0f) / 2.0f * kFrameSide);
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kFrameSide + x) * 4];
            return p[0] < 20 && p[1] > 200 && p[2] < 20;
        };
        EXPECT_TRUE(greenAt(-0.7f, -0.7f));
        EXPECT_TRUE(greenAt(0.7f, -0.7f));
        EXPECT_TRUE(greenAt(0.0f, 0.7f));
        EXPECT_FALSE(greenAt(0.0f, 0.0f));
        EXPECT_FALSE(greenAt(0.7f, 0.7f));
        EXPECT_FALSE(greenAt(-0.7f, 0.7f));
    }
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRTexture::setDevice(nullptr);
}
