// The OpenGL command list sends state only when it changed, proven by counting the GL calls it makes.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "rhi/gl/KRGLCallCounter.h"

#include <epoxy/gl.h>

namespace {

// Counts the GL calls made while it lives, per entry point.
class CallRecording {
public:
    CallRecording() { KRGLCallCounter::startRecording(); }
    ~CallRecording() { KRGLCallCounter::stopRecording(); }
    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const auto& [name, count] : KRGLCallCounter::recorded())
            sum += count;
        return sum;
    }
    std::uint64_t of(const char* name) const { return KRGLCallCounter::recorded(name); }
    std::string listing() const
    {
        std::string text;
        for (const auto& [name, count] : KRGLCallCounter::recorded())
            text += name + " x" + std::to_string(count) + " ";
        return text;
    }
};

struct Scene {
    explicit Scene(KRRhiDevice& device) : device(device)
    {
        program = device.createProgram({"shaders/conformance/triangle.vs", "shaders/conformance/textured.fs", "", "", ""});
        const auto vertices = krtest::quadVertices(-1, -1, 1, 1);
        buffer = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, vertices.size() * sizeof(float)}, vertices.data(), "quad");
        KRRhiTextureDesc desc;
        desc.width = desc.height = 2;
        texture = device.createTexture(desc, "red");
        const std::uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        texture->upload(0, 0, red, sizeof(red));
        program->bindTexture("uTexture", texture.get());
    }

    KRRhiPipeline& pipeline(const KRRhiFixedFunction& state)
    {
        KRRhiPipelineDesc desc;
        desc.program = program.get();
        desc.layout = krtest::quadLayout();
        desc.fixedFunction = state;
        return device.pipeline(desc);
    }

    void beginPass()
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
    }

    KRRhiDevice& device;
    std::unique_ptr<KRRhiShaderProgram> program;
    std::unique_ptr<KRRhiBuffer> buffer;
    std::unique_ptr<KRRhiTexture> texture;
};

KRRhiFixedFunction blended()
{
    KRRhiFixedFunction state;
    state.blend = true;
    state.srcColor = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    return state;
}

TEST(GLStateCache, AnIdenticalPipelineSetAgainSendsNoState)
{
    KR_OPEN_GL(gl, 16, 16);
    Scene scene(gl->device());
    KRRhiCommandList& cmd = gl->device().cmd();
    scene.beginPass();
    KRRhiPipeline& pipeline = scene.pipeline(blended());
    {
        CallRecording first;
        cmd.setPipeline(pipeline);
        EXPECT_EQ(first.of("glBlendFuncSeparate"), 1u) << "the first pipeline of a pass sends its full state";
        EXPECT_EQ(first.of("glDepthMask"), 1u);
    }
    {
        CallRecording again;
        cmd.setPipeline(pipeline);
        cmd.setPipeline(scene.pipeline(blended())); // a second description with the same state
        EXPECT_EQ(again.total(), 0u) << again.listing();
    }
    {
        CallRecording wireframe;
        cmd.setWireframe(true);
        cmd.setPipeline(pipeline);
        EXPECT_EQ(wireframe.of("glPolygonMode"), 1u) << "toggling wireframe sends the state again";
        cmd.setWireframe(false);
    }
    cmd.endPass();
    scene.beginPass();
    CallRecording afterPass;
    cmd.setPipeline(pipeline);
    EXPECT_EQ(afterPass.of("glBlendFuncSeparate"), 1u) << "a new pass forgets what was sent";
    cmd.endPass();
}

TEST(GLStateCache, APipelineWithoutFixedFunctionStateSendsNone)
{
    KR_OPEN_GL(gl, 16, 16);
    Scene scene(gl->device());
    scene.beginPass();
    KRRhiPipelineDesc desc;
    desc.program = scene.program.get();
    desc.layout = krtest::quadLayout();
    CallRecording calls;
    gl->device().cmd().setPipeline(gl->device().pipeline(desc));
    EXPECT_EQ(calls.total(), calls.of("glUseProgram")) << calls.listing();
    gl->device().cmd().endPass();
}

