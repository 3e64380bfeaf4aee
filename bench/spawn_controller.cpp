// The spawn controller of a hunt, built headless on the null render device: one frame of its
// update over 300 and over 2,000 live creatures on a generated flat map, as a share of the 33.3 ms
// a headless frame may take, with the allocations a warm frame still makes (counted by the
// operator new below, the counter allocationsPerFrame), against one frame of the proximity index
// alone; and the worst on-demand placement, a capped hostile radius on a 1024-tile map where no
// tile suits the spawn, as a share of the frame, against one tile test.
#include "ai/KRSpawnController.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRPackManager.h"
#include "config/KRGameConfiguration.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 30.0;

std::atomic<std::int64_t> g_allocations{0};

// A creature test world map on a null device with the test model behind a model cache, and a
// spawn controller over it.
class ControllerScene {
public:
    explicit ControllerScene(CreatureTestWorld::Map which) : world(folder.path())
    {
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        KRTexture::setDevice(&device);
        const auto path = world.writeMap(which);
        modelFile = world.writeModel().string();
        const KRMapType type = CreatureTestWorld::mapType(which);
        resources = std::make_shared<V2MapRscFile>(device, type, CreatureTestWorld::rscPathOf(path).string(),
                                                   folder.path().string());
        map = std::make_shared<V2MapFile>(type, path.string(), resources, false);
        KRSpawnController::Dependencies deps;
        deps.map = map;
        deps.mapResources = resources;
        deps.carPreloader = &preloader;
        controller = std::make_unique<KRSpawnController>(std::move(deps));
        controller->reseed(29);
    }
    ~ControllerScene()
    {
        controller.reset();
        KRPackManager::instance().clear();
        KRClassicAIController::s_geoTemplateCache.clear();
        KRGeometry::clearAllCaches();
        KRTexture::setDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRGeometry::setShaderDevice(nullptr);
    }

    ConfigSpawn spawn(BehaviorType species, const std::string& name) const
    {
        ConfigSpawn made;
        made.json = {{"file", modelFile},
                     {"attachAI", {{"controller", "ClassicAI"}, {"args", CreatureTestWorld::record(species)}}}};
        made.file = modelFile;
        made.controller = "ClassicAI";
        made.name = name;
        made.spawnId = "bench." + name;
        return made;
    }

    // Direct spawns of harmless species spread over the map.
    void populate(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            ConfigSpawn entry = spawn(i % 2 ? BehaviorType::PURE_HERBIVORE : BehaviorType::DEFENSIVE_CHARGER,
                                      "Grazer" + std::to_string(i));
            entry.position = {static_cast<std::int32_t>(8 + i % 240), static_cast<std::int32_t>(8 + (i / 240) * 20 % 240)};
            config.spawns.push_back(std::move(entry));
        }
        controller->loadFromConfig(config);
    }

    krtest::TempDirectory folder;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    CreatureTestWorld world;
    std::string modelFile;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
    V2CarFilePreloader preloader;
    KRGameConfiguration config;
    std::unique_ptr<KRSpawnController> controller;
};

void BM_ControllerUpdate(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    ControllerScene scene(CreatureTestWorld::Map::Flat);
    scene.populate(static_cast<std::size_t>(state.range(0)));
    const glm::vec3 player{128.0f * 16.0f, 0.0f, 128.0f * 16.0f};
    double now = 10000.0;
    for (int warm = 0; warm < 30; ++warm) scene.controller->update(now += kFrameMs, player);
    const std::int64_t allocationsBefore = g_allocations.load();
    const auto started = Clock::now();
    for (auto _ : state) scene.controller->update(now += kFrameMs, player);
    const double frames = static_cast<double>(state.iterations());
    const double perFrame = std::chrono::duration<double, std::milli>(Clock::now() - started).count() / frames;
    state.counters["frameShare"] = perFrame / kFrameMs;
    state.counters["allocationsPerFrame"] = static_cast<double>(g_allocations.load() - allocationsBefore) / frames;
    state.counters["creatures"] = static_cast<double>(scene.controller->creatures().size());
    std::cout.clear();
}
BENCHMARK(BM_ControllerUpdate)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ProximityIndexAlone(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    ControllerScene scene(CreatureTestWorld::Map::Flat);
    scene.populate(static_cast<std::size_t>(state.range(0)));
    std::vector<KRClassicAIController*> creatures;
    for (const auto& creature : scene.controller->creatures()) creatures.push_back(creature.get());
    KRAIProximityGrid grid;
    for (auto _ : state) grid.build(creatures, {}, 4096.0f, 4096.0f);
    std::cout.clear();
}
BENCHMARK(BM_ProximityIndexAlone)->Arg(300)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_ControllerUpdate, BM_ProximityIndexAlone);

void BM_WorstOnDemandPlacement(benchmark::State& state)
{
    std::cout.setstate(std::ios::badbit);
    ControllerScene scene(CreatureTestWorld::Map::Large);
    ConfigSpawn nowhere = scene.spawn(BehaviorType::WATER_AMBIENT, "Nowhere");
    nowhere.json["spawner"] = {{"terrain", "water"}, {"minDepth", 1e6}};
    const glm::vec3 centre{512.0f * 16.0f, 0.0f, 512.0f * 16.0f};
    const float hostile = std::numeric_limits<float>::infinity();
    const auto started = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            scene.controller->spawnCreatureNear(nowhere, centre, 0.0f, hostile, "__mission", nullptr, nullptr));
    }
    const double perCall = std::chrono::duration<double, std::milli>(Clock::now() - started).count() /
                           static_cast<double>(state.iterations());
    state.counters["frameShare"] = perCall / kFrameMs;
    std::cout.clear();
}
BENCHMARK(BM_WorstOnDemandPlacement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OneTileTest(benchmark::State& state)
{
    ControllerScene scene(CreatureTestWorld::Map::Large);
    const KRSpawnerPlacement rule;
    float x = 100.0f;
    for (auto _ : state) {
        x = x > 900.0f ? 100.0f : x + 1.0f;
        benchmark::DoNotOptimize(rule.isTileSafe({x, 512.0f}, scene.map, scene.resources, {}));
    }
}
BENCHMARK(BM_OneTileTest);
KR_BENCH_RATIO(BM_WorstOnDemandPlacement, BM_OneTileTest);

} // namespace

// Every allocation of the program is counted, so the update's frames show what they allocate.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size)
{
    void* block = operator new(size, std::nothrow);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

// The counting operator new takes its blocks from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop
