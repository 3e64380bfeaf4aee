// The sun shadows and the frame's lights on the null render device: one frame of the static map's
// background re-bake (1500 instance draws) and one local shadow pass around the player over 3,000
// placed world objects, each also as a share of an 11.1 ms frame; and the lighting phase gathering
// 200 held lights and 32 flashes into the shared dynamic-light list; and the ray scene's creature
// structure over 100 bodies near the viewer, on a device that records every call and offers rays.
#include "WorldModelShapes.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "player/core/Transform.h"
#include "render/KRMapRayScene.h"
#include "render/KRWorldLightingPhase.h"
#include "render/core/KRTransientLightService.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/RecordingDevice.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr double kFrameBudgetSeconds = 0.0111;
constexpr int kModels = 3;
constexpr int kPlacementsPerModel = 1000;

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

// World models placed on a 4096-unit square, baked once into the static map.
struct ShadowScene {
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRShadowManager manager;
    std::vector<std::unique_ptr<KRWorldModel>> owned;
    std::vector<KRWorldModel*> models;

    ShadowScene()
    {
        QuietOutput quiet;
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        KRTexture::setDevice(&device);
        manager.initialize(device, "runtime/shaders");
        for (int m = 0; m < kModels; ++m) {
            auto model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
            KRWorldModel::MeshSource source = krtest::ShapeBuilder().box({-8, 0, -8}, {8, 64, 8}).source();
            model->buildFromMesh(source);
            for (int i = 0; i < kPlacementsPerModel; ++i) {
                const float x = static_cast<float>((i * 37 + m * 11) % 64) * 64.0f;
                const float z = static_cast<float>((i * 53 + m * 29) % 64) * 64.0f;
                model->addNear(Transform(glm::vec3(x, 0.0f, z), glm::vec3(0.0f), glm::vec3(1.0f)));
            }
            model->updateNearInstances();
            model->buildInstanceCells(256.0f);
            models.push_back(model.get());
            owned.push_back(std::move(model));
        }
        manager.generateShadowMapWithCallback(models, glm::vec3(2048.0f, 0.0f, 2048.0f), 2048.0f, nullptr);
    }
};

ShadowScene& shadowScene()
{
    static ShadowScene scene;
    return scene;
}

void reportBudgetShare(benchmark::State& state)
{
    state.counters["frameBudgetShare"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudgetSeconds,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StaticRebakeFrame(benchmark::State& state)
{
    ShadowScene& scene = shadowScene();
    QuietOutput quiet;
    float angle = 0.0f;
    for (auto _ : state) {
        if (!scene.manager.rebakeInProgress) {
            state.PauseTiming();
            angle += 0.1f; // well past the 2-degree step: the next update starts a re-bake
            scene.manager.setLightDirection({std::sin(angle), -1.0f, std::cos(angle)});
            scene.manager.updateStaticRebake(2.0f, 1500);
            state.ResumeTiming();
        }
        scene.manager.updateStaticRebake(2.0f, 1500);
    }
    reportBudgetShare(state);
}

void BM_LocalShadowPass(benchmark::State& state)
{
    ShadowScene& scene = shadowScene();
    QuietOutput quiet;
    const glm::vec3 player(2048.0f, 0.0f, 2048.0f);
    for (auto _ : state) {
        scene.manager.beginDynamicShadowPass(player, 384.0f);
        scene.manager.renderDynamicRigidCasters(scene.models, player, 384.0f);
        scene.manager.endDynamicShadowPass();
    }
    reportBudgetShare(state);
}

void BM_GatherFrameLights(benchmark::State& state)
{
    KRTransientLightService flashes;
    for (int i = 0; i < 32; ++i) {
        KRLightSource flash;
        flash.position = {static_cast<float>(i) * 10.0f, 5.0f, 0.0f};
        flash.intensity = 4.0f;
        flash.range = 30.0f;
        flashes.flash(flash, 1.0f, 0.0);
    }
    std::vector<KRLightSource> held(200);
    for (std::size_t i = 0; i < held.size(); ++i) {
        held[i].kind = static_cast<int>(i % 2);
        held[i].position = {static_cast<float>(i) * 7.0f, 10.0f, static_cast<float>(i % 13) * 20.0f};
        held[i].direction = {0.0f, -1.0f, 1.0f};
        held[i].intensity = 1.0f + static_cast<float>(i % 5);
        held[i].range = 40.0f;
    }
    KRWorldLightingPhase::Dependencies dependencies;
    dependencies.transientLights = &flashes;
    dependencies.heldLights = [&held](double, KRWorldLightingPhase::LightList& lights) {
        lights.insert(lights.end(), held.begin(), held.end());
    };
    KRWorldLightingPhase phase(std::move(dependencies));
    for (auto _ : state) {
        phase.beginFrame({500.0f, 20.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, 0.5);
        benchmark::DoNotOptimize(phase.frameLights().data());
    }
    state.counters["lights"] = static_cast<double>(phase.frameLights().size());
}

void BM_RaySceneCreatures(benchmark::State& state)
{
    krtest::RecordingDevice device;
    device.capabilities.rayQueries = true;
    QuietOutput quiet;
    KRRhiDevice* previous = KRGeometry::s_shaderDevice; // the shadow scene's, when it was made first
    KRGeometry::setShaderDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    KRMapRayScene scene(device, {}, nullptr);
    std::vector<std::unique_ptr<KRWorldModel>> bodies;
    std::vector<KRMapRayScene::CreatureCaster> casters;
    for (int i = 0; i < 100; ++i) {
        auto body = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = krtest::ShapeBuilder().box({-8, 0, -8}, {8, 32, 8}).box({-4, 32, -4}, {4, 48, 4}).source();
        body->buildFromMesh(source);
        KRGeometry* geometry = body->getGeometry();
        KRMapRayScene::CreatureCaster caster;
        caster.body = body.get();
        caster.position = {static_cast<float>(i % 10) * 40.0f, 0.0f, static_cast<float>(i / 10) * 40.0f};
        caster.place = [geometry, at = caster.position](bool, KRMapRayScene::CreaturePlacement& placement) {
            placement.geometry = geometry;
            placement.transform = glm::mat4(1.0f);
            placement.transform[3] = glm::vec4(at, 1.0f);
            return true;
        };
        casters.push_back(caster);
        bodies.push_back(std::move(body));
    }
    for (auto _ : state) {
        scene.updateCreatures(casters, {200.0f, 0.0f, 200.0f}, 2048.0f);
    }
    state.counters["instances"] = static_cast<double>(scene.creatureInstances());
    bodies.clear();
    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(previous);
    KRSimpleGeometry::setShaderDevice(previous);
}

} // namespace

BENCHMARK(BM_RaySceneCreatures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalShadowPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticRebakeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatherFrameLights)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_StaticRebakeFrame, BM_LocalShadowPass);
