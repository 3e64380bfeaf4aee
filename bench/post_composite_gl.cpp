// The composite with FXAA at 1280 x 720 on the OpenGL device (llvmpipe under Xvfb), against a plain
// full-screen copy of the same size, and the bloom of a 1920 x 1080 scene against the same copy
// (relative figures only); each frame waits for the GPU. Needs a display; without one the
// benchmarks report an error instead of a time.
#include "render/KRBloom.h"
#include "render/KRPostProcessing.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <iostream>
#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void BM_PlainCopy(benchmark::State& state)
{
    KRBenchGLDevice gl(state, kWidth, kHeight);
    KRRhiDevice* device = gl.device();
    if (device == nullptr) {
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
    KRBenchGLDevice gl(state, kWidth, kHeight);
    KRRhiDevice* device = gl.device();
    if (device == nullptr) {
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

void BM_BloomFullHd(benchmark::State& state)
{
    KRBenchGLDevice gl(state, kWidth, kHeight);
    KRRhiDevice* device = gl.device();
    if (device == nullptr) {
        return;
    }
    std::cout.setstate(std::ios::failbit); // the bloom's set-up line
    KRBloom bloom(*device, 1920, 1080, "runtime/vkr");
    std::cout.clear();
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = 1920;
    desc.height = 1080;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    auto scene = device->createTexture(desc, "bench HDR scene");
    scene->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, 1920, 1080));
    const auto frame = [&] {
        bloom.process(*scene, 1.0f);
        glFinish();
    };
    frame(); // lets the driver finish compiling
    for (auto _ : state) {
        frame();
    }
}
BENCHMARK(BM_BloomFullHd)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BloomFullHd, BM_PlainCopy);

} // namespace
