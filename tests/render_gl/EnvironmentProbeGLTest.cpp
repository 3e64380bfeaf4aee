// The environment probe on a real OpenGL device: a capture callback that fills each face with its
// own constant colour leaves that colour in the face of the current cube after six frames.
#include "GLTestContext.h"

#include "platform/Camera.h"
#include "render/KREnvironmentProbe.h"
#include "rhi/ShaderProgram.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

glm::vec3 faceColour(int face)
{
    return {static_cast<float>(face) / 5.0f, 0.5f, 1.0f - static_cast<float>(face) / 5.0f};
}

class EnvironmentProbeGL : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(16, 16, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        std::ofstream(folder / "flat.fs") << "#version 410 core\n"
                                             "uniform vec3 colour; out vec4 fragment;\n"
                                             "void main() { fragment = vec4(colour, 1.0); }\n";
        m_flat = std::make_unique<ShaderProgram>(m_gl->device(), krtest::sourcePath("shaders/postprocess.vs").string(),
                                                 (folder / "flat.fs").string(), "", "");
    }

    // Fills the bound face with its colour, whatever the camera.
    void fill(int face)
    {
        m_flat->program->setVec3("colour", faceColour(face));
        draw(*m_flat);
    }

    // The centre of each face (+X .. -Z) of a cube, as six RGBA8 pixels.
    std::vector<std::uint8_t> faceCentres(KRRhiTexture& cube)
    {
        std::ofstream(folder / "faces.fs")
            << "#version 410 core\n"
               "uniform samplerCube cube; out vec4 colour;\n"
               "void main() {\n"
               "  const vec3 axes[6] = vec3[6](vec3(1,0,0), vec3(-1,0,0), vec3(0,1,0), vec3(0,-1,0), vec3(0,0,1), "
               "vec3(0,0,-1));\n"
               "  colour = textureLod(cube, axes[int(gl_FragCoord.x)], 0.0);\n"
               "}\n";
        KRRhiDevice& device = m_gl->device();
        const std::string vertex = krtest::sourcePath("shaders/postprocess.vs").string();
        ShaderProgram faces(device, vertex, (folder / "faces.fs").string(), "", "");
        KRRhiTextureDesc desc;
        desc.width = 6;
        desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
        std::unique_ptr<KRRhiTexture> image = device.createTexture(desc, "faces");
        image->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.color[0] = {image.get(), 0, 0};
        targetDesc.colorCount = 1;
        const auto target = device.createRenderTarget(targetDesc, "faces");
        faces.program->setInt("cube", 0);
        faces.program->bindTexture("cube", &cube);
        KRRhiPassDesc pass;
        pass.target = target.get();
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
        draw(faces);
        device.cmd().endPass();
        std::vector<std::uint8_t> pixels(6 * 4);
        EXPECT_TRUE(image->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        return pixels;
    }

    void draw(ShaderProgram& program)
    {
        KRRhiDevice& device = m_gl->device();
        KRRhiPipelineDesc pipeline;
        pipeline.program = program.program.get();
        pipeline.layout = device.fullscreenQuad().layout;
        KRRhiFixedFunction state;
        state.cull = 0;
        pipeline.fixedFunction = state;
        device.cmd().setPipeline(device.pipeline(pipeline));
        device.cmd().setVertexBuffer(0, *device.fullscreenQuad().buffer);
        device.cmd().draw(6, 1, 0);
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<ShaderProgram> m_flat;
    krtest::TempDirectory folder;
};

TEST_F(EnvironmentProbeGL, ConstantColouredFacesFillTheCubeOverSixFrames)
{
    KREnvironmentProbe probe(m_gl->device());
    probe.initialize(16);
    std::vector<int> faces;
    const auto render = [&](const Camera&, int face) {
        faces.push_back(face);
        fill(face);
    };
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(probe.captureNextFace(glm::vec3(0.0f), 100.0f, render), frame == 5);
    }
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(probe.hasCaptured());
    const std::vector<std::uint8_t> pixels = faceCentres(*probe.currentCubemap());
    for (int face = 0; face < 6; ++face) {
        const glm::vec3 expected = faceColour(face) * 255.0f;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixels[static_cast<std::size_t>(face * 4 + c)], expected[c], 2.0f)
                << "face " << face << " channel " << c;
        }
    }
}

} // namespace
