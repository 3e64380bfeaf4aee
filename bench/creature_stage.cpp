// The creature stage of a frame: 300 creatures of three kinds on a generated flat map, their steps
// run on the AI worker pool against the same frame run one after another on the calling thread,
// each as a share of the 33.3 ms a frame may take; and one creature's behaviour frame (Process of a
// living creature, which is its AnimateCharacter) against one query of the map's ground height
// under it, the unit of work its steps repeat. The wired stage adds what a session hands the herd:
// eight hunters among it with their cover, a torch in the light sense, and every creature's hit
// zones and blocker in a physics world flushed each frame. Built headless on the null render device.
#include "ai/KRClassicAIController.h"
#include "ai/KRLightSense.h"
#include "ai/KRThreadPool.h"
#include "main/KRCreatureStage.h"
#include "physics/KRPhysicsWorld.h"
#include "support/BenchCreatureMap.h"
#include "support/CreatureTestWorld.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using krtest::CreatureTestWorld;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr std::size_t kHerdSize = 300;

// The flat map of the creature test world, its model, and creatures spread over the map.
class CreatureScene : public BenchCreatureMap {
public:
    // A creature of the archetype at the tile.
    KRClassicAIController& add(BehaviorType archetype, float column, float row)
    {
        herd.push_back(std::make_unique<KRClassicAIController>(CreatureTestWorld::record(archetype), nullptr, model,
                                                               map, resources));
        herd.back()->setPosition({column * 16.0f + 3.0f, 0.0f, row * 16.0f + 5.0f});
        return *herd.back();
    }

    void addHerd(std::size_t count)
    {
        static constexpr BehaviorType kinds[] = {BehaviorType::PURE_HERBIVORE, BehaviorType::AGGRESSIVE_PREDATOR,
                                                 BehaviorType::FLYING_AMBIENT};
        for (std::size_t i = 0; i < count; ++i) {
            add(kinds[i % 3], static_cast<float>(8 + i % 240), static_cast<float>(8 + (i / 240) * 7 + i % 5));
        }
    }

    std::vector<KRClassicAIController*> list() const
    {
        std::vector<KRClassicAIController*> creatures;
        for (const auto& creature : herd) creatures.push_back(creature.get());
        return creatures;
    }

    std::vector<std::unique_ptr<KRClassicAIController>> herd;
};

unsigned processorsOfThisProcess()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? unsigned(CPU_COUNT(&set)) : 0u;
}

KRServiceSeams poolServices(KRThreadPool& pool)
{
    KRServiceSeams services;
    services.aiWorkerCount = [&pool] { return pool.workerCount(); };
    services.aiParallelFor = [&pool](std::size_t count, const KRServiceSeams::Body& body) {
        pool.parallelFor(count, body);
    };
    return services;
}

// Frames of the stage over the herd, each a frame later than the one before; with a session, its
// services are wired into every frame.
void runStageFrames(benchmark::State& state, const KRServiceSeams& services, CreatureScene& scene,
                    const KRCreatureStage::Session* session = nullptr)
{
    const std::vector<KRClassicAIController*> creatures = scene.list();
    KRCreatureStage stage;
    double now = 10.0;
    const auto started = Clock::now();
    for (auto _ : state) {
        now += kFrameSeconds;
        if (session) {
            stage.process(creatures, services, now, kFrameSeconds, *session);
        } else {
            stage.process(creatures, services, now, kFrameSeconds);
        }
        KRCreatureStage::settle(creatures, nullptr);
    }
    const double perFrame =
        std::chrono::duration<double>(Clock::now() - started).count() / static_cast<double>(state.iterations());
    state.counters["frameShare"] = perFrame / kFrameSeconds;
}

void runStageFrames(benchmark::State& state, const KRServiceSeams& services)
{
    CreatureScene scene;
    scene.addHerd(kHerdSize);
    runStageFrames(state, services, scene);
}

void BM_CreatureStageSerial(benchmark::State& state)
{
    runStageFrames(state, KRServiceSeams{});
}
BENCHMARK(BM_CreatureStageSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CreatureStagePool(benchmark::State& state)
{
    KRThreadPool pool(0, KRThreadPool::Environment{processorsOfThisProcess()});
    state.counters["workers"] = static_cast<double>(pool.workerCount());
    runStageFrames(state, poolServices(pool));
}
BENCHMARK(BM_CreatureStagePool)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_CreatureStagePool, BM_CreatureStageSerial);

// The herd on the pool with eight hunters walking among it, a torch and the physics world.
void BM_CreatureStageWiredPool(benchmark::State& state)
{
    KRThreadPool pool(0, KRThreadPool::Environment{processorsOfThisProcess()});
    CreatureScene scene;
    scene.addHerd(kHerdSize);
    KRPhysicsWorld world;
    for (KRClassicAIController* creature : scene.list()) creature->initializeCollision(&world);
    std::vector<KRClassicAIController::PlayerInfo> hunters(8);
    for (std::size_t i = 0; i < hunters.size(); ++i) {
        hunters[i].id = static_cast<std::uint8_t>(i + 1);
        hunters[i].position = scene.herd[i * 37]->position + glm::vec3(24.0f, 0.0f, 0.0f);
        hunters[i].eyeHeight = 14.5f;
        hunters[i].speed = 3.0f;
    }
    KRLightSense::Dependencies lighting;
    lighting.collectLights = [&](double, std::vector<KRLightSense::Light>& lights) {
        KRLightSense::Light torch;
        torch.source.position = hunters[0].position + glm::vec3(0.0f, 14.5f, 0.0f);
        torch.source.intensity = 2.4f;
        torch.source.range = 200.0f;
        torch.ownerId = 1;
        lights.push_back(torch);
    };
    KRLightSense light(lighting);
    KRCreatureStage::Session session;
    session.lightSense = &light;
    session.players = [&] { return hunters; };
    session.map = scene.map.get();
    session.resources = scene.resources.get();
    session.physics = &world;
    runStageFrames(state, poolServices(pool), scene, &session);
    for (KRClassicAIController* creature : scene.list()) creature->cleanupCollision(&world);
}
BENCHMARK(BM_CreatureStageWiredPool)->Unit(benchmark::kMicrosecond)->UseRealTime();
KR_BENCH_RATIO(BM_CreatureStageWiredPool, BM_CreatureStagePool);

void BM_GroundHeightUnderACreature(benchmark::State& state)
{
    CreatureScene scene;
    const KRClassicAIController& creature = scene.add(BehaviorType::AGGRESSIVE_PREDATOR, 100.0f, 100.0f);
    float x = creature.position.x;
    for (auto _ : state) {
        x += 0.01f;
        benchmark::DoNotOptimize(scene.map->getInterpolatedGroundHeight(x, creature.position.z));
    }
}
BENCHMARK(BM_GroundHeightUnderACreature);

void BM_CreatureAnimateCharacter(benchmark::State& state)
{
    CreatureScene scene;
    KRClassicAIController& creature = scene.add(BehaviorType::AGGRESSIVE_PREDATOR, 100.0f, 100.0f);
    double now = 10.0;
    for (auto _ : state) {
        now += kFrameSeconds;
        creature.Process(now, kFrameSeconds);
    }
    benchmark::DoNotOptimize(creature.frameCounter);
}
BENCHMARK(BM_CreatureAnimateCharacter);
KR_BENCH_RATIO(BM_CreatureAnimateCharacter, BM_GroundHeightUnderACreature);

} // namespace
