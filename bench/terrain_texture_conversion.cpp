// Converting one 128 x 128 legacy terrain texture for the GPU: the bilinear resample to the 256 x 256
// tile, its nine BC1 levels, the rotation-proof edges and the derived relief normal chain, each
// alone and as the whole conversion of a texture.
#include "legacy/KRTerrainDerivedRelief.h"
#include "legacy/KRTerrainSeamBorder.h"
#include "legacy/KRTerrainTextureSet.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A textured legacy image: two sine patterns per channel, so neither the encoder nor the blur sees
// flat blocks.
std::vector<std::uint16_t> legacyTexture()
{
    std::vector<std::uint16_t> pixels(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const auto field = [&](double fx, double fy) {
                return static_cast<int>(15.5 + 15 * std::sin(x * fx + std::cos(y * fy) * 2.0));
            };
            pixels[y * 128 + x] = static_cast<std::uint16_t>((field(0.11, 0.07) << 10) | (field(0.05, 0.13) << 5) | field(0.17, 0.03));
        }
    return pixels;
}

const std::vector<std::uint8_t>& sourceRGBA()
{
    static const std::vector<std::uint8_t> rgba = KRTerrainTextureSet::legacyToRGBA(legacyTexture());
    return rgba;
}

void BM_Resample(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainTextureSet::resampleToTile(sourceRGBA(), 256));
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMicrosecond);

void BM_NineBC1Levels(benchmark::State& state)
{
    const auto tile = KRTerrainTextureSet::resampleToTile(sourceRGBA(), 256);
    int levels = 0;
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainTextureSet::buildBC1Chain(tile, 256, &levels));
    state.counters["levels"] = levels;
}
BENCHMARK(BM_NineBC1Levels)->Unit(benchmark::kMillisecond);

void BM_SeamBorder(benchmark::State& state)
{
    for (auto _ : state) {
        auto copy = sourceRGBA();
        KRTerrainSeamBorder::apply(copy, 128, 5, 1);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SeamBorder)->Unit(benchmark::kMicrosecond);

void BM_ReliefNormalChain(benchmark::State& state)
{
    const KRTerrainDerivedRelief::Params params{8.0f, 12, 1, 4};
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainDerivedRelief::normalChain(sourceRGBA(), 128, side, params));
}
BENCHMARK(BM_ReliefNormalChain)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// The whole per-texture load step: decode, tileability and edges, resample and the BC1 chain.
void BM_ConvertOneTexture(benchmark::State& state)
{
    const auto pixels = legacyTexture();
    KRTerrainTextureSet set;
    for (auto _ : state) {
        set.beginConversion(256, true);
        set.addTexture(pixels);
        benchmark::DoNotOptimize(set.chains().front().data());
    }
}
BENCHMARK(BM_ConvertOneTexture)->Unit(benchmark::kMillisecond);

} // namespace
