// World objects each frame: gathering 10,000 placements through their culling cells for a view
// that did not change, against one that moved (a full gather); and collision queries of walking
// bodies among trees and huts on 1 to 8 threads at once (a thread's rate should stay within 80 %
// of one thread's, since queries only read).
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/core/Frustum.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/ModelDeviceScope.h"
#include "world/KRWorldObjectCollision.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRWorldModel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <span>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// A box standing on the ground, half-width and height in model units.
std::unique_ptr<KRWorldModel> boxModel(float half, float height, std::int32_t radius)
{
    KRWorldModel::ObjectInfo info;
    info.radius = radius;
    info.yHi = static_cast<std::int32_t>(height);
    KRWorldModel::MeshSource source;
    for (int corner = 0; corner < 8; ++corner) {
        source.rawVertices.push_back({corner & 1 ? half : -half, corner & 2 ? height : 0.0f, corner & 4 ? half : -half, 0, 0});
    }
    const int faces[4][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& f : faces) {
        CarFace face;
        std::copy(f, f + 3, face.v);
        source.faces.push_back(face);
    }
    const IndexedMeshLoader drawable(source.rawVertices, source.faces, nullptr);
    source.vertices = drawable.getVertices();
    source.indices = drawable.getIndices();
    source.sprite.assign(KRWorldModel::kSpriteSide * KRWorldModel::kSpriteSide, 0);
    auto model = std::make_unique<KRWorldModel>(info);
    model->buildFromMesh(source);
    return model;
}

struct PlacedForest {
    krtest::ModelDeviceScope devices;
    std::unique_ptr<KRWorldModel> model = boxModel(8.0f, 32.0f, 64);
    Frustum view = Frustum::fromMatrix(glm::perspective(1.2f, 1.5f, 1.0f, 20000.0f) *
                                       glm::lookAt(glm::vec3(5000, 100, 0), glm::vec3(5000, 0, 5000), glm::vec3(0, 1, 0)));

    PlacedForest()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(0.0f, 10240.0f);
        for (int i = 0; i < 10000; ++i) {
            model->addNear(Transform(glm::vec3(across(random), 0.0f, across(random)), glm::vec3(0.0f), glm::vec3(1.0f)));
        }
        model->updateNearInstances();
        model->buildInstanceCells(128.0f);
    }
};

void BM_GatherUnchangedView(benchmark::State& state)
{
    PlacedForest forest;
    const glm::vec3 eye(5000, 100, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(forest.model->updateVisibleInstances(forest.view, eye, 3000.0f));
    }
}
BENCHMARK(BM_GatherUnchangedView)->Unit(benchmark::kMicrosecond);

void BM_GatherMovedView(benchmark::State& state)
{
    PlacedForest forest;
    float step = 0.0f;
    for (auto _ : state) {
        step = step == 0.0f ? 1.0f : 0.0f;
        benchmark::DoNotOptimize(forest.model->updateVisibleInstances(forest.view, glm::vec3(5000 + step, 100, 0), 3000.0f));
    }
}
BENCHMARK(BM_GatherMovedView)->Unit(benchmark::kMicrosecond);

KR_BENCH_RATIO_CPU(BM_GatherUnchangedView, BM_GatherMovedView);

// A small map with a tree on every third tile and a hut-sized block every seventh.
struct WoodedMap {
    krtest::ModelDeviceScope devices;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;

    WoodedMap()
    {
        std::vector<std::unique_ptr<KRWorldModel>> models;
        models.push_back(boxModel(16.0f, 300.0f, 32));
        models.push_back(boxModel(64.0f, 200.0f, 128));
        resources->setWorldModels(std::move(models));
        const std::string bytes = krtest::LegacyMapWriter(KRMapType::Small).bytes();
        map = std::make_shared<V2MapFile>(KRMapType::Small,
                                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                          "AREA.MAP", resources, false);
        for (int y = 0; y < map->getHeight(); ++y) {
            for (int x = 0; x < map->getWidth(); ++x) {
                if ((x + y) % 7 == 0) {
                    map->setObjectAt(x, y, 1);
                } else if ((x * 3 + y) % 3 == 0) {
                    map->setObjectAt(x, y, 0);
                }
            }
        }
    }
};

WoodedMap& woodedMap()
{
    static WoodedMap world;
    return world;
}

void BM_CollisionQueries(benchmark::State& state)
{
    WoodedMap& world = woodedMap();
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    std::uniform_real_distribution<float> across(100.0f, 4000.0f);
    for (auto _ : state) {
        const glm::vec3 current(across(random), 0.0f, across(random));
        const WorldObjectHit hit = queryWorldObjectCollision(world.map.get(), world.resources.get(),
                                                             current + glm::vec3(1.5f, 0, 0.5f), current, 2.0f, 4.0f,
                                                             {0, 0, 1}, {}, {});
        benchmark::DoNotOptimize(hit.blocked);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollisionQueries)->ThreadRange(1, 8)->UseRealTime();

} // namespace
