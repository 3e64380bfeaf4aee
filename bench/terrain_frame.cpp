// One main-view terrain frame over the 1,024 chunks of a 1024² map on the null render device:
// the frame uniforms, culling against the view and the sorted draw submission, against a plain
// loop over the chunk list. The budget counter is the share of an 11.1 ms frame the pass takes;
// the command counter is what the same frame asks of a device that records every call (uniform
// writes, texture binds, pipeline binds and draws). With a display (xvfb-run) the frame is also
// drawn on the OpenGL device, counting the GL calls it makes.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/gl/KRGLCallCounter.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchGLDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/RecordingDevice.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/TerrainRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <span>
#include <sstream>

namespace {

constexpr double frameBudgetSeconds = 0.0111;

class SilentOutput {
public:
    SilentOutput() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~SilentOutput() { std::cout.rdbuf(m_saved); }
    SilentOutput(const SilentOutput&) = delete;
    SilentOutput& operator=(const SilentOutput&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

struct TerrainScene {
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::unique_ptr<TerrainRenderer> terrain;
    Camera camera{{8000.0f, 400.0f, 8000.0f}, 1.2f, 16.0f / 9.0f, 1.0f, 4000.0f};

    explicit TerrainScene(KRRhiDevice& device)
    {
        krtest::LegacyMapWriter writer(KRMapType::V2);
        for (int y = 0; y < writer.side(); ++y) {
            for (int x = 0; x < writer.side(); ++x) {
                writer.height(x, y, static_cast<std::uint8_t>(60 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04)));
            }
        }
        const std::string bytes = writer.bytes();
        const SilentOutput silent;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        auto map = std::make_shared<V2MapFile>(KRMapType::V2, std::span<const std::uint8_t>(data, bytes.size()),
                                               "ROLLING.MAP", resources, false);
        terrain = std::make_unique<TerrainRenderer>(device, map, resources, KRTerrainRendererOptions{});
        camera.SetLookAt({0.7f, -0.25f, 0.6f});
    }
};

TerrainScene& scene()
{
    static KRRhiNullDevice device{KRRhiDeviceDesc{}};
    static TerrainScene made(device);
    return made;
}

void drawFrame(TerrainScene& made)
{
    static const KRRhiFixedFunction ground = KRTerrainChunkDraw::groundState(false);
    made.terrain->Update(Transform(), made.camera, false);
    made.terrain->RenderWithShadows(made.camera, nullptr, false, &ground);
}

// Every call one main-view frame makes on the recording device.
std::size_t commandsOfOneFrame()
{
    krtest::RecordingDevice device;
    TerrainScene made(device);
    const auto commands = [&device] {
        std::size_t total = device.draws.size() + static_cast<std::size_t>(device.pipelineBinds);
        for (const krtest::RecordingProgram* program : device.programs) {
            total += program->calls.size();
        }
        return total;
    };
    const std::size_t before = commands();
    drawFrame(made);
    return commands() - before;
}

void reportFrames(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["chunksDrawn"] = static_cast<double>(TerrainRenderer::s_chunksDrawn) / frames;
    state.counters["chunksTotal"] = static_cast<double>(TerrainRenderer::s_chunksTotal) / frames;
    state.counters["frameBudgetShare"] =
        benchmark::Counter(frames * frameBudgetSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WalkChunkList(benchmark::State& state)
{
    const auto& chunks = scene().terrain->chunks().chunks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const KRTerrainChunk& chunk : chunks) {
            sum += chunk.boundsMin.x + static_cast<float>(chunk.indexCount);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["chunks"] = static_cast<double>(chunks.size());
}

void BM_MainViewTerrainFrame(benchmark::State& state)
{
    TerrainScene& made = scene();
    TerrainRenderer::s_chunksDrawn = TerrainRenderer::s_chunksTotal = 0;
    for (auto _ : state) {
        drawFrame(made);
    }
    reportFrames(state);
    state.counters["commandsPerFrame"] = static_cast<double>(commandsOfOneFrame());
}

// The same frame drawn into the window of an OpenGL device, counting the GL calls it makes.
void BM_MainViewTerrainFrameGL(benchmark::State& state)
{
    const KRBenchGLDevice gl(state, 64);
    if (!gl.device()) {
        return;
    }
    TerrainScene made(*gl.device());
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.depth.load = KRRhiLoadClear;
    const auto frame = [&] {
        gl.device()->cmd().beginPass(pass);
        drawFrame(made);
        gl.device()->cmd().endPass();
    };
    frame();   // the first frame makes the pipelines and links the programs
    TerrainRenderer::s_chunksDrawn = TerrainRenderer::s_chunksTotal = 0;
    const std::uint64_t callsBefore = KRGLCallCounter::total();
    for (auto _ : state) {
        frame();
    }
    reportFrames(state);
    state.counters["glCallsPerFrame"] =
        static_cast<double>(KRGLCallCounter::total() - callsBefore) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_WalkChunkList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainViewTerrainFrame)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_MainViewTerrainFrame, BM_WalkChunkList);
// Registered only with a display, so that the frame is still measured on machines without one.
[[maybe_unused]] const bool glFrameRegistered =
    std::getenv("DISPLAY") != nullptr &&
    benchmark::RegisterBenchmark("BM_MainViewTerrainFrameGL", BM_MainViewTerrainFrameGL)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_MainViewTerrainFrameGL, BM_WalkChunkList);
