// The command list under a heavy frame: 10,000 draws over 50 pipelines and 200 textures. On the
// OpenGL device its CPU time is measured against the same GL calls made directly on the same context
// (the programs, textures and quad of the same scene); on the null device, which issues nothing, the
// recording alone against filling a plain array with the same draws. Reports GL calls per draw and
// heap allocations per draw. On the Metal device over the tests' stand-in in counting mode, the command
// list against the same stand-in calls made directly: per pipeline its states and the vertex buffer,
// per draw the texture and the draw (the scene's textures share one sampler state, sent once per
// encoder), so both make about 2.04 stand-in calls a draw; the counting stand-in allocates nothing
// per call, so allocationsPerDraw is the command list's own. The OpenGL benchmarks need a display (run under xvfb-run); without one
// they fail, and the program exits with 1.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include <epoxy/gl.h>

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/gl/KRGLBuffer.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/gl/KRGLTexture.h"
#include "rhi/KRRhiShaderArtefacts.h"
#include "rhi/metal/KRMetalBackend.h"
#include "support/MetalStandIn.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

constexpr int drawsPerFrame = 10000;
constexpr int programCount = 5;
constexpr int statesPerProgram = 10; // 50 pipelines
constexpr int textureCount = 200;
// A small surface keeps a software rasteriser's pixel work from drowning the calls being measured.
constexpr int surfaceSide = 16;

// Everything a frame draws with, made once on the device.
struct Scene {
    explicit Scene(KRRhiDevice& device)
    {
        const float vertices[24] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        quad = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof(vertices)}, vertices, "quad");
        for (int p = 0; p < programCount; ++p)
            programs.push_back(device.createProgram(
                {"shaders/conformance/triangle.vs", "shaders/conformance/textured.fs", "", "", "#define VARIANT " + std::to_string(p) + "\n"}));
        for (int p = 0; p < programCount * statesPerProgram; ++p) {
            KRRhiPipelineDesc desc;
            desc.program = programs[static_cast<std::size_t>(p / statesPerProgram)].get();
            desc.layout = KRRhiFullscreenQuadLayout();
            KRRhiFixedFunction state;
            state.cull = 0;
            state.blend = (p % 2) == 1;
            state.depth.test = (p % 5) == 0;
            state.writeMask = static_cast<std::uint8_t>(15 - (p % statesPerProgram) % 3);
            desc.fixedFunction = state;
            pipelines.push_back(&device.pipeline(desc));
        }
        KRRhiTextureDesc desc;
        desc.width = desc.height = 4;
        std::vector<std::uint8_t> pixels(64, 128);
        for (int t = 0; t < textureCount; ++t) {
            textures.push_back(device.createTexture(desc, "bench"));
            textures.back()->upload(0, 0, pixels.data(), pixels.size());
        }
    }

    // One frame: draws grouped by pipeline, as renderers sort them, each with its own texture.
    void frame(KRRhiDevice& device)
    {
        KRRhiCommandList& cmd = device.cmd();
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        cmd.beginPass(pass);
        const int drawsPerPipeline = drawsPerFrame / static_cast<int>(pipelines.size());
        for (std::size_t p = 0; p < pipelines.size(); ++p) {
            cmd.setPipeline(*pipelines[p]);
            cmd.setVertexBuffer(0, *quad);
            KRRhiShaderProgram& program = *programs[p / statesPerProgram];
            for (int d = 0; d < drawsPerPipeline; ++d) {
                program.bindTexture("uTexture", textures[static_cast<std::size_t>(d % textureCount)].get());
                cmd.draw(6, 1, 0);
            }
        }
        cmd.endPass();
    }

    std::unique_ptr<KRRhiBuffer> quad;
    std::vector<std::unique_ptr<KRRhiShaderProgram>> programs;
    std::vector<KRRhiPipeline*> pipelines;
    std::vector<std::unique_ptr<KRRhiTexture>> textures;
};

