// Converting one 128 x 128 legacy terrain texture for the GPU: the bilinear resample to the 256 x 256
// tile, its nine BC1 levels, the rotation-proof edges and the derived relief normal chain, each
// alone and as the whole conversion of a texture. The BC1 work is measured against stb_dxt alone on
// the blocks of the same nine levels, the rest against plain loops over the same texels.
#include "legacy/KRTerrainDerivedRelief.h"
#include "legacy/KRTerrainSeamBorder.h"
#include "legacy/KRTerrainTextureSet.h"
#include "support/KRBenchRatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <stb/stb_dxt.h>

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

// The 4 x 4 blocks of the 256 x 256 tile's nine levels, each gathered into 16 RGBA texels (edge
// texels repeated below 4 x 4), ready for the encoder.
std::vector<std::array<std::uint8_t, 64>> tileLevelBlocks()
{
    std::vector<std::array<std::uint8_t, 64>> blocks;
    auto level = KRTerrainTextureSet::resampleToTile(sourceRGBA(), 256);
    for (int side = 256; side >= 1; side /= 2) {
        for (int by = 0; by < side; by += 4) {
            for (int bx = 0; bx < side; bx += 4) {
                std::array<std::uint8_t, 64>& block = blocks.emplace_back();
                for (int t = 0; t < 16; ++t) {
                    const int x = std::min(bx + t % 4, side - 1), y = std::min(by + t / 4, side - 1);
                    std::copy_n(&level[(static_cast<std::size_t>(y) * side + x) * 4], 4, &block[t * 4]);
                }
            }
        }
        level = KRTerrainTextureSet::downsampleRGBA(level, side);
    }
    return blocks;
}

void BM_StbDxtAloneOnTheNineLevels(benchmark::State& state)
{
    const auto blocks = tileLevelBlocks();
    std::vector<std::uint8_t> out(blocks.size() * 8);
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks.size(); ++b)
            stb_compress_dxt_block(&out[b * 8], blocks[b].data(), 0, STB_DXT_HIGHQUAL);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_StbDxtAloneOnTheNineLevels)->Unit(benchmark::kMillisecond);

// Each texel of the 256 x 256 tile copied from its nearest source texel.
void BM_PlainNearestUpscale(benchmark::State& state)
{
    const auto& source = sourceRGBA();
    for (auto _ : state) {
        std::vector<std::uint8_t> tile(256 * 256 * 4);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                std::copy_n(&source[(static_cast<std::size_t>(y / 2) * 128 + x / 2) * 4], 4, &tile[(y * 256 + x) * 4]);
        benchmark::DoNotOptimize(tile.data());
    }
}
BENCHMARK(BM_PlainNearestUpscale)->Unit(benchmark::kMicrosecond);

void BM_Resample(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainTextureSet::resampleToTile(sourceRGBA(), 256));
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_Resample, BM_PlainNearestUpscale);

void BM_NineBC1Levels(benchmark::State& state)
{
    const auto tile = KRTerrainTextureSet::resampleToTile(sourceRGBA(), 256);
    int levels = 0;
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainTextureSet::buildBC1Chain(tile, 256, &levels));
    state.counters["levels"] = levels;
}
BENCHMARK(BM_NineBC1Levels)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_NineBC1Levels, BM_StbDxtAloneOnTheNineLevels);

// The copy, one pass summing its colours (the border keeps the image's mean) and the 5-texel band
// along every edge overwritten from the top rows: the texels the border touches, without blending.
void BM_PlainBandOverwrite(benchmark::State& state)
{
    for (auto _ : state) {
        auto copy = sourceRGBA();
        std::uint64_t sum = 0;
        for (const std::uint8_t value : copy) sum += value;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int d = std::min({y, 127 - y, x, 127 - x});
                if (d < 5) std::copy_n(&copy[static_cast<std::size_t>(d * 128 + (x + y) % 128) * 4], 3, &copy[static_cast<std::size_t>(y * 128 + x) * 4]);
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainBandOverwrite)->Unit(benchmark::kMicrosecond);

void BM_SeamBorder(benchmark::State& state)
{
    for (auto _ : state) {
        auto copy = sourceRGBA();
        KRTerrainSeamBorder::apply(copy, 128, 5, 1);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SeamBorder)->Unit(benchmark::kMicrosecond);
KR_BENCH_RATIO(BM_SeamBorder, BM_PlainBandOverwrite);

// The same chain of side x side normals down to 1 x 1, each level written from plain central
// differences of the nearest source texels' luminance: no band-pass, no filtering.
void BM_PlainLuminanceDifferences(benchmark::State& state)
{
    const auto& source = sourceRGBA();
    const int side = static_cast<int>(state.range(0));
    const auto luminance = [&](int x, int y) {
        const std::uint8_t* texel = &source[(static_cast<std::size_t>(y & 127) * 128 + (x & 127)) * 4];
        return texel[0] + 2 * texel[1] + texel[2];
    };
    std::size_t chainBytes = 0;
    for (int level = side; level >= 1; level /= 2)
        chainBytes += static_cast<std::size_t>(level) * level * 4;
    for (auto _ : state) {
        std::vector<std::uint8_t> chain;
        chain.reserve(chainBytes);
        for (int level = side;; level /= 2) {
            for (int y = 0; y < level; ++y) {
                for (int x = 0; x < level; ++x) {
                    const int sx = x * 128 / level, sy = y * 128 / level;
                    const int dx = luminance(sx + 1, sy) - luminance(sx - 1, sy);
                    const int dy = luminance(sx, sy + 1) - luminance(sx, sy - 1);
                    chain.insert(chain.end(), {static_cast<std::uint8_t>(128 + dx / 8), static_cast<std::uint8_t>(128 - dy / 8), 255, 255});
                }
            }
            if (level == 1) break;
        }
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_PlainLuminanceDifferences)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ReliefNormalChain(benchmark::State& state)
{
    const KRTerrainDerivedRelief::Params params{8.0f, 12, 1, 4};
    const int side = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(KRTerrainDerivedRelief::normalChain(sourceRGBA(), 128, side, params));
}
BENCHMARK(BM_ReliefNormalChain)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_ReliefNormalChain, BM_PlainLuminanceDifferences);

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
KR_BENCH_RATIO(BM_ConvertOneTexture, BM_StbDxtAloneOnTheNineLevels);

} // namespace
