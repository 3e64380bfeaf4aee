// The world objects of a 1024² map with 20,000 placed objects (four kinds, spread at random over
// the grid): building their instance lists from the grid, and one main-view object pass on the
// null render device, against gathering the same placements through their culling cells alone.
// The budget counter is the share of an 11.1 ms frame the pass takes; the draw and uniform
// counters are what one pass asks of a device that records every call.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "render/core/Frustum.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/RecordingDevice.h"
#include "world/KRWorldObjectPlacement.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <random>
#include <span>
#include <sstream>

namespace {

constexpr double frameBudgetSeconds = 0.0111;
constexpr int kPlacedObjects = 20000;
constexpr int kModelKinds = 4;

class QuietOutput {
public:
    QuietOutput() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietOutput() { std::cout.rdbuf(m_saved); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

// The map, its resource file and the terrain on one device, which the models build their buffers
// and programs on too (the program cache starts empty, so none is shared with another scene's
// device); the devices in use before come back afterwards.
struct ObjectScene {
    KRRhiDevice* previousTextureDevice = KRTexture::device();
    KRRhiDevice* previousModelDevice = KRGeometry::s_shaderDevice;
    KRRhiDevice* previousSimpleDevice = KRSimpleGeometry::s_shaderDevice;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<TerrainRenderer> terrain;
    Camera camera{{8000.0f, 300.0f, 8000.0f}, 1.2f, 16.0f / 9.0f, 1.0f, 4000.0f};

    explicit ObjectScene(KRRhiDevice& device)
    {
        const QuietOutput quiet;
        KRGeometry::clearShaderCache();
        KRTexture::setDevice(&device);
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        krtest::LegacyRscWriter rsc(0);
        rsc.texture(1);
        for (int kind = 0; kind < kModelKinds; ++kind) {
            rsc.model(krtest::LegacyRscModelWriter::block({32.0f + 16 * kind, 96, 32.0f + 16 * kind}, 1));
        }
        const std::string rscBytes = rsc.bytes();
        resources = std::make_shared<V2MapRscFile>(device, KRMapType::V2, bytesOf(rscBytes), "AREA.RSC", ".");

        krtest::LegacyMapWriter writer(KRMapType::V2);
        writer.fillHeight(40);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> cell(0, writer.side() - 1), kind(0, kModelKinds - 1), turns(0, 3);
        for (int placed = 0; placed < kPlacedObjects; ++placed) {
            const int x = cell(random), y = cell(random);
            writer.object(x, y, static_cast<std::uint16_t>(kind(random))).flags(x, y, static_cast<std::uint16_t>(turns(random) << 2));
        }
        const std::string mapBytes = writer.bytes();
        map = std::make_shared<V2MapFile>(KRMapType::V2, bytesOf(mapBytes), "FOREST.MAP", resources, false);
        terrain = std::make_unique<TerrainRenderer>(device, map, resources, KRTerrainRendererOptions{});
        camera.SetLookAt({0.7f, -0.2f, 0.6f});
    }
    ~ObjectScene()
    {
        terrain.reset();
        resources.reset();
        KRGeometry::clearShaderCache();
        KRGeometry::setShaderDevice(previousModelDevice);
        KRSimpleGeometry::setShaderDevice(previousSimpleDevice);
        KRTexture::setDevice(previousTextureDevice);
    }
    ObjectScene(const ObjectScene&) = delete;
    ObjectScene& operator=(const ObjectScene&) = delete;

    static std::span<const std::uint8_t> bytesOf(const std::string& bytes)
    {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }
};

ObjectScene& scene()
{
    static KRRhiNullDevice device{KRRhiDeviceDesc{}};
    static ObjectScene made(device);
    return made;
}

void BM_PreloadObjectMap(benchmark::State& state)
{
    ObjectScene& made = scene();
    KRWorldObjectPlacement placement(made.map, made.resources);
    const QuietOutput quiet;
    for (auto _ : state) {
        placement.preloadObjectMap();
    }
    state.counters["objects"] = kPlacedObjects;
}

void BM_GatherThroughCells(benchmark::State& state)
{
    ObjectScene& made = scene();
    const Frustum frustum = Frustum::fromMatrix(made.camera.viewProjection);
    for (auto _ : state) {
        std::int64_t visible = 0;
        for (int kind = 0; kind < kModelKinds; ++kind) {
            visible += made.resources->getWorldModel(kind)->updateVisibleInstances(frustum, made.camera.position, 0.0f);
        }
        benchmark::DoNotOptimize(visible);
    }
}

// Draws and uniform writes per model of one pass on the recording device.
void countOnePass(benchmark::State& state)
{
    krtest::RecordingDevice device;
    ObjectScene made(device);
    std::size_t uniformsBefore = 0;
    for (const krtest::RecordingProgram* program : device.programs) uniformsBefore += program->calls.size();
    const std::size_t drawsBefore = device.draws.size();
    made.terrain->RenderObjects(made.camera, nullptr);
    std::size_t uniforms = 0;
    for (const krtest::RecordingProgram* program : device.programs) uniforms += program->calls.size();
    const std::size_t draws = device.draws.size() - drawsBefore;
    state.counters["drawsPerFrame"] = static_cast<double>(draws);
    state.counters["uniformsPerModel"] = draws ? static_cast<double>(uniforms - uniformsBefore) / static_cast<double>(draws) : 0.0;
}

void BM_MainViewObjectPass(benchmark::State& state)
{
    ObjectScene& made = scene();
    for (auto _ : state) {
        made.terrain->RenderObjects(made.camera, nullptr);
    }
    state.counters["frameBudgetShare"] = benchmark::Counter(static_cast<double>(state.iterations()) * frameBudgetSeconds,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    countOnePass(state);
}

} // namespace

BENCHMARK(BM_PreloadObjectMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherThroughCells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainViewObjectPass)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_MainViewObjectPass, BM_GatherThroughCells);
