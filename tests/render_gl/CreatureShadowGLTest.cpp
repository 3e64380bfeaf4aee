// The creature shadow map on a real OpenGL device: a box under a light straight down leaves its
// depth in the texels below it and the cleared depth elsewhere.
#include "GLTestContext.h"

#include "player/core/Transform.h"
#include "render/KRCreatureShadowService.h"
#include "rhi/ShaderProgram.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr int kMapSide = 64;

// A closed box from minimum to maximum, twelve triangles.
std::shared_ptr<KRGeometry> box(const glm::vec3& low, const glm::vec3& high)
{
    std::vector<Vertex> corners(8);
    for (int i = 0; i < 8; ++i) {
        corners[static_cast<std::size_t>(i)].position =
            glm::vec3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
    }
    const std::vector<std::uint32_t> faces = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return std::make_shared<KRGeometry>(corners, faces, nullptr, "dinosaur");
}

class CreatureShadowGL : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(16, 16, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRGeometry::setShaderDevice(&m_gl->device());
        KRGeometry::configure({});
        std::ofstream(folder / "caster.vs") << "#version 410 core\n"
                                               "layout(location = 0) in vec3 aPos;\n"
                                               "layout(location = 4) in vec4 aInstance0;\n"
                                               "layout(location = 5) in vec4 aInstance1;\n"
                                               "layout(location = 6) in vec4 aInstance2;\n"
                                               "layout(location = 7) in vec4 aInstance3;\n"
                                               "uniform mat4 lightSpaceMatrix;\n"
                                               "void main() {\n"
                                               "  mat4 model = mat4(aInstance0, aInstance1, aInstance2, aInstance3);\n"
                                               "  gl_Position = lightSpaceMatrix * model * vec4(aPos, 1.0);\n"
                                               "}\n";
        std::ofstream(folder / "caster.fs") << "#version 410 core\nvoid main() {}\n";
        std::ofstream(folder / "depth.fs") << "#version 410 core\n"
                                              "in vec2 TexCoords; out vec4 colour;\n"
                                              "uniform sampler2D depthMap;\n"
                                              "void main() { colour = vec4(texture(depthMap, TexCoords).rrr, 1.0); }\n";
    }
    void TearDown() override
    {
        if (!m_gl) return;
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
    }

    // The depth map as 8-bit grey values, row by row from the bottom.
    std::vector<std::uint8_t> depthImage(KRRhiTexture& depth)
    {
        KRRhiDevice& device = m_gl->device();
        const std::string vertex = krtest::sourcePath("shaders/postprocess.vs").string();
        ShaderProgram reader(device, vertex, (folder / "depth.fs").string(), "", "");
        KRRhiTextureDesc desc;
        desc.width = desc.height = kMapSide;
        desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
        std::unique_ptr<KRRhiTexture> image = device.createTexture(desc, "depth image");
        image->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.color[0] = {image.get(), 0, 0};
        targetDesc.colorCount = 1;
        const auto target = device.createRenderTarget(targetDesc, "depth image");
        reader.program->setInt("depthMap", 0);
        reader.program->bindTexture("depthMap", &depth);
        KRRhiPassDesc pass;
        pass.target = target.get();
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
        KRRhiPipelineDesc pipeline;
        pipeline.program = reader.program.get();
        pipeline.layout = device.fullscreenQuad().layout;
        KRRhiFixedFunction state;
        state.cull = 0;
        pipeline.fixedFunction = state;
        device.cmd().setPipeline(device.pipeline(pipeline));
        device.cmd().setVertexBuffer(0, *device.fullscreenQuad().buffer);
        device.cmd().draw(6, 1, 0);
        device.cmd().endPass();
        std::vector<std::uint8_t> pixels(kMapSide * kMapSide * 4);
        EXPECT_TRUE(image->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        std::vector<std::uint8_t> grey(kMapSide * kMapSide);
        for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = pixels[i * 4];
        return grey;
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::TempDirectory folder;
};

TEST_F(CreatureShadowGL, ABoxUnderALightStraightDownFillsTheTexelsBelowIt)
{
    ShaderProgram caster(m_gl->device(), (folder / "caster.vs").string(), (folder / "caster.fs").string(), "", "");
    KRCreatureShadowService shadows;
    shadows.initialize(m_gl->device(), kMapSide);
    shadows.casterProgram = &caster;
    shadows.setDirectionalLight({0.0f, -1.0f, 0.0f});
    shadows.setShadowRegion({0.0f, 0.0f, 0.0f}, 16.0f); // texels of half a unit
    // A 4 x 4 unit box, 2 high, standing on the region's centre (legacy scale 16: model units).
    const auto model = box({-2.0f, 0.0f, -2.0f}, {2.0f, 2.0f, 2.0f});
    shadows.addCaster(model.get(), Transform(), 16.0f, false, false);
    shadows.renderShadowMap();
    ASSERT_TRUE(shadows.renderedThisFrame());
    const std::vector<std::uint8_t> depth = depthImage(*shadows.shadowTexture());
    const auto at = [&](int x, int y) { return depth[static_cast<std::size_t>(y * kMapSide + x)]; };
    // The box covers texels 28..35 on both axes; its top lies nearer the light than the clear.
    EXPECT_LT(at(32, 32), 255);
    EXPECT_LT(at(29, 34), 255);
    for (const auto [x, y] : {std::pair{0, 0}, std::pair{63, 63}, std::pair{25, 32}, std::pair{32, 38}}) {
        EXPECT_EQ(at(x, y), 255) << x << ", " << y;
    }
    int covered = 0;
    for (const std::uint8_t value : depth) covered += value < 255;
    EXPECT_EQ(covered, 8 * 8);
}

} // namespace
