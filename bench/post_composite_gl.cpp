// The composite with FXAA at 1280 x 720 on the OpenGL device (llvmpipe under Xvfb), against a plain
// full-screen copy of the same size; each frame waits for the GPU. Needs a display; without one
// the benchmarks report an error instead of a time.
#include "render/KRPostProcessing.h"
#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "rhi/gl/KRGLContext.h"
#include "support/KRBenchRatioReporter.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <iostream>
#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A hidden window with an OpenGL device, made once for the program.
KRRhiDevice* glDevice()
{
    static std::unique_ptr<KRRhiDevice> device = [] {
        std::unique_ptr<KRRhiDevice> made;
        if (!glfwInit()) {
            return made;
        }
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        KRGLContext::windowHints(0, false);
        GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "post bench", nullptr, nullptr);
        if (window == nullptr) {
            return made;
        }
        KRRhiDeviceDesc desc;
        desc.backend = KRRhiBackend::opengl;
        desc.surface = {window, nullptr, kWidth, kHeight};
        made = KRRhiCreateDevice(desc);
        return made;
    }();
    return device.get();
}

void BM_PlainCopy(benchmark::State& state)
{
    KRRhiDevice* device = glDevice();
    if (device == nullptr) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    ShaderProgram copy(*device, "shaders/present.vs", "shaders/present.fs", "", "");
    KRRhiTextureDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    auto frame = device->createTexture(desc, "bench frame");
    frame->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, kWidth, kHeight));
    copy.program->bindTexture("uFrame", frame.get());
    copy.program->setFloat("uScale", 1.0f);
    KRRhiFixedFunction state2d;
    state2d.depth = {false, false, KRRhiCompare::Less};
    state2d.cull = 0;
    KRRhiPipelineDesc pipeline;
    pipeline.program = copy.program.get();
    pipeline.fixedFunction = state2d;
    const auto frame2d = [&] {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        device->cmd().beginPass(pass);
        device->cmd().setPipeline(device->pipeline(pipeline));
        device->cmd().draw(3, 1, 0);
        device->cmd().endPass();
        glFinish();
    };
    frame2d(); // lets the driver finish compiling
    for (auto _ : state) {
        frame2d();
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_CompositeAndFxaa(benchmark::State& state)
{
    KRRhiDevice* device = glDevice();
    if (device == nullptr) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    std::cout.setstate(std::ios::failbit); // the chain's set-up lines
    KRPostProcessing post(*device, kWidth, kHeight, "runtime/vkr");
    post.setAntiAliasing(0, true);
    const auto frame = [&] {
        post.beginScene(glm::vec4(0.3f, 0.4f, 0.5f, 1.0f));
        post.endScene(false, 0.0f, 1.0f, 0.0f, 0.0f);
        glFinish();
    };
    frame(); // builds the FXAA buffers and lets the driver finish compiling
    for (auto _ : state) {
        frame();
    }
    std::cout.clear();
}
BENCHMARK(BM_CompositeAndFxaa)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_CompositeAndFxaa, BM_PlainCopy);

} // namespace
