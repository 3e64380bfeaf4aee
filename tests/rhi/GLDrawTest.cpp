// Frames drawn on a real OpenGL device and read back byte for byte.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "rhi/KRRhiDevice.h"

using krtest::pixelAt;

namespace {

using Pixel = std::array<std::uint8_t, 4>;

KRRhiFixedFunction opaque()
{
    KRRhiFixedFunction state;
    state.cull = 0;
    return state;
}

// Draws solid quads with the conformance program through one device.
class QuadPainter {
public:
    explicit QuadPainter(KRRhiDevice& device) : m_device(device)
    {
        m_program = device.createProgram({"shaders/conformance/triangle.vs", "shaders/conformance/triangle.fs", "", "", ""});
    }

    void begin(std::array<float, 4> clear, KRRhiRenderTarget* target = nullptr)
    {
        KRRhiPassDesc pass;
        pass.target = target;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = clear;
        pass.depth.load = KRRhiLoadClear;
        m_device.cmd().beginPass(pass);
    }

    void quad(float x0, float y0, float x1, float y1, glm::vec4 colour, const KRRhiFixedFunction& state = opaque())
    {
        auto vertices = krtest::quadVertices(x0, y0, x1, y1);
        m_buffers.push_back(m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, vertices.size() * sizeof(float)},
                                                  vertices.data(), "quad"));
        KRRhiPipelineDesc desc;
        desc.program = m_program.get();
        desc.layout = krtest::quadLayout();
        desc.fixedFunction = state;
        m_program->setVec4("uColor", colour);
        KRRhiCommandList& cmd = m_device.cmd();
        cmd.setPipeline(m_device.pipeline(desc));
        cmd.setVertexBuffer(0, *m_buffers.back());
        cmd.draw(6, 1, 0);
    }

    KRRhiShaderProgram& program() { return *m_program; }

private:
    KRRhiDevice& m_device;
    std::unique_ptr<KRRhiShaderProgram> m_program;
    std::vector<std::unique_ptr<KRRhiBuffer>> m_buffers;
};

