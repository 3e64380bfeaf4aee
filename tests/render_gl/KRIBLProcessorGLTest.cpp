// The image-based light tables on a real OpenGL device: a cube of one colour gives that colour in
// the irradiance cube and every prefiltered level, and the BRDF table holds the split-sum
// integration of the same GGX samples done on the CPU.
#include "GLTestContext.h"

#include "render/KRIBLProcessor.h"
#include "rhi/KRRhiHalfFloat.h"
#include "rhi/ShaderProgram.h"
#include "support/TempDirectory.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <filesystem>

namespace {

const glm::vec3 kSky{0.25f, 0.5f, 0.75f};

// The shaders of the source tree, whatever the working folder.
std::string sourceRoot() { return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string(); }

std::unique_ptr<KRRhiTexture> constantCube(KRRhiDevice& device, int side)
{
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTextureCube;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = desc.height = side;
    std::unique_ptr<KRRhiTexture> cube = device.createTexture(desc, "sky");
    std::vector<float> rgb;
    for (int i = 0; i < side * side; ++i) {
        rgb.insert(rgb.end(), {kSky.r, kSky.g, kSky.b});
    }
    std::vector<std::uint16_t> halves(static_cast<std::size_t>(side * side) * 4);
    KRRhiPackRGB32FToRGBA16F(rgb.data(), static_cast<std::size_t>(side * side), halves.data());
    for (int face = 0; face < 6; ++face) {
        cube->upload(0, face, halves.data(), halves.size() * 2);
    }
    return cube;
}

class IBLProcessorGL : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(16, 16, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
    }

    // Six columns (the faces +X .. -Z) by five rows (the levels) of a cube, as RGBA8.
    std::vector<std::uint8_t> sampleFaces(KRRhiTexture& cube)
    {
        std::ofstream(folder / "probe.fs")
            << "#version 410 core\n"
               "uniform samplerCube cube; out vec4 colour;\n"
               "void main() {\n"
               "  const vec3 axes[6] = vec3[6](vec3(1,0,0), vec3(-1,0,0), vec3(0,1,0), vec3(0,-1,0), vec3(0,0,1), "
               "vec3(0,0,-1));\n"
               "  colour = textureLod(cube, axes[int(gl_FragCoord.x)], floor(gl_FragCoord.y));\n"
               "}\n";
        ShaderProgram probe(m_gl->device(), sourceRoot() + "/shaders/postprocess.vs", (folder / "probe.fs").string(),
                            "", "");
        KRRhiDevice& device = m_gl->device();
        KRRhiTextureDesc desc;
        desc.width = 6;
        desc.height = KRIBLProcessor::kPrefilterLevels;
        desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
        std::unique_ptr<KRRhiTexture> image = device.createTexture(desc, "probe");
        image->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.color[0] = {image.get(), 0, 0};
        targetDesc.colorCount = 1;
        const auto target = device.createRenderTarget(targetDesc, "probe");
        probe.program->setInt("cube", 0);
        probe.program->bindTexture("cube", &cube);
        KRRhiPassDesc pass;
        pass.target = target.get();
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
        KRRhiPipelineDesc pipeline;
        pipeline.program = probe.program.get();
        pipeline.layout = device.fullscreenQuad().layout;
        KRRhiFixedFunction state;
        state.cull = 0;
        pipeline.fixedFunction = state;
        device.cmd().setPipeline(device.pipeline(pipeline));
        device.cmd().setVertexBuffer(0, *device.fullscreenQuad().buffer);
        device.cmd().draw(6, 1, 0);
        device.cmd().endPass();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(6 * KRIBLProcessor::kPrefilterLevels) * 4);
        EXPECT_TRUE(image->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        return pixels;
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::TempDirectory folder;
};

void expectSky(const std::vector<std::uint8_t>& pixels, int face, int level)
{
    const std::size_t at = (static_cast<std::size_t>(level) * 6 + static_cast<std::size_t>(face)) * 4;
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels[at + c], kSky[static_cast<int>(c)] * 255.0f, 4.0f)
            << "face " << face << " level " << level << " channel " << c;
    }
}

TEST_F(IBLProcessorGL, AConstantSkyGivesItsColourInTheIrradianceCubeAndEveryPrefilteredLevel)
{
    KRIBLProcessor processor(m_gl->device(), sourceRoot());
    const auto sky = constantCube(m_gl->device(), 16);
    processor.processEnvironmentMap(*sky, 16);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(processor.processed());
    const auto irradiance = sampleFaces(*processor.irradiance());
    const auto prefiltered = sampleFaces(*processor.prefiltered());
    for (int face = 0; face < 6; ++face) {
        expectSky(irradiance, face, 0);
        for (int level = 0; level < KRIBLProcessor::kPrefilterLevels; ++level) {
            expectSky(prefiltered, face, level);
        }
    }
}

// The same samples and sums as ibl_brdf.fs, in double precision.
std::pair<double, double> integrateBrdf(double NdotV, double roughness)
{
    const double V[3] = {std::sqrt(1.0 - NdotV * NdotV), 0.0, NdotV};
    const double a = roughness * roughness;
    const double k = roughness * roughness / 2.0;
    const auto smith = [k](double c) { return c / (c * (1.0 - k) + k); };
    double A = 0.0, B = 0.0;
    for (std::uint32_t i = 0; i < 1024; ++i) {
        std::uint32_t bits = i;
        bits = (bits << 16u) | (bits >> 16u);
        bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
        bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
        bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
        bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
        const double x = i / 1024.0, y = bits * 2.3283064365386963e-10;
        const double phi = 2.0 * M_PI * x;
        const double cosTheta = std::sqrt((1.0 - y) / (1.0 + (a * a - 1.0) * y));
        const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
        // N = +z takes the up vector (1, 0, 0): tangent (0, -1, 0), bitangent (1, 0, 0).
        const double hx = std::sin(phi) * sinTheta, hy = -std::cos(phi) * sinTheta, hz = cosTheta;
        const double VdotH = V[0] * hx + V[1] * hy + V[2] * hz;
        const double L[3] = {2 * VdotH * hx - V[0], 2 * VdotH * hy - V[1], 2 * VdotH * hz - V[2]};
        const double NdotL = std::max(L[2], 0.0);
        if (NdotL > 0.0) {
            const double visibility = smith(NdotV) * smith(NdotL) * std::max(VdotH, 0.0) / (std::max(hz, 0.0) * NdotV);
            const double Fc = std::pow(1.0 - std::max(VdotH, 0.0), 5.0);
            A += (1.0 - Fc) * visibility;
            B += Fc * visibility;
        }
    }
    return {A / 1024.0, B / 1024.0};
}

TEST_F(IBLProcessorGL, BrdfTableTexelsMatchTheIntegrationOnTheCpu)
{
    KRIBLProcessor processor(m_gl->device(), sourceRoot());
    processor.generateBRDFLUT();
    const int side = KRIBLProcessor::kBrdfSide;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(side * side) * 4);
    ASSERT_TRUE(processor.brdfTable()->readbackRGBA8(0, 0, table.data(), table.size()));
    for (const auto& [x, y] : {std::pair{16, 40}, {256, 256}, {500, 100}, {100, 480}}) {
        const auto [scale, bias] = integrateBrdf((x + 0.5) / side, (y + 0.5) / side);
        const std::size_t at = (static_cast<std::size_t>(y) * side + x) * 4;
        EXPECT_NEAR(table[at], scale * 255.0, 2.0) << x << ", " << y;
        EXPECT_NEAR(table[at + 1], bias * 255.0, 2.0) << x << ", " << y;
    }
}

} // namespace
