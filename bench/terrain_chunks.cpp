// Building the terrain chunks of a 1024² map with its normals, ground levels and walkability
// (shared-grid and per-tile geometry, on the null render device), against a memcpy of the same
// vertex bytes. The geometry counter is the size the build reports, about 37.5 MiB slim.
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

std::shared_ptr<V2MapFile> rollingMap()
{
    static const std::string bytes = [] {
        krtest::LegacyMapWriter writer(KRMapType::V2);
        for (int y = 0; y < writer.side(); ++y) {
            for (int x = 0; x < writer.side(); ++x) {
                writer.height(x, y, static_cast<std::uint8_t>(60 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04)));
                writer.flags(x, y, static_cast<std::uint16_t>(((x + y) & 3) | ((x * 7 + y) % 5 == 0 ? 0x10 : 0)));
            }
        }
        return writer.bytes();
    }();
    const QuietOutput quiet;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::make_shared<V2MapFile>(KRMapType::V2, std::span<const std::uint8_t>(data, bytes.size()),
                                       "ROLLING.MAP", std::make_shared<V2MapRscFile>(), false);
}

std::size_t vertexBytes(bool slim)
{
    const std::size_t tiles = 1024u * 1024u;
    return slim ? 1024u * 33u * 33u * sizeof(KRTerrainSlimVertex) : tiles * 4u * sizeof(KRTerrainVertex);
}

void buildChunks(benchmark::State& state, bool slim)
{
    const auto map = rollingMap();
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTerrainChunks chunks(device, map, slim);
    for (auto _ : state) {
        const QuietOutput quiet;
        chunks.build();
        benchmark::DoNotOptimize(chunks.chunks().data());
    }
    state.counters["geometryMiB"] =
        static_cast<double>(chunks.grid().geometryBytes(slim)) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vertexBytes(slim)));
}

void copyVertexBytes(benchmark::State& state, bool slim)
{
    const std::vector<std::uint8_t> source(vertexBytes(slim), 1);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void BM_CopySlimVertexBytes1024(benchmark::State& state) { copyVertexBytes(state, true); }
void BM_BuildSlimChunks1024(benchmark::State& state) { buildChunks(state, true); }
void BM_CopyPerTileVertexBytes1024(benchmark::State& state) { copyVertexBytes(state, false); }
void BM_BuildPerTileChunks1024(benchmark::State& state) { buildChunks(state, false); }

} // namespace

BENCHMARK(BM_CopySlimVertexBytes1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSlimChunks1024)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BuildSlimChunks1024, BM_CopySlimVertexBytes1024);
BENCHMARK(BM_CopyPerTileVertexBytes1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPerTileChunks1024)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_BuildPerTileChunks1024, BM_CopyPerTileVertexBytes1024);