TEST(GLStateCache, ABoundTextureIsNotBoundAgainOnTheNextDraw)
{
    KR_OPEN_GL(gl, 16, 16);
    Scene scene(gl->device());
    KRRhiCommandList& cmd = gl->device().cmd();
    scene.beginPass();
    cmd.setPipeline(scene.pipeline(blended()));
    cmd.setVertexBuffer(0, *scene.buffer);
    {
        CallRecording first;
        cmd.draw(6, 1, 0);
        EXPECT_EQ(first.of("glBindTexture"), 1u) << first.listing();
        EXPECT_EQ(first.of("glVertexAttribPointer"), 2u);
    }
    CallRecording second;
    cmd.draw(6, 1, 0);
    EXPECT_EQ(second.of("glBindTexture"), 0u) << second.listing();
    EXPECT_EQ(second.of("glActiveTexture"), 0u);
    EXPECT_EQ(second.of("glVertexAttribPointer"), 0u) << "the buffer's pointers are already set in the vertex array";
    EXPECT_EQ(second.of("glDrawArraysInstanced"), 1u);
    cmd.endPass();
    const auto frame = gl->readWindow();
    EXPECT_EQ(krtest::pixelAt(frame, 16, 8, 8), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(GLStateCache, WithoutTheStateCacheEverythingIsSentAgain)
{
    std::string whyNoGL;
    auto gl = krtest::GLTestContext::open(16, 16, whyNoGL, /*noStateCache=*/true);
    if (!gl)
        KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNoGL);
    Scene scene(gl->device());
    KRRhiCommandList& cmd = gl->device().cmd();
    scene.beginPass();
    cmd.setPipeline(scene.pipeline(blended()));
    cmd.setVertexBuffer(0, *scene.buffer);
    cmd.draw(6, 1, 0);
    CallRecording again;
    cmd.setPipeline(scene.pipeline(blended()));
    cmd.draw(6, 1, 0);
    EXPECT_EQ(again.of("glBlendFuncSeparate"), 1u);
    EXPECT_EQ(again.of("glBindTexture"), 4u) << "three other targets cleared and the texture bound: " << again.listing();
    cmd.endPass();
}

TEST(GLStateCache, ADestroyedTextureLeavesItsSamplerOnTheBlackPlaceholder)
{
    KR_OPEN_GL(gl, 16, 16);
    Scene scene(gl->device());
    KRRhiCommandList& cmd = gl->device().cmd();
    scene.texture.reset();
    scene.beginPass();
    cmd.setPipeline(scene.pipeline(blended()));
    cmd.setVertexBuffer(0, *scene.buffer);
    cmd.draw(6, 1, 0);
    cmd.endPass();
    EXPECT_EQ(krtest::pixelAt(gl->readWindow(), 16, 8, 8), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

// A sampler on another unit settled before the unit-0 one used to leave that unit active, so the
// unit-0 texture went to the other unit, and the cache kept believing unit 0 held it. (Mesa lists
// the samplers in declaration order: the unit-6 one comes first.)
TEST(GLStateCache, TheUnitZeroTextureLandsOnUnitZeroAfterAnotherUnitWasSettled)
{
    KR_OPEN_GL(gl, 16, 16);
    KRRhiDevice& device = gl->device();
    auto program = device.createProgram({"shaders/conformance/triangle.vs", "shaders/conformance/two_units.fs", "", "", ""});
    const auto vertices = krtest::quadVertices(-1, -1, 1, 1);
    auto buffer = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, vertices.size() * sizeof(float)}, vertices.data(), "quad");
    KRRhiTextureDesc desc;
    desc.width = desc.height = 1;
    auto blue = device.createTexture(desc, "blue");
    auto green = device.createTexture(desc, "green");
    const std::uint8_t bluePixel[4] = {0, 0, 255, 255}, greenPixel[4] = {0, 255, 0, 255};
    blue->upload(0, 0, bluePixel, 4);
    green->upload(0, 0, greenPixel, 4);
    program->setInt("aOnUnitSix", 6);
    program->bindTexture("aOnUnitSix", blue.get());
    program->setInt("zUnitZero", 0);
    program->bindTexture("zUnitZero", green.get());
    KRRhiPipelineDesc pipeline;
    pipeline.program = program.get();
    pipeline.layout = krtest::quadLayout();
    pipeline.fixedFunction = blended();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        device.cmd().beginPass(pass);
        device.cmd().setPipeline(device.pipeline(pipeline));
        device.cmd().setVertexBuffer(0, *buffer);
        device.cmd().draw(6, 1, 0);
        device.cmd().endPass();
        EXPECT_EQ(krtest::pixelAt(gl->readWindow(), 16, 8, 8), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    }
}

} // namespace

namespace {

// Wide marker lines ask for 2.0; a forward-compatible core context refuses widths above 1.
TEST(GLStateCache, LineWidthsAreClampedToWhatTheContextDraws)
{
    KR_OPEN_GL(gl, 16, 16);
    Scene scene(gl->device());
    scene.beginPass();
    while (glGetError() != GL_NO_ERROR) {
    }
    KRRhiFixedFunction wide;
    wide.lineWidth = 2.0f;
    gl->device().cmd().setPipeline(scene.pipeline(wide));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    if ((flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) != 0) {
        EXPECT_EQ(width, 1.0f);
    } else {
        EXPECT_GE(width, 1.0f);
    }
    gl->device().cmd().endPass();
}

} // namespace
