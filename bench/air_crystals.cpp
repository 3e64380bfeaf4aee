// The CPU side of a frame of 32,000 air crystals (uniforms and one instanced draw, on the null
// device), against one bare draw with a pipeline on the same device.
#include "platform/Camera.h"
#include "render/KRAirCrystals.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BareDraw(benchmark::State& state)
{
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    ShaderProgram program(device, "shaders/air_crystals.vs", "shaders/air_crystals.fs", "", "");
    KRRhiPipelineDesc pipeline;
    pipeline.program = program.program.get();
    for (auto _ : state) {
        device.cmd().setPipeline(device.pipeline(pipeline));
        device.cmd().draw(4, 1, 0);
    }
}
BENCHMARK(BM_BareDraw);

void BM_AirCrystalsFrame(benchmark::State& state)
{
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRAirCrystals crystals(device, ".");
    KRRhiTextureDesc desc;
    const std::unique_ptr<KRRhiTexture> shafts = device.createTexture(desc, "god rays");
    Camera camera(glm::vec3(0.0f, 10.0f, 0.0f), 1.2f, 1.0f, 0.1f, 1000.0f);
    KRAirCrystals::Frame frame;
    frame.camera = &camera;
    frame.godRays = shafts.get();
    frame.density = 2.0f;
    for (auto _ : state) {
        frame.time += 0.016;
        crystals.render(frame);
    }
}
BENCHMARK(BM_AirCrystalsFrame);
KR_BENCH_RATIO(BM_AirCrystalsFrame, BM_BareDraw);

} // namespace
