// Impact markers on a real OpenGL device: one instanced draw of the crater mesh, each marker
// showing where its transform projects it, and nothing elsewhere.
#include "GLTestContext.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "platform/shell/KRDebugMarkerMesh.h"
#include "platform/shell/KRDebugVisualization.h"
#include "support/ScriptedClock.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace {

constexpr int kFrameSide = 64;

} // namespace

TEST(ImpactMarkerRender, MarkersComeAsOneInstancedDrawAtTheirProjectedPlaces)
{
    KR_OPEN_GL(gl, 8, 8);
    KRRhiDevice& device = gl->device();
    KRTexture::setDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    krtest::ScriptedClock clock(50.0);
    clearDebugVisualizationStores();
    {
        createDebugVisualizationGeometry();
        // Facing the camera (+Z), so each crater shows as a disc of radius 0.25 in clip space.
        addImpactEvent(glm::vec3(-0.5f, -0.5f, 0.0f), glm::vec3(0, 0, 1), "terrain", 1, 1, "Bullet Impact");
        addImpactEvent(glm::vec3(0.5f, 0.4f, 0.0f), glm::vec3(0, 0, 1), "object", 1, 1, "Bullet Impact");
        updateImpactMarkers(51.0);
        Camera camera(glm::vec3(0.0f), 1.0f, AspectRatio::Standard, 0.1f, 10.0f);
        camera.viewProjection = glm::mat4(1.0f);

        KRRhiTextureDesc colour;
        colour.width = colour.height = kFrameSide;
        colour.usage = KRRhiUsageColor;
        colour.sampler.minFilter = colour.sampler.magFilter = colour.sampler.mipFilter = 0;
        const auto frame = device.createTexture(colour, "impact marker frame");
        frame->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.colorCount = 1;
        targetDesc.color[0].texture = frame.get();
        const auto target = device.createRenderTarget(targetDesc, "impact marker frame");
        KRRhiPassDesc pass;
        pass.target = target.get();
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        device.cmd().beginPass(pass);
        renderImpactMarkers(camera, true);
        device.cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(impactMarkerGeometry->instanceCount(), 2);

        std::vector<std::uint8_t> pixels(kFrameSide * kFrameSide * 4);
        ASSERT_TRUE(frame->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        const auto greyAt = [&](float clipX, float clipY) {
            const int x = static_cast<int>((clipX + 1.0f) / 2.0f * kFrameSide);
            const int y = static_cast<int>((clipY + 1.0f) / 2.0f * kFrameSide);
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kFrameSide + x) * 4];
            return static_cast<int>(p[0]) + p[1] + p[2];
        };
        // On each crater's slope (0.7 of its radius out), lit; between and beyond them, the clear colour.
        EXPECT_GT(greyAt(-0.5f + 0.175f, -0.5f), 60);
        EXPECT_GT(greyAt(-0.5f, -0.5f - 0.175f), 60);
        EXPECT_GT(greyAt(0.5f - 0.175f, 0.4f), 60);
        EXPECT_EQ(greyAt(0.0f, 0.0f), 0);
        EXPECT_EQ(greyAt(-0.5f, 0.5f), 0);
        EXPECT_EQ(greyAt(0.5f, -0.5f), 0);
        EXPECT_EQ(greyAt(-0.5f + 0.35f, -0.5f), 0);   // past the rim
        releaseDebugVisualizationGeometry();
    }
    clearDebugVisualizationStores();
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRTexture::setDevice(nullptr);
}
