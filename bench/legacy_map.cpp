// Loading and post-processing a 1024² wide legacy map, against a warm read of the same file; and
// the per-call cost of the ground height, face normal and a 10,000-unit terrain ray, against plain
// bilinear lookups in a copy of the same height bytes.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include <glm/geometric.hpp>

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

// The loaded map's heights as a bare grid: what any terrain query has to read at the least.
struct PlainHeights {
    std::vector<std::uint8_t> bytes;
    int side = 0;
    float scale = 1.0f;

    float at(int x, int z) const { return bytes[static_cast<std::size_t>(z) * side + x] * scale; }

    // Bilinear across the cell under (x, z), one cell being 16 units.
    float height(float x, float z) const
    {
        const float u = std::clamp(x / 16.0f, 0.0f, side - 1.001f);
        const float v = std::clamp(z / 16.0f, 0.0f, side - 1.001f);
        const int cx = static_cast<int>(u), cz = static_cast<int>(v);
        const float a = u - cx, b = v - cz;
        return (at(cx, cz) * (1 - a) + at(cx + 1, cz) * a) * (1 - b) + (at(cx, cz + 1) * (1 - a) + at(cx + 1, cz + 1) * a) * b;
    }

    glm::vec3 normal(float x, float z) const
    {
        const int cx = std::clamp(static_cast<int>(x / 16.0f), 0, side - 2);
        const int cz = std::clamp(static_cast<int>(z / 16.0f), 0, side - 2);
        const glm::vec3 p00(0, at(cx, cz), 0), p10(16, at(cx + 1, cz), 0), p01(0, at(cx, cz + 1), 16);
        return glm::normalize(glm::cross(p01 - p00, p10 - p00));
    }
};

const PlainHeights& plainHeights()
{
    static const PlainHeights heights{loadedMap().heightMap, loadedMap().side, loadedMap().getHeightmapScale()};
    return heights;
}

void BM_WarmReadOfTheMapFile(benchmark::State& state)
{
    // Once through first, so every timed read finds the file in the page cache.
    std::ifstream(wideMap().path, std::ios::binary).ignore(std::numeric_limits<std::streamsize>::max());
    for (auto _ : state) {
        std::ifstream file(wideMap().path, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<std::size_t>(file.tellg()));
        file.seekg(0).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_WarmReadOfTheMapFile)->Unit(benchmark::kMillisecond);

void BM_LoadAndPostProcessWideMap(benchmark::State& state)
{
    wideMap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(load());
    }
}
BENCHMARK(BM_LoadAndPostProcessWideMap)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_LoadAndPostProcessWideMap, BM_WarmReadOfTheMapFile);

void BM_PlainBilinearHeight(benchmark::State& state)
{
    const PlainHeights& heights = plainHeights();
    float x = 100.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.3f, 16000.0f);
        benchmark::DoNotOptimize(heights.height(x, 16000.0f - x));
    }
}
BENCHMARK(BM_PlainBilinearHeight);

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
KR_BENCH_RATIO(BM_GroundHeight, BM_PlainBilinearHeight);

void BM_PlainCellNormal(benchmark::State& state)
{
    const PlainHeights& heights = plainHeights();
    float x = 100.0f;
    for (auto _ : state) {
        x = std::fmod(x + 37.3f, 16000.0f);
        benchmark::DoNotOptimize(heights.normal(x, 16000.0f - x));
    }
}
BENCHMARK(BM_PlainCellNormal);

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
KR_BENCH_RATIO(BM_FaceNormal, BM_PlainCellNormal);

// The same walk as the ray below: 500 bilinear samples along the line, stopping below the ground.
void BM_Plain500SampleWalk(benchmark::State& state)
{
    const PlainHeights& heights = plainHeights();
    const glm::vec3 from{100, 1000, 100}, direction = glm::normalize(glm::vec3{7071, 0, 7071});
    for (auto _ : state) {
        int hit = 0;
        for (int i = 1; i <= 500 && hit == 0; ++i) {
            const glm::vec3 p = from + direction * (10000.0f * i / 500.0f);
            hit = p.y <= heights.height(p.x, p.z) ? i : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Plain500SampleWalk);

void BM_Ray10000Units(benchmark::State& state)
{
    V2MapFile& map = loadedMap();
    for (auto _ : state) {
        // Above every hill: the walk takes all 500 samples.
        benchmark::DoNotOptimize(map.raycastTerrain({100, 1000, 100}, {7171, 1000, 7171}, 10000));
    }
}
BENCHMARK(BM_Ray10000Units);
KR_BENCH_RATIO(BM_Ray10000Units, BM_Plain500SampleWalk);

} // namespace