TEST(GLDraw, SolidQuadsCoverExactlyTheirPixels)
{
    KR_OPEN_GL(gl, 64, 64);
    QuadPainter painter(gl->device());
    painter.begin({0.0f, 0.0f, 1.0f, 1.0f});
    painter.quad(-1.0f, -1.0f, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}); // bottom-left 32 x 32
    painter.quad(0.5f, 0.5f, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f});   // top-right 16 x 16
    gl->device().cmd().endPass();
    const auto frame = gl->readWindow();

    const struct {
        int x, y;
        Pixel expected;
    } cases[] = {
        {0, 0, {255, 0, 0, 255}},   {31, 31, {255, 0, 0, 255}}, {32, 31, {0, 0, 255, 255}}, {31, 32, {0, 0, 255, 255}},
        {48, 48, {0, 255, 0, 255}}, {63, 63, {0, 255, 0, 255}}, {47, 63, {0, 0, 255, 255}}, {40, 10, {0, 0, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelAt(frame, 64, c.x, c.y), c.expected) << "pixel " << c.x << "," << c.y;
}

TEST(GLDraw, ScissorLimitsDrawingToItsRectangleUntilCleared)
{
    KR_OPEN_GL(gl, 64, 64);
    QuadPainter painter(gl->device());
    painter.begin({0.0f, 0.0f, 0.0f, 1.0f});
    gl->device().cmd().setScissor(8, 4, 10, 6);
    painter.quad(-1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    gl->device().cmd().clearScissor();
    painter.quad(0.75f, 0.75f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    gl->device().cmd().endPass();
    const auto frame = gl->readWindow();

    int white = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            white += pixelAt(frame, 64, x, y) == Pixel{255, 255, 255, 255};
    EXPECT_EQ(white, 60);
    EXPECT_EQ(pixelAt(frame, 64, 8, 4), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(frame, 64, 17, 9), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(frame, 64, 18, 9), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(frame, 64, 63, 63), (Pixel{255, 0, 0, 255}));
}

TEST(GLDraw, BlendEquationsCombineSourceAndDestination)
{
    KR_OPEN_GL(gl, 16, 16);
    const auto blended = [](KRRhiBlendFactor src, KRRhiBlendFactor dst, KRRhiBlendOp op) {
        KRRhiFixedFunction state = opaque();
        state.blend = true;
        state.srcColor = state.srcAlpha = src;
        state.dstColor = state.dstAlpha = dst;
        state.colorOp = state.alphaOp = op;
        return state;
    };
    const struct {
        const char* name;
        KRRhiFixedFunction state;
        Pixel expected;
    } cases[] = {
        // Destination (0.2, 0.4, 0.6, 1.0) under source (0.6, 0.2, 0.2, 0.5).
        {"alpha over", blended(KRRhiBlendFactor::SrcAlpha, KRRhiBlendFactor::OneMinusSrcAlpha, KRRhiBlendOp::Add), {102, 77, 102, 191}},
        {"additive", blended(KRRhiBlendFactor::One, KRRhiBlendFactor::One, KRRhiBlendOp::Add), {204, 153, 204, 255}},
        {"reverse subtract", blended(KRRhiBlendFactor::One, KRRhiBlendFactor::One, KRRhiBlendOp::ReverseSubtract), {0, 51, 102, 128}},
        {"maximum", blended(KRRhiBlendFactor::One, KRRhiBlendFactor::One, KRRhiBlendOp::Max), {153, 102, 153, 255}},
    };
    for (const auto& c : cases) {
        QuadPainter painter(gl->device());
        painter.begin({0.2f, 0.4f, 0.6f, 1.0f});
        painter.quad(-1.0f, -1.0f, 1.0f, 1.0f, {0.6f, 0.2f, 0.2f, 0.5f}, c.state);
        gl->device().cmd().endPass();
        const auto frame = gl->readWindow();
        const Pixel got = pixelAt(frame, 16, 5, 5);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(got[static_cast<std::size_t>(channel)], c.expected[static_cast<std::size_t>(channel)], 1)
                << c.name << " channel " << channel;
    }
}

TEST(GLDraw, EmptyDrawsLeaveTheFrameUntouched)
{
    KR_OPEN_GL(gl, 16, 16);
    QuadPainter painter(gl->device());
    painter.begin({0.0f, 0.0f, 0.0f, 1.0f});
    painter.quad(-1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    painter.begin({0.0f, 0.0f, 0.0f, 1.0f});
    KRRhiCommandList& cmd = gl->device().cmd();
    cmd.draw(0, 1, 0);
    cmd.draw(6, 0, 0);
    cmd.drawIndexed(6, 1, 0, 0); // no index buffer
    cmd.endPass();
    EXPECT_EQ(pixelAt(gl->readWindow(), 16, 8, 8), (Pixel{0, 0, 0, 255}));
}

TEST(GLDraw, OcclusionQueryCountsTheSamplesThatPassed)
{
    KR_OPEN_GL(gl, 64, 64);
    KRRhiDevice& device = gl->device();
    auto query = device.createOcclusionQuery("covered");
    auto never = device.createOcclusionQuery("never ended");
    QuadPainter painter(device);
    painter.begin({0.0f, 0.0f, 0.0f, 1.0f});
    device.cmd().beginOcclusionQuery(*query);
    painter.quad(-1.0f, -1.0f, 0.0f, -0.5f, {1.0f, 1.0f, 1.0f, 1.0f}); // 32 x 16 pixels
    device.cmd().endOcclusionQuery();
    device.cmd().endPass();
    device.waitIdle();
    EXPECT_TRUE(query->ready());
    EXPECT_EQ(query->samplesPassed(), 32u * 16u);
    EXPECT_FALSE(never->ready());
}

} // namespace