void runFrames(benchmark::State& state, KRRhiDevice& device)
{
    Scene scene(device);
    scene.frame(device); // warm the caches: steady state from here on
    device.waitIdle();
    const std::uint64_t callsBefore = KRGLCallCounter::total();
    const std::uint64_t allocationsBefore = allocations.load();
    for (auto _ : state) {
        scene.frame(device);
        device.waitIdle();
    }
    const double draws = static_cast<double>(state.iterations()) * drawsPerFrame;
    state.counters["draws"] = benchmark::Counter(draws, benchmark::Counter::kIsRate);
    state.counters["glCallsPerDraw"] = static_cast<double>(KRGLCallCounter::total() - callsBefore) / draws;
    state.counters["allocationsPerDraw"] = static_cast<double>(allocations.load() - allocationsBefore) / draws;
}

// What the recording has to keep at the least: one record per draw in a reserved array.
void BM_PlainDrawRecords(benchmark::State& state)
{
    struct DrawRecord {
        int pipeline;
        int texture;
        int vertexCount;
    };
    const int pipelineCount = programCount * statesPerProgram;
    std::vector<DrawRecord> records;
    records.reserve(drawsPerFrame);
    for (auto _ : state) {
        records.clear();
        for (int p = 0; p < pipelineCount; ++p) {
            for (int d = 0; d < drawsPerFrame / pipelineCount; ++d)
                records.push_back({p, d % textureCount, 6});
        }
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_PlainDrawRecords)->Unit(benchmark::kMillisecond);

void BM_NullCommandList(benchmark::State& state)
{
    KRRhiDeviceDesc desc;
    desc.backend = KRRhiBackend::null;
    auto device = KRRhiCreateDevice(desc);
    runFrames(state, *device);
}
BENCHMARK(BM_NullCommandList)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_NullCommandList, BM_PlainDrawRecords);

// The calls the OpenGL command list makes for Scene::frame once warm, made directly: per pass the
// target, viewport and clear; per pipeline its program (when it changes) and every fixed-function
// state; per draw the texture, the vertex array, the draw and the vertex array's release. Made after
// a frame of the command list, whose target and viewport it takes over.
class DirectGLFrame {
public:
    explicit DirectGLFrame(const Scene& scene)
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_target);
        glGetIntegerv(GL_VIEWPORT, m_viewport.data());
        glGenVertexArrays(1, &m_vertexArray);
        glBindVertexArray(m_vertexArray);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<const KRGLBuffer&>(*scene.quad).name());
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        for (const auto& texture : scene.textures)
            m_textures.push_back(static_cast<const KRGLTexture&>(*texture).name());
        for (const KRRhiPipeline* pipeline : scene.pipelines)
            m_pipelines.push_back({pipeline->desc().program->nativeProgram(), *pipeline->desc().fixedFunction});
    }
    ~DirectGLFrame() { glDeleteVertexArrays(1, &m_vertexArray); }
    DirectGLFrame(const DirectGLFrame&) = delete;
    DirectGLFrame& operator=(const DirectGLFrame&) = delete;

    void draw()
    {
        static constexpr GLfloat black[4] = {0, 0, 0, 0};
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_target));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glDepthRange(0.0, 1.0);
        glDisable(GL_SCISSOR_TEST);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_framebuffer);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearBufferfv(GL_COLOR, 0, black);
        const int drawsPerPipeline = drawsPerFrame / static_cast<int>(m_pipelines.size());
        GLuint program = 0;
        for (const Pipeline& pipeline : m_pipelines) {
            if (pipeline.program != program)
                glUseProgram(program = pipeline.program);
            sendFixedFunction(pipeline.state);
            for (int d = 0; d < drawsPerPipeline; ++d) {
                glBindTexture(GL_TEXTURE_2D, m_textures[static_cast<std::size_t>(d % textureCount)]);
                glBindVertexArray(m_vertexArray);
                glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
                glBindVertexArray(0);
            }
        }
    }

