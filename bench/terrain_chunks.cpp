// Building the terrain chunks of a 1024² map with its normals, ground levels and walkability
// (shared-grid and per-tile geometry, on the null render device), and of a 4096² Mega2x map with
// shared-grid geometry (per-tile vertices there would need 2.5 GiB), each against a memcpy of the
// same vertex bytes. The geometry counter is the size the build reports, beside the estimate the
// chunk grid gives for full chunks (about 37.5 MiB slim at 1024²); a build that differs fails.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "world/KRTerrainChunks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Quiets the map reader's and chunk builder's log lines for one scope.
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

struct MapCase {
    KRMapType type;
    int side;
    int chunkSize;
};

constexpr MapCase kV2{KRMapType::V2, 1024, 32};
constexpr MapCase kMega2x{KRMapType::Mega2x, 4096, 128};

std::string rollingMapBytes(const MapCase& map)
{
    krtest::LegacyMapWriter writer(static_cast<int>(map.type));
    for (int y = 0; y < writer.side(); ++y) {
        for (int x = 0; x < writer.side(); ++x) {
            writer.height(x, y, static_cast<std::uint8_t>(60 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04)));
            writer.flags(x, y, static_cast<std::uint16_t>(((x + y) & 3) | ((x * 7 + y) % 5 == 0 ? 0x10 : 0)));
        }
    }
    return writer.bytes();
}

std::shared_ptr<V2MapFile> rollingMap(const MapCase& map)
{
    const std::string bytes = rollingMapBytes(map);
    const QuietOutput quiet;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::make_shared<V2MapFile>(map.type, std::span<const std::uint8_t>(data, bytes.size()), "ROLLING.MAP",
                                       std::make_shared<V2MapRscFile>(), false);
}

std::size_t chunkCount(const MapCase& map)
{
    const auto across = static_cast<std::size_t>(map.side / map.chunkSize);
    return across * across;
}

std::size_t vertexBytes(const MapCase& map, bool slim)
{
    const auto corners = static_cast<std::size_t>(map.chunkSize + 1) * static_cast<std::size_t>(map.chunkSize + 1);
    const auto tiles = static_cast<std::size_t>(map.side) * static_cast<std::size_t>(map.side);
    return slim ? chunkCount(map) * corners * sizeof(KRTerrainSlimVertex) : tiles * 4u * sizeof(KRTerrainVertex);
}

// Full chunks only: (n + 1)² shared 24-byte vertices and 6n² 16-bit indices a slim chunk, 4n²
// 40-byte vertices and 6n² 32-bit indices a per-tile one.
std::size_t estimatedGeometryBytes(const MapCase& map, bool slim)
{
    const auto tilesPerChunk = static_cast<std::size_t>(map.chunkSize) * static_cast<std::size_t>(map.chunkSize);
    const std::size_t indexBytes = chunkCount(map) * tilesPerChunk * 6u * (slim ? 2u : 4u);
    return vertexBytes(map, slim) + indexBytes;
}

void buildChunks(benchmark::State& state, const MapCase& mapCase, bool slim)
{
    const auto map = rollingMap(mapCase);
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTerrainChunks chunks(device, map, slim);
    for (auto _ : state) {
        const QuietOutput quiet;
        chunks.build();
        benchmark::DoNotOptimize(chunks.chunks().data());
    }
    const std::size_t built = chunks.grid().geometryBytes(slim);
    const std::size_t estimate = estimatedGeometryBytes(mapCase, slim);
    state.counters["geometryMiB"] = static_cast<double>(built) / (1024.0 * 1024.0);
    state.counters["estimateMiB"] = static_cast<double>(estimate) / (1024.0 * 1024.0);
    if (built != estimate) {
        state.SkipWithError("the built geometry differs from the estimate for full chunks");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vertexBytes(mapCase, slim)));
}

void copyVertexBytes(benchmark::State& state, const MapCase& map, bool slim)
{
    const std::vector<std::uint8_t> source(vertexBytes(map, slim), 1);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_CopySlimVertexBytes1024(benchmark::State& state) { copyVertexBytes(state, kV2, true); }
void BM_BuildSlimChunks1024(benchmark::State& state) { buildChunks(state, kV2, true); }
void BM_CopyPerTileVertexBytes1024(benchmark::State& state) { copyVertexBytes(state, kV2, false); }
void BM_BuildPerTileChunks1024(benchmark::State& state) { buildChunks(state, kV2, false); }
void BM_CopySlimVertexBytes4096(benchmark::State& state) { copyVertexBytes(state, kMega2x, true); }
void BM_BuildSlimChunks4096(benchmark::State& state) { buildChunks(state, kMega2x, true); }

} // namespace

BENCHMARK(BM_CopySlimVertexBytes1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSlimChunks1024)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BuildSlimChunks1024, BM_CopySlimVertexBytes1024);
BENCHMARK(BM_CopyPerTileVertexBytes1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPerTileChunks1024)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BuildPerTileChunks1024, BM_CopyPerTileVertexBytes1024);
BENCHMARK(BM_CopySlimVertexBytes4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSlimChunks4096)->Unit(benchmark::kMillisecond)->Iterations(1);
KR_BENCH_RATIO(BM_BuildSlimChunks4096, BM_CopySlimVertexBytes4096);
