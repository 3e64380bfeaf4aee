// The creature frame of the whole AI: 300 creatures of all six kinds on the generated flat map with
// four hunters among them (walking, standing, with a torch, firing), headless, on one worker and on
// the pool, each frame as a share of the 33.3 ms a frame may take, with the microseconds a frame
// spends in each of the AI's stages; and the memory each creature holds after 2,000 frames.
#include "ai/AudioAlertManager.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureStageCounters.h"
#include "ai/KRLightSense.h"
#include "ai/KRThreadPool.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr std::size_t kCreatures = 300;
constexpr int kMemoryFrames = 2000;

glm::vec3 tile(float column, float row)
{
    return {column * 16.0f + 8.0f, 0.0f, row * 16.0f + 8.0f};
}

// The herd, the hunters and what they hand the herd each frame.
class AIFrameScene : public BenchCreatureMap {
public:
    AIFrameScene()
    {
        for (std::size_t i = 0; i < kCreatures; ++i) {
            const BehaviorType kind = CreatureTestWorld::kArchetypes[i % CreatureTestWorld::kArchetypes.size()];
            herd.push_back(std::make_unique<KRClassicAIController>(CreatureTestWorld::record(kind), nullptr, model,
                                                                   map, resources));
            herd.back()->setPosition(tile(static_cast<float>(20 + (i * 7) % 216), static_cast<float>(20 + (i * 13) % 216)));
            herd.back()->setAudioAlertManager(alerts);
        }
        const glm::vec3 places[4] = {tile(100, 100), tile(60, 160), tile(160, 60), tile(180, 180)};
        for (std::uint8_t id = 1; id <= 4; ++id) {
            KRClassicAIController::PlayerInfo hunter;
            hunter.id = id;
            hunter.position = places[id - 1];
            hunter.eyeHeight = 14.5f;
            hunter.health = 100.0f;
            hunter.isHunter = true;
            hunters.push_back(hunter);
        }
        KRLightSense::Dependencies lighting;
        lighting.collectLights = [this](double, std::vector<KRLightSense::Light>& lights) {
            KRLightSense::Light torch;
            torch.source.position = hunters[2].position + glm::vec3(0.0f, 14.5f, 0.0f);
            torch.source.intensity = 2.4f;
            torch.source.range = 200.0f;
            torch.ownerId = 3;
            lights.push_back(torch);
        };
        light = std::make_unique<KRLightSense>(lighting);
    }

    // One frame: the walker moves, the shooter fires every 3 s, then every creature steps.
    void frame(KRThreadPool* pool)
    {
        now += kFrameSeconds;
        ++frames;
        hunters[0].position.x = tile(100, 100).x + 640.0f * static_cast<float>(std::sin(now * 0.1));
        hunters[0].speed = 3.0f;
        if (frames % 90 == 0) alerts->triggerAlert(hunters[3].position, AudioAlertType::Gunshot, now);
        alerts->update(now);
        light->update(now);
        const auto step = [this](std::size_t index) {
            KRClassicAIController& creature = *herd[index];
            creature.setDeferAudio(true);
            creature.senseLight(*light, now);
            creature.updateAllPlayerPositions(hunters, now);
            creature.Process(now, kFrameSeconds);
        };
        if (pool) {
            pool->parallelFor(herd.size(), step);
        } else {
            for (std::size_t index = 0; index < herd.size(); ++index) step(index);
        }
    }

    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    std::vector<KRClassicAIController::PlayerInfo> hunters;
    std::shared_ptr<AudioAlertManager> alerts = std::make_shared<AudioAlertManager>();
    std::unique_ptr<KRLightSense> light;
    double now = 10.0;
    int frames = 0;
};

unsigned processorsOfThisProcess()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0u;
}

void runFrames(benchmark::State& state, KRThreadPool* pool)
{
    AIFrameScene scene;
    KRClassicAIController::s_profile.reset();
    std::array<double, KRCreatureStageCounters::StageCount> stageMicroseconds{};
    const auto started = Clock::now();
    for (auto _ : state) {
        scene.frame(pool);
        for (std::size_t stage = 0; stage < stageMicroseconds.size(); ++stage) {
            stageMicroseconds[stage] += static_cast<double>(
                KRClassicAIController::s_profile.microseconds(static_cast<KRCreatureStageCounters::Stage>(stage)));
        }
        KRClassicAIController::s_profile.reset();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frameShare"] = std::chrono::duration<double>(Clock::now() - started).count() / frames / kFrameSeconds;
    for (std::size_t stage = 0; stage < stageMicroseconds.size(); ++stage) {
        state.counters[KRCreatureStageCounters::names()[stage]] = stageMicroseconds[stage] / frames;
    }
}

void BM_CreatureAIFrameOneWorker(benchmark::State& state)
{
    runFrames(state, nullptr);
}
BENCHMARK(BM_CreatureAIFrameOneWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CreatureAIFramePool(benchmark::State& state)
{
    KRThreadPool pool(0, KRThreadPool::Environment{processorsOfThisProcess()});
    state.counters["workers"] = static_cast<double>(pool.workerCount());
    runFrames(state, &pool);
}
BENCHMARK(BM_CreatureAIFramePool)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_CreatureAIFramePool, BM_CreatureAIFrameOneWorker);

// The resident memory of the process, in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Memory per creature after 2,000 frames on the pool: what the scene holds beyond the empty map.
void BM_CreatureMemoryAfterFrames(benchmark::State& state)
{
    KRThreadPool pool(0, KRThreadPool::Environment{processorsOfThisProcess()});
    for (auto _ : state) {
        const double before = residentBytes();
        AIFrameScene scene;
        const double made = residentBytes();
        for (int frame = 0; frame < kMemoryFrames; ++frame) scene.frame(&pool);
        const double after = residentBytes();
        state.counters["bytesPerCreatureMade"] = (made - before) / static_cast<double>(kCreatures);
        state.counters["bytesPerCreatureAfter"] = (after - before) / static_cast<double>(kCreatures);
    }
}
BENCHMARK(BM_CreatureMemoryAfterFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
KR_BENCH_RATIO(BM_CreatureMemoryAfterFrames, BM_CreatureAIFramePool);

} // namespace