private:
    struct Pipeline {
        GLuint program;
        KRRhiFixedFunction state;
    };

    static void enableIf(GLenum capability, bool on)
    {
        if (on)
            glEnable(capability);
        else
            glDisable(capability);
    }

    // The scene's states: varying depth test, blending and write mask, the rest at their defaults.
    static void sendFixedFunction(const KRRhiFixedFunction& state)
    {
        enableIf(GL_DEPTH_TEST, state.depth.test);
        glDepthMask(state.depth.write ? GL_TRUE : GL_FALSE);
        glDepthFunc(GL_NEVER + static_cast<GLenum>(state.depth.compare));
        enableIf(GL_BLEND, state.blend);
        glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glColorMask((state.writeMask & 1) != 0, (state.writeMask & 2) != 0, (state.writeMask & 4) != 0,
                    (state.writeMask & 8) != 0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_POLYGON_OFFSET_FILL);
        for (GLenum i = 0; i < 8; ++i)
            glDisable(GL_CLIP_DISTANCE0 + i);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glLineWidth(state.lineWidth);
    }

    GLuint m_vertexArray = 0;
    GLint m_target = 0;
    std::array<GLint, 4> m_viewport{};
    GLint m_framebuffer = 0;
    std::vector<GLuint> m_textures;
    std::vector<Pipeline> m_pipelines;
};

void BM_DirectGLCalls(benchmark::State& state)
{
    KRBenchGLDevice gl(state, surfaceSide);
    if (!gl.device())
        return;
    Scene scene(*gl.device());
    scene.frame(*gl.device()); // the same warm state the command list starts from
    DirectGLFrame frame(scene);
    frame.draw();
    glFinish();
    for (auto _ : state) {
        frame.draw();
        glFinish();
    }
    state.counters["draws"] = benchmark::Counter(static_cast<double>(state.iterations()) * drawsPerFrame,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectGLCalls)->Unit(benchmark::kMillisecond);

void BM_OpenGLCommandList(benchmark::State& state)
{
    KRBenchGLDevice gl(state, surfaceSide);
    if (gl.device())
        runFrames(state, *gl.device());
}
BENCHMARK(BM_OpenGLCommandList)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO_CPU(BM_OpenGLCommandList, BM_DirectGLCalls);

// The shader manifest the Metal device builds the scene's programs from, over a stand-in library.
class MetalBench {
public:
    MetalBench()
    {
        const auto key = KRRhiShaderArtefacts::keyFor("shaders/conformance/triangle.vs", "shaders/conformance/textured.fs", "", "",
                                                      "#define VARIANT 0\n");
        m_library = krtest::StandInLibrary::blob({"triangle_vs", "textured_fs"});
        const std::string manifest = R"({"programs": [{"vs": ")" + key.vs + R"(", "fs": ")" + key.fs + R"(", "variants": [{"defines": ["VARIANT"],
            "metal": {"vs": {"entry": "triangle_vs"}, "fs": {"entry": "textured_fs", "textures": {"uTexture": 0}}},
            "samplers": [{"name": "uTexture"}], "blobs": {"metallib": {"offset": 0, "size": )" + std::to_string(m_library.size()) + "}}}]}]}";
        KRRhiShaderArtefacts::inject(manifest, reinterpret_cast<const std::uint8_t*>(m_library.data()), m_library.size());
        standIn->steering().counting = true;
        KRMetalInstall(standIn);
    }
    ~MetalBench()
    {
        KRMetalInstall(nullptr);
        KRRhiShaderArtefacts::inject("", nullptr, 0);
    }

    std::shared_ptr<krtest::MetalStandIn> standIn = std::make_shared<krtest::MetalStandIn>();

private:
    std::string m_library;
};

