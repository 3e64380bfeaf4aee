// World objects each frame: gathering 10,000 placements through their culling cells for a view
// that did not change, against one that moved (a full gather); and collision queries of walking
// bodies among trees and huts on 1 to 8 threads at once (a thread's rate should stay within 80 %
// of one thread's, since queries only read). At map load: 200 object records read and built,
// against a warm read of the same bytes; and the impostor's alpha-weighted mip chain at 256 x 256,
// against a plain 2 x 2 mean chain over the same texture.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRMapType.h"
#include "render/KRImpostorBaker.h"
#include "render/core/Frustum.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscModelWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "world/KRWorldObjectCollision.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRWorldModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <numeric>
#include <random>
#include <span>
#include <sstream>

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

// 200 tree records of a second-game resource file: a trunk and a foliage crown, a 256-row skin
// and two named parts.
std::string treeRecords()
{
    krtest::LegacyRscModelWriter tree;
    tree.box({-1, 0, -1}, {1, 8, 1}, 0)
        .box({-4, 8, -4}, {4, 14, 4}, 1, krtest::LegacyRscModelWriter::kFoliageFace)
        .texture(256, 0x83E0)
        .part("trunk", {0, 0, 0}, -1)
        .part("crown", {0, 8, 0}, 0);
    const std::string record = tree.bytes(false);
    std::string records;
    for (int i = 0; i < 200; ++i) {
        records += record;
    }
    return records;
}

// The models' log lines stay off the report while it lives.
struct QuietLog {
    std::ostringstream sink;
    std::streambuf* previous = std::cout.rdbuf(sink.rdbuf());
    ~QuietLog() { std::cout.rdbuf(previous); }
};

void BM_Read200ObjectRecords(benchmark::State& state)
{
    krtest::ModelDeviceScope devices;
    QuietLog quiet;
    const std::string bytes = treeRecords();
    const std::span records(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    for (auto _ : state) {
        KRByteCursor cursor(records, "objects");
        std::vector<std::unique_ptr<KRWorldModel>> models;
        for (int i = 0; i < 200; ++i) {
            models.push_back(std::make_unique<KRWorldModel>(KRMapType::V2, cursor));
        }
        benchmark::DoNotOptimize(models.back()->trunkRadius);
        quiet.sink.str({});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Read200ObjectRecords)->Unit(benchmark::kMillisecond);

void BM_WarmReadOf200ObjectRecords(benchmark::State& state)
{
    const std::string bytes = treeRecords();
    std::vector<std::uint64_t> words((bytes.size() + 7) / 8, 0);
    for (auto _ : state) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(std::accumulate(words.begin(), words.end(), std::uint64_t{0}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WarmReadOf200ObjectRecords)->Unit(benchmark::kMillisecond);

KR_BENCH_RATIO_CPU(BM_Read200ObjectRecords, BM_WarmReadOf200ObjectRecords);

constexpr int kImpostorSide = 256;

// A 256 x 256 impostor picture: a crown of thin branches (one texel in four along each) over a
// trunk, on a recording device that reads back what was uploaded.
struct ImpostorPicture {
    krtest::RecordingDevice device;
    std::unique_ptr<KRRhiTexture> texture;

    ImpostorPicture()
    {
        KRRhiTextureDesc desc;
        desc.width = desc.height = kImpostorSide;
        desc.mipLevels = 0;
        texture = device.createTexture(desc, "Impostor");
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < kImpostorSide; ++y) {
            for (int x = 0; x < kImpostorSide; ++x) {
                const bool crown = std::hypot(x - 128.0f, y - 90.0f) < 80.0f && (x % 4 == 0 || y % 4 == 0);
                const bool trunk = std::abs(x - 128) < 8 && y > 150;
                const std::uint8_t alpha = crown || trunk ? 255 : 0;
                pixels.insert(pixels.end(), {std::uint8_t(crown ? 40 : 90), std::uint8_t(crown ? 120 : 60), 30, alpha});
            }
        }
        texture->upload(0, 0, pixels.data(), pixels.size());
    }
};

void BM_AlphaWeightedMips256(benchmark::State& state)
{
    ImpostorPicture picture;
    for (auto _ : state) {
        KRImpostorBaker::buildAlphaWeightedMips(*picture.texture, kImpostorSide);
    }
}
BENCHMARK(BM_AlphaWeightedMips256)->Unit(benchmark::kMicrosecond);

// The same chain as a plain mean of each 2 x 2 block: read back, reduce, upload.
void BM_PlainMeanMips256(benchmark::State& state)
{
    ImpostorPicture picture;
    std::vector<std::uint8_t> level(static_cast<std::size_t>(kImpostorSide) * kImpostorSide * 4);
    for (auto _ : state) {
        picture.texture->readbackRGBA8(0, 0, level.data(), level.size());
        int mip = 0;
        for (int side = kImpostorSide; side >= 2; side /= 2) {
            const int half = side / 2;
            std::vector<std::uint8_t> next(static_cast<std::size_t>(half) * half * 4);
            for (int y = 0; y < half; ++y) {
                for (int x = 0; x < half; ++x) {
                    for (int c = 0; c < 4; ++c) {
                        const auto at = [&](int dx, int dy) {
                            return level[(static_cast<std::size_t>(2 * y + dy) * side + 2 * x + dx) * 4 + c];
                        };
                        next[(static_cast<std::size_t>(y) * half + x) * 4 + c] =
                            static_cast<std::uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4);
                    }
                }
            }
            level = std::move(next);
            picture.texture->upload(++mip, 0, level.data(), level.size());
        }
        level.resize(static_cast<std::size_t>(kImpostorSide) * kImpostorSide * 4);
    }
}
BENCHMARK(BM_PlainMeanMips256)->Unit(benchmark::kMicrosecond);

KR_BENCH_RATIO_CPU(BM_AlphaWeightedMips256, BM_PlainMeanMips256);

} // namespace
