// Static objects: marking the tiles 500 solid objects block on a 1024-tile map, and queries over
// 10,000 colliding instances: the ray and capsule queries walk every instance, the highest-box
// query goes through the bounds grid (ratios of the walks to the grid query).
#include "config/ConfigStaticObject.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/core/KRPBRMaterial.h"
#include "support/GltfWriter.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"
#include "world/KRStaticObjectManager.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <random>
#include <span>
#include <sstream>

namespace {

// Keeps the manager's log lines out of the report while it lives.
class QuietLog {
public:
    QuietLog() : m_previous(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietLog() { std::cout.rdbuf(m_previous); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_previous;
};

struct PlacedObjects {
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<KRStaticObjectManager> manager;

    // count cubes of 2 to 6 tiles a side scattered over a 1024-tile map, all blocking creatures.
    explicit PlacedObjects(int count)
    {
        QuietLog quiet;
        KRPBRMaterial::setShaderDevice(&devices.device());
        const std::string bytes = krtest::LegacyMapWriter(KRMapType::V2).bytes();
        map = std::make_shared<V2MapFile>(KRMapType::V2,
                                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                          "AREA.MAP", resources, false);
        krtest::GltfWriter writer;
        tinygltf::Node node;
        node.mesh = writer.addMesh({writer.unitCube()});
        writer.setScene({writer.addNode(node)});
        const std::string cube = (folder / "cube.gltf").string();
        writer.write(cube);

        manager = std::make_unique<KRStaticObjectManager>(devices.device());
        manager->initialize(map.get(), nullptr);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(8.0f, 1016.0f), size(2.0f, 6.0f);
        std::vector<ConfigStaticObject> objects(static_cast<std::size_t>(count));
        for (ConfigStaticObject& object : objects) {
            object.file = cube;
            object.position = {across(random), 16.0f, across(random)};
            object.scale = {size(random), 2.0f, size(random)};
            object.collisionEnabled = true;
            object.collisionShape = ConfigStaticObject::Solid;
        }
        manager->loadFromConfig(objects);
    }
    ~PlacedObjects()
    {
        manager.reset();
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }
};

PlacedObjects& manyObjects()
{
    static PlacedObjects placed(10000);
    return placed;
}

void BM_MarkBlockedTiles500(benchmark::State& state)
{
    PlacedObjects placed(500);
    QuietLog quiet;
    for (auto _ : state) placed.manager->markAIBlockedTiles();
}
BENCHMARK(BM_MarkBlockedTiles500)->Unit(benchmark::kMillisecond);

glm::vec3 groundPoint(std::mt19937& random)
{
    std::uniform_real_distribution<float> across(0.0f, 16384.0f);
    return {across(random), 0.0f, across(random)};
}

void BM_HighestBoxThroughGrid(benchmark::State& state)
{
    PlacedObjects& placed = manyObjects();
    std::mt19937 random(3);
    WorldAABB box;
    for (auto _ : state) {
        const glm::vec3 p = groundPoint(random);
        benchmark::DoNotOptimize(placed.manager->getObjectBoundsAt(p.x, p.z, box));
    }
}
BENCHMARK(BM_HighestBoxThroughGrid);

void BM_RayWalkingEveryInstance(benchmark::State& state)
{
    PlacedObjects& placed = manyObjects();
    QuietLog quiet;
    std::mt19937 random(3);
    for (auto _ : state) {
        const glm::vec3 p = groundPoint(random);
        benchmark::DoNotOptimize(placed.manager->raycast(p + glm::vec3(0, 200, 0), p, 0.0f, true).hit);
    }
}
BENCHMARK(BM_RayWalkingEveryInstance);

void BM_CapsuleWalkingEveryInstance(benchmark::State& state)
{
    PlacedObjects& placed = manyObjects();
    std::mt19937 random(3);
    for (auto _ : state) {
        const glm::vec3 p = groundPoint(random);
        benchmark::DoNotOptimize(placed.manager->checkCapsuleCollision(p, 2.0f, 8.0f, true));
    }
}
BENCHMARK(BM_CapsuleWalkingEveryInstance);

KR_BENCH_RATIO_CPU(BM_RayWalkingEveryInstance, BM_HighestBoxThroughGrid);
KR_BENCH_RATIO_CPU(BM_CapsuleWalkingEveryInstance, BM_HighestBoxThroughGrid);

} // namespace
