// Loading and post-processing a 1024² wide legacy map, and the per-call cost of the ground
// height, face normal and a 10,000-unit terrain ray.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace {

struct WideMap {
    krtest::TempDirectory folder;
    std::string path;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();

    WideMap()
    {
        krtest::LegacyMapWriter writer(KRMapType::V2);
        writer.wideObjects();
        for (int y = 0; y < writer.side(); ++y) {
            for (int x = 0; x < writer.side(); ++x) {
                const double h = 60 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04);
                writer.height(x, y, static_cast<std::uint8_t>(h));
                if ((x * 31 + y * 17) % 97 == 0) {
                    writer.object(x, y, static_cast<std::uint16_t>(x % 300));
                }
            }
        }
        path = writer.writeTo(folder / "WIDE.MAP").string();
    }
};

WideMap& wideMap()
{
    static WideMap map;
    return map;
}

// Loads quietly: the reader logs every step.
std::unique_ptr<V2MapFile> load()
{
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    auto map = std::make_unique<V2MapFile>(KRMapType::V2, wideMap().path, wideMap().resources, true);
    std::cout.rdbuf(saved);
    return map;
}

V2MapFile& loadedMap()
{
    static std::unique_ptr<V2MapFile> map = load();
    return *map;
}

void BM_LoadAndPostProcessWideMap(benchmark::State& state)
{
    wideMap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(load());
    }
}
BENCHMARK(BM_LoadAndPostProcessWideMap)->Unit(benchmark::kMillisecond);

void BM_GroundHeight(benchmark::State& state)
{
    V2MapFile& map = loadedMap();
    float x = 100.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.3f, 16000.0f);
        benchmark::DoNotOptimize(map.getInterpolatedGroundHeight(x, 16000.0f - x));
    }
}
BENCHMARK(BM_GroundHeight);

void BM_FaceNormal(benchmark::State& state)
{
    V2MapFile& map = loadedMap();
    float x = 100.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.3f, 16000.0f);
        benchmark::DoNotOptimize(map.getExactFaceNormalAt(x, 16000.0f - x));
    }
}
BENCHMARK(BM_FaceNormal);

void BM_Ray10000Units(benchmark::State& state)
{
    V2MapFile& map = loadedMap();
    for (auto _ : state) {
        // Above every hill: the walk takes all 500 samples.
        benchmark::DoNotOptimize(map.raycastTerrain({100, 1000, 100}, {7171, 1000, 7171}, 10000));
    }
}
BENCHMARK(BM_Ray10000Units);

} // namespace