// The stand-in calls the Metal command list makes for Scene::frame once warm, made directly.
void BM_DirectMetalCalls(benchmark::State& state)
{
    MetalBench bench;
    auto device = bench.standIn->defaultDevice();
    auto queue = device->newCommandQueue();
    KRMtlError error;
    const std::string library = krtest::StandInLibrary::blob({"vs", "fs"});
    auto functions = device->newLibrary(reinterpret_cast<const std::uint8_t*>(library.data()), library.size(), error);
    KRMtlRenderPipelineDescriptor pipelineDesc{functions->newFunction("vs"), functions->newFunction("fs")};
    std::vector<std::shared_ptr<KRMtlRenderPipelineState>> pipelines;
    for (int p = 0; p < programCount * statesPerProgram; ++p)
        pipelines.push_back(device->newRenderPipelineState(pipelineDesc, error));
    std::vector<std::shared_ptr<KRMtlTexture>> textures;
    for (int t = 0; t < textureCount; ++t)
        textures.push_back(device->newTexture({}));
    auto target = device->newTexture({});
    auto sampler = device->newSamplerState({});
    auto depthStencil = device->newDepthStencilState({});
    auto quad = device->newBuffer(96, {});
    KRMtlRenderPassDescriptor pass;
    pass.colour[0].texture = target;
    pass.colour[0].loadAction = KRMtlLoadAction::Clear;
    const int drawsPerPipeline = drawsPerFrame / static_cast<int>(pipelines.size());
    const std::uint64_t callsBefore = bench.standIn->calls();
    const std::uint64_t allocationsBefore = allocations.load();
    for (auto _ : state) {
        auto commands = queue->commandBuffer(false);
        auto encoder = commands->renderCommandEncoder(pass);
        encoder->setViewport({0, 0, surfaceSide, surfaceSide, 0, 1});
        for (const auto& pipeline : pipelines) {
            encoder->setRenderPipelineState(pipeline);
            encoder->setDepthStencilState(depthStencil);
            encoder->setCullMode(KRMtlCullMode::None);
            encoder->setFrontFacingWinding(KRMtlWinding::Clockwise);
            encoder->setDepthBias(0, 0, 0);
            encoder->setTriangleFillMode(KRMtlTriangleFillMode::Fill);
            encoder->setVertexBuffer(quad, 0, 0);
            for (int d = 0; d < drawsPerPipeline; ++d) {
                encoder->setFragmentTexture(textures[static_cast<std::size_t>(d % textureCount)], 0);
                encoder->drawPrimitives(KRMtlPrimitiveType::Triangle, 0, 6, 1);
            }
        }
        encoder->endEncoding();
        commands->commit();
    }
    const double draws = static_cast<double>(state.iterations()) * drawsPerFrame;
    state.counters["standInCallsPerDraw"] = static_cast<double>(bench.standIn->calls() - callsBefore) / draws;
    state.counters["allocationsPerDraw"] = static_cast<double>(allocations.load() - allocationsBefore) / draws;
}
BENCHMARK(BM_DirectMetalCalls)->Unit(benchmark::kMillisecond);

void BM_MetalCommandList(benchmark::State& state)
{
    MetalBench bench;
    KRRhiDeviceDesc desc;
    desc.backend = KRRhiBackend::metal;
    auto device = KRRhiCreateDevice(desc);
    const std::uint64_t callsBefore = bench.standIn->calls();
    runFrames(state, *device);
    state.counters["standInCallsPerDraw"] =
        static_cast<double>(bench.standIn->calls() - callsBefore) / (static_cast<double>(state.iterations()) * drawsPerFrame);
}
BENCHMARK(BM_MetalCommandList)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO_CPU(BM_MetalCommandList, BM_DirectMetalCalls);

} // namespace

// Heap allocations are counted by replacing operator new, except under AddressSanitizer, which owns it
// (allocationsPerDraw then reads 0).
#ifndef __SANITIZE_ADDRESS__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
#endif
