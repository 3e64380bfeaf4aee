// The generated clouds' march on the OpenGL device (llvmpipe under Xvfb) at render scale 1 and
// 0.5 with the temporal resolve, one 640 x 360 frame at a time, each waiting for the GPU. Needs a
// display; without one the benchmarks report an error instead of a time.
#include "legacy/KRCloudLayer.h"
#include "render/core/KRGeneratedClouds.h"
#include "rhi/KRRhiDevice.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

void marchAtScale(benchmark::State& state, float scale)
{
    KRBenchGLDevice gl(state, kWidth, kHeight);
    KRRhiDevice* device = gl.device();
    if (device == nullptr) {
        return;
    }
    KRGeneratedClouds clouds(*device, ".", {KRCloudLayer::cumulus(), KRCloudLayer::cirrus()});
    clouds.setRenderScale(scale);
    clouds.setTemporalBlend(0.85f);
    clouds.prepare(kWidth, kHeight);
    CloudFrame frame;
    frame.projection = glm::perspective(glm::radians(70.0f), float(kWidth) / float(kHeight), 0.5f, 10000.0f);
    frame.viewMatrix = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.4f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    frame.skyColor = {0.5f, 0.6f, 0.8f};
    frame.weatherCover = 0.5f;
    for (auto _ : state) {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.depth.load = KRRhiLoadClear;
        device->cmd().beginPass(pass);
        device->cmd().setViewport(0, 0, kWidth, kHeight, 0.0f, 1.0f);
        clouds.render(frame);
        device->cmd().endPass();
        glFinish();
    }
}

void BM_CloudMarchFullScale(benchmark::State& state) { marchAtScale(state, 1.0f); }
BENCHMARK(BM_CloudMarchFullScale)->Unit(benchmark::kMillisecond);

void BM_CloudMarchHalfScale(benchmark::State& state) { marchAtScale(state, 0.5f); }
BENCHMARK(BM_CloudMarchHalfScale)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_CloudMarchHalfScale, BM_CloudMarchFullScale);

} // namespace
