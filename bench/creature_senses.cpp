// Creature senses: a frame of player tracking, sight, smell and hearing for 300 creatures among 8
// hunters, as a share of the 33.3 ms a headless frame may take, against the bare pass measuring
// each creature's distance to each hunter; and the worst-case flight re-aim (16 runs of 48
// half-tile steps) against one such run. Built headless on the null render device.
#include "ai/AudioAlertManager.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRFleeRoutePlanner.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr std::size_t kCreatures = 300;
constexpr std::size_t kHunters = 8;

// The flat map of the creature test world with creatures spread over it and hunters among them.
class SensesScene : public BenchCreatureMap {
public:
    SensesScene()
    {
        static constexpr BehaviorType kinds[] = {BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                                 BehaviorType::DEFENSIVE_CHARGER};
        for (std::size_t i = 0; i < kCreatures; ++i) {
            herd.push_back(std::make_unique<KRClassicAIController>(CreatureTestWorld::record(kinds[i % 3]), nullptr,
                                                                   model, map, resources));
            herd.back()->setPosition({(20.0f + static_cast<float>(i % 20) * 11.0f) * 16.0f, 0.0f,
                                      (20.0f + static_cast<float>(i / 20) * 14.0f) * 16.0f});
            herd.back()->setAudioAlertManager(alerts);
        }
        for (std::size_t h = 0; h < kHunters; ++h) {
            KRClassicAIController::PlayerInfo hunter;
            hunter.id = static_cast<std::uint8_t>(h + 1);
            hunter.position = {(30.0f + static_cast<float>(h) * 25.0f) * 16.0f, 128.0f, (40.0f + static_cast<float>(h % 4) * 50.0f) * 16.0f};
            hunter.speed = static_cast<float>(h % 3) * 2.5f;
            hunter.eyeHeight = 14.5f;
            hunters.push_back(hunter);
        }
    }
    std::shared_ptr<AudioAlertManager> alerts = std::make_shared<AudioAlertManager>();
    std::vector<std::unique_ptr<KRClassicAIController>> herd;
    std::vector<KRClassicAIController::PlayerInfo> hunters;
};

void reportFrameShare(benchmark::State& state, Clock::time_point started)
{
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameSeconds;
}

void BM_CreatureSensesFrame(benchmark::State& state)
{
    SensesScene scene;
    double now = 10.0;
    int frame = 0;
    const auto started = Clock::now();
    for (auto _ : state) {
        now += kFrameSeconds;
        if (++frame % 15 == 0) {
            const auto& shooter = scene.hunters[static_cast<std::size_t>(frame / 15) % kHunters];
            scene.alerts->triggerAlert(shooter.position, AudioAlertType::Footstep, now, 4.0f);
            scene.alerts->update(now);
        }
        for (const auto& creature : scene.herd) {
            creature->setWindState(0.7f, 0.5f);
            creature->updateAllPlayerPositions(scene.hunters, now);
            creature->ThinkAudioAlerts(now);
        }
    }
    reportFrameShare(state, started);
}
BENCHMARK(BM_CreatureSensesFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CreatureHunterDistances(benchmark::State& state)
{
    SensesScene scene;
    const auto started = Clock::now();
    for (auto _ : state) {
        float nearest = 0.0f;
        for (const auto& creature : scene.herd) {
            for (const auto& hunter : scene.hunters) nearest += glm::length(hunter.position - creature->position);
        }
        benchmark::DoNotOptimize(nearest);
    }
    reportFrameShare(state, started);
}
BENCHMARK(BM_CreatureHunterDistances)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_CreatureSensesFrame, BM_CreatureHunterDistances);

// A grazer in the open with a hunter close by: 16 headings, each run to the full 24-tile
// look-ahead (48 half-tile steps).
void BM_FleeReaimWorstCase(benchmark::State& state)
{
    SensesScene scene;
    KRClassicAIController& grazer = *scene.herd.front();
    grazer.nearestPlayerTiles = 10.0f;
    const glm::vec3 hunter = grazer.position + glm::vec3(-160.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        grazer.fleeDirection = glm::vec3(0.0f);
        grazer.aimFlee(hunter, 500.0f);
        benchmark::DoNotOptimize(grazer.targetPlace);
    }
}
BENCHMARK(BM_FleeReaimWorstCase)->Unit(benchmark::kMicrosecond);

void BM_FleeSingleRun(benchmark::State& state)
{
    SensesScene scene;
    KRClassicAIController& grazer = *scene.herd.front();
    const KRFleeRoutePlanner::Ground ground = grazer.fleeGround();
    const KRFleeRoutePlanner::Params params = grazer.fleeRouteParams(500.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KRFleeRoutePlanner::runDistanceAlong(ground, params, grazer.position, {1.0f, 0.0f, 0.0f}));
    }
}
BENCHMARK(BM_FleeSingleRun)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_FleeReaimWorstCase, BM_FleeSingleRun);

} // namespace
