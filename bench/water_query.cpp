// The water queries per call: the wave offset with ripples and swells, against one sine; the
// surface height of a wet tile of a body, against a plain read of the same level from an array.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/KRWaterQuery.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct WetMap {
    krtest::TempDirectory folder;
    std::shared_ptr<V2MapRscFile> resources = std::make_shared<V2MapRscFile>();
    std::unique_ptr<V2MapFile> map;
    std::vector<float> levels;

    WetMap()
    {
        krtest::LegacyMapWriter writer(KRMapType::Small);
        for (int z = 0; z < writer.side(); ++z) {
            for (int x = 0; x < writer.side(); ++x) {
                writer.water(x, z, static_cast<std::uint8_t>((x + z) % 3));
            }
        }
        writer.writeTo(folder / "AREA.MAP");
        map = std::make_unique<V2MapFile>(KRMapType::Small, (folder / "AREA.MAP").string(), resources, false);
        resources->setWaterBodies({KRWaterEntity{0, 10, 0.5f, 0x804020}, KRWaterEntity{0, 20, 0.5f, 0},
                                   KRWaterEntity{0, 30, 0.5f, 0xFFFFFF}});
        levels.resize(static_cast<std::size_t>(writer.side() * writer.side()));
        for (std::size_t i = 0; i < levels.size(); ++i) {
            levels[i] = 10.0f * static_cast<float>(i % 3 + 1) * map->getHeightmapScale();
        }
    }
};

WetMap& wetMap()
{
    static WetMap map;
    return map;
}

void BM_OneSine(benchmark::State& state)
{
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.016f;
        benchmark::DoNotOptimize(std::sin(0.06f * t + 1.3f));
    }
}
BENCHMARK(BM_OneSine);

void BM_WaveOffset(benchmark::State& state)
{
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.016f;
        benchmark::DoNotOptimize(KRWaterQuery::waveOffsetAt(1234.5f, 987.0f + t, t, 0.6f, 1.0f));
    }
}
BENCHMARK(BM_WaveOffset);
KR_BENCH_RATIO(BM_WaveOffset, BM_OneSine);

void BM_PlainLevelRead(benchmark::State& state)
{
    const WetMap& wet = wetMap();
    int i = 0;
    for (auto _ : state) {
        i = (i + 37) & 255;
        benchmark::DoNotOptimize(wet.levels[static_cast<std::size_t>(i + (255 - i) * 256)]);
    }
}
BENCHMARK(BM_PlainLevelRead);

void BM_SurfaceHeight(benchmark::State& state)
{
    const WetMap& wet = wetMap();
    int i = 0;
    for (auto _ : state) {
        i = (i + 37) & 255;
        benchmark::DoNotOptimize(KRWaterQuery::surfaceHeightAt(wet.map.get(), wet.resources.get(), i, 255 - i));
    }
}
BENCHMARK(BM_SurfaceHeight);
KR_BENCH_RATIO(BM_SurfaceHeight, BM_PlainLevelRead);

} // namespace
