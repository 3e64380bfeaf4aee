// Map editing on a 1024² map: one size-12 raise brush application with the rebuild of its dirty
// chunks (normals and slim geometry from the overlay's heights; a 60 Hz frame is the budget), an
// undo snapshot of an overlay holding 100,000 height changes, and one frame of NOWAY and object
// painting with the largest brush. The brush is measured against copying the vertex bytes of the
// chunks it rebuilds.
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/KRBenchRatioReporter.h"
#include "support/LegacyMapWriter.h"
#include "world/KRTerrainChunks.h"
#include "world/KRTerrainModificationSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 1024;
constexpr float kBrushRadius = 12 * 8.0f;   // a brush 12 tiles across

// Quiets the map reader's, chunk builder's and overlay's log lines for one scope.
class QuietLog {
public:
    QuietLog() : m_saved(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~QuietLog() { std::cout.rdbuf(m_saved); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    std::ostringstream m_sink;
    std::streambuf* m_saved;
};

std::shared_ptr<V2MapFile> hillyMap()
{
    krtest::LegacyMapWriter writer(static_cast<int>(KRMapType::V2));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            writer.height(x, y, static_cast<std::uint8_t>(80 + 40 * std::sin(x * 0.05) * std::cos(y * 0.04)));
        }
    }
    const std::string bytes = writer.bytes();
    const QuietLog quiet;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return std::make_shared<V2MapFile>(KRMapType::V2, std::span<const std::uint8_t>(data, bytes.size()), "HILLS.MAP",
                                       std::make_shared<V2MapRscFile>(), false);
}

// The brush sits on the corner of four chunks, as a stroke across chunk borders does.
void BM_RaiseBrushWithRebuild(benchmark::State& state)
{
    const auto map = hillyMap();
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTerrainChunks chunks(device, map, true);
    KRTerrainModificationSystem overlay;
    {
        const QuietLog quiet;
        chunks.build();
        overlay.bind(map, chunks.chunkSize());
    }
    chunks.setHeightSource([&](int x, int z) {
        return overlay.isModified(x, z) ? overlay.getModifiedHeight(x, z) * map->getHeightmapScale()
                                        : map->getHeightAt(x + z * kSide);
    });
    const float corner = 32.0f * 16.0f * 8.0f;
    float strength = 4.0f;
    for (auto _ : state) {
        const QuietLog quiet;
        overlay.applyBrush(corner, corner, kBrushRadius, strength, true, KRTerrainModificationSystem::BrushShape::Circle);
        for (const auto& [chunkX, chunkZ] : overlay.consumeDirtyChunks()) chunks.rebuildChunk(chunkX, chunkZ);
        strength = -strength;   // up and down again: the deltas stay in range
    }
    benchmark::DoNotOptimize(chunks.chunks().data());
}

void BM_CopyFourChunksOfVertices(benchmark::State& state)
{
    const std::vector<std::uint8_t> source(4u * 33u * 33u * sizeof(KRTerrainSlimVertex), 1);
    std::vector<std::uint8_t> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}

void BM_UndoPushWith100kChanges(benchmark::State& state)
{
    const auto map = hillyMap();
    KRTerrainModificationSystem overlay;
    const QuietLog quiet;
    overlay.bind(map, 32);
    for (int i = 0; i < 100000; ++i) overlay.modifyHeight(i % kSide, i / kSide, 1);
    overlay.pushUndoState();   // the first one also records the map's own cells
    for (auto _ : state) {
        overlay.pushUndoState();
        benchmark::DoNotOptimize(overlay.undoStack.back().heightModifications.size());
    }
}

void BM_NowayPaintFrame(benchmark::State& state)
{
    const auto map = hillyMap();
    KRTerrainModificationSystem overlay;
    overlay.bind(map, 32);
    const QuietLog quiet;
    for (auto _ : state) {
        for (int z = 500; z < 512; ++z) {
            for (int x = 500; x < 512; ++x) overlay.modifyNowayFlag(x, z, true);
        }
    }
}

void BM_ObjectPaintFrame(benchmark::State& state)
{
    const auto map = hillyMap();
    KRTerrainModificationSystem overlay;
    overlay.bind(map, 32);
    const QuietLog quiet;
    int object = 0;
    for (auto _ : state) {
        for (int z = 494; z <= 506; ++z) {
            for (int x = 494; x <= 506; ++x) {
                overlay.placeObject(x, z, object, 0, KRTerrainModificationSystem::ObjectHeightMode::GroundLevel, 0.0f);
            }
        }
        object = (object + 1) % 8;
    }
}

} // namespace

BENCHMARK(BM_CopyFourChunksOfVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaiseBrushWithRebuild)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_RaiseBrushWithRebuild, BM_CopyFourChunksOfVertices);
BENCHMARK(BM_UndoPushWith100kChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NowayPaintFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectPaintFrame)->Unit(benchmark::kMicrosecond);
