// The command list under a heavy frame: 10,000 draws over 50 pipelines and 200 textures, on the null
// and the OpenGL device. Reports CPU time, GL calls per draw and heap allocations per draw.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/gl/KRGLContext.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

constexpr int drawsPerFrame = 10000;
constexpr int programCount = 5;
constexpr int statesPerProgram = 10; // 50 pipelines
constexpr int textureCount = 200;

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

void BM_NullCommandList(benchmark::State& state)
{
    KRRhiDeviceDesc desc;
    desc.backend = KRRhiBackend::null;
    auto device = KRRhiCreateDevice(desc);
    runFrames(state, *device);
}
BENCHMARK(BM_NullCommandList)->Unit(benchmark::kMillisecond);

void BM_OpenGLCommandList(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") || !glfwInit()) {
        state.SkipWithError("no display for an OpenGL context (run under xvfb-run)");
        return;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    KRGLContext::windowHints(0, false);
    GLFWwindow* window = glfwCreateWindow(256, 256, "bench", nullptr, nullptr);
    KRRhiDeviceDesc desc;
    desc.surface = {window, nullptr, 256, 256};
    auto device = window ? KRRhiCreateDevice(desc) : nullptr;
    if (!device) {
        state.SkipWithError("no OpenGL 4.1 device");
    } else {
        runFrames(state, *device);
    }
    device.reset();
    if (window)
        glfwDestroyWindow(window);
}
BENCHMARK(BM_OpenGLCommandList)->Unit(benchmark::kMillisecond);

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
