#include "legacy/KRTerrainTextureSet.h"

#include <algorithm>
#include <array>
#include <cmath>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include "legacy/KRTerrainSeamBorder.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "legacy/KRTextureTileability.h"

namespace {

constexpr int kBC1BlockBytes = 8;
constexpr float kTileabilityThreshold = 1.8f;
constexpr float kTransitionGradient = 7.5f;
constexpr int kBorderBand = 5;
constexpr int kBorderFull = 1;

std::size_t bc1LevelBytes(int side)
{
    const std::size_t blocks = static_cast<std::size_t>((side + 3) / 4);
    return blocks * blocks * kBC1BlockBytes;
}

// The colours of one BC1 block for the average: four-colour when P's value exceeds Q's, else three
// colours and a transparent fourth that is skipped (alpha 0).
std::array<std::array<int, 4>, 4> bc1AveragePalette(const std::uint8_t* block)
{
    const int p = block[0] | (block[1] << 8);
    const int q = block[2] | (block[3] << 8);
    const auto widen = [](int packed) {
        const int r = (packed >> 11) & 31, g = (packed >> 5) & 63, b = packed & 31;
        return std::array<int, 4>{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
    };
    std::array<std::array<int, 4>, 4> palette{widen(p), widen(q), {}, {}};
    for (int c = 0; c < 3; ++c) {
        if (p > q) {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        } else {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = p > q ? 255 : 0;
    return palette;
}

} // namespace

KRTerrainTextureSet::KRTerrainTextureSet() = default;
KRTerrainTextureSet::~KRTerrainTextureSet() = default;

std::vector<std::uint8_t> KRTerrainTextureSet::compressBC1(const std::vector<std::uint8_t>& rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return {};
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(blocksWide) * blocksHigh * kBC1BlockBytes);
    std::array<std::uint8_t, 64> gathered{};
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            for (int ty = 0; ty < 4; ++ty) {
                const int y = std::min(by * 4 + ty, height - 1);
                for (int tx = 0; tx < 4; ++tx) {
                    const int x = std::min(bx * 4 + tx, width - 1);
                    std::copy_n(&rgba[(static_cast<std::size_t>(y) * width + x) * 4], 4, &gathered[(ty * 4 + tx) * 4]);
                }
            }
            stb_compress_dxt_block(&out[(static_cast<std::size_t>(by) * blocksWide + bx) * kBC1BlockBytes],
                                   gathered.data(), 0, STB_DXT_HIGHQUAL);
        }
    }
    return out;
}

std::vector<std::uint8_t> KRTerrainTextureSet::downsampleRGBA(const std::vector<std::uint8_t>& rgba, int size)
{
    const int half = std::max(1, size / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(half) * half * 4);
    if (size <= 0 || rgba.size() < static_cast<std::size_t>(size) * size * 4) return out;
    const auto at = [&](int x, int y, int c) {
        x = std::min(x, size - 1);
        y = std::min(y, size - 1);
        return static_cast<int>(rgba[(static_cast<std::size_t>(y) * size + x) * 4 + c]);
    };
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                at(2 * x + 1, 2 * y + 1, c);
                out[(static_cast<std::size_t>(y) * half + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) >> 2);
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> KRTerrainTextureSet::legacyToRGBA(const std::vector<std::uint16_t>& pixels)
{
    std::vector<std::uint8_t> out(pixels.size() * 4);
    const auto widen = [](int v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        out[i * 4 + 0] = widen((pixels[i] >> 10) & 31);
        out[i * 4 + 1] = widen((pixels[i] >> 5) & 31);
        out[i * 4 + 2] = widen(pixels[i] & 31);
        out[i * 4 + 3] = 255;
    }
    return out;
}

std::vector<std::uint8_t> KRTerrainTextureSet::resampleToTile(const std::vector<std::uint8_t>& rgba, int side)
{
    constexpr int kLast = kLegacySide - 1;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * side * 4);
    if (rgba.size() < static_cast<std::size_t>(kLegacySide) * kLegacySide * 4) return out;
    // Per output coordinate: the lower source texel, the next one and the blend between them.
    struct Tap { int lo, hi; float t; };
    std::vector<Tap> taps(side);
    for (int i = 0; i < side; ++i) {
        const float source = std::clamp((i + 0.5f) * kLegacySide / side - 0.5f, 0.0f, float(kLast));
        const int lo = static_cast<int>(source);
        taps[i] = {lo, std::min(lo + 1, kLast), source - lo};
    }
    const auto at = [&](int x, int y, int c) { return float(rgba[(static_cast<std::size_t>(y) * kLegacySide + x) * 4 + c]); };
    for (int y = 0; y < side; ++y) {
        const Tap& ty = taps[y];
        for (int x = 0; x < side; ++x) {
            const Tap& tx = taps[x];
            std::uint8_t* texel = &out[(static_cast<std::size_t>(y) * side + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const float top = at(tx.lo, ty.lo, c) + (at(tx.hi, ty.lo, c) - at(tx.lo, ty.lo, c)) * tx.t;
                const float bottom = at(tx.lo, ty.hi, c) + (at(tx.hi, ty.hi, c) - at(tx.lo, ty.hi, c)) * tx.t;
                texel[c] = static_cast<std::uint8_t>(top + (bottom - top) * ty.t + 0.5f);
            }
            texel[3] = 255;
        }
    }
    return out;
}

std::vector<std::uint8_t> KRTerrainTextureSet::buildBC1Chain(std::vector<std::uint8_t> rgba, int side, int* levelCount)
{
    std::vector<std::uint8_t> chain;
    chain.reserve(bc1LevelBytes(side) * 4 / 3 + 64);
    int levels = 0;
    for (;;) {
        const auto level = compressBC1(rgba, side, side);
        chain.insert(chain.end(), level.begin(), level.end());
        ++levels;
        if (side <= 1) break;
        rgba = downsampleRGBA(rgba, side);
        side = std::max(1, side / 2);
    }
    if (levelCount) *levelCount = levels;
    return chain;
}

void KRTerrainTextureSet::beginConversion(int tileSize, bool seamBorders)
{
    m_tileSize = tileSize > 0 ? tileSize : kDefaultTileSize;
    m_seamBorders = seamBorders;
    m_commonMips = 0;
    m_bordered = 0;
    m_transitions = 0;
    m_chains.clear();
    m_copies.clear();
    m_isHD.clear();
    m_averagesReady = false;
    m_averages.clear();
}

void KRTerrainTextureSet::addTexture(const std::vector<std::uint16_t>& pixels, std::vector<std::uint8_t> hdChain, int hdLevels)
{
    std::vector<std::uint16_t> legacy(pixels);
    legacy.resize(static_cast<std::size_t>(kLegacySide) * kLegacySide, 0);
    std::vector<std::uint8_t> copy = legacyToRGBA(legacy);
    const bool hd = !hdChain.empty();
    int levels = hdLevels;
    std::vector<std::uint8_t> chain = std::move(hdChain);
    if (!hd) {
        std::vector<std::uint8_t> source = copy;
        if (m_seamBorders) {
            const TextureTileability tiling = analyseTextureTileability(source, kLegacySide, kTileabilityThreshold);
            const bool transition = tiling.kind != TextureTileability::Repeats ||
                                    KRTerrainSeamBorder::crossTileGradient(source, kLegacySide) > kTransitionGradient;
            if (transition) {
                ++m_transitions;
            } else {
                KRTerrainSeamBorder::apply(source, kLegacySide, kBorderBand, kBorderFull);
                ++m_bordered;
            }
        }
        chain = buildBC1Chain(resampleToTile(source, m_tileSize), m_tileSize, &levels);
    }
    m_commonMips = m_chains.empty() ? levels : std::min(m_commonMips, levels);
    m_copies.push_back(std::move(copy));
    m_chains.push_back(std::move(chain));
    m_isHD.push_back(hd);
    m_averagesReady = false;
}

void KRTerrainTextureSet::logConversionSummary() const
{
    if (m_seamBorders) {
        krConsoleLine() << "[V2MapRscFile] Rotation-proof tile edges: " << m_bordered << " repeating texture(s) bordered, "
                  << m_transitions << " transition(s) left as they are\n";
    }
    std::size_t chainBytes = 0, copyBytes = 0;
    for (const auto& chain : m_chains) chainBytes += chain.size();
    for (const auto& copy : m_copies) copyBytes += copy.size();
    krConsoleLine() << "[V2MapRscFile] Converted " << m_copies.size() << " terrain textures: GPU " << m_tileSize << "x"
              << m_tileSize << " BC1 + " << m_commonMips << " mips (" << (chainBytes >> 20) << " MiB), CPU "
              << kLegacySide << "x" << kLegacySide << " RGBA (" << (copyBytes >> 20) << " MiB)\n";
}

void KRTerrainTextureSet::createTextureArray(KRRhiDevice& device, int tileSize)
{
    if (m_chains.empty()) {
        krConsoleLine() << "[V2MapRscFile] No compressed textures available for texture array\n";
        return;
    }
    if (tileSize > 0) m_tileSize = tileSize;
    m_array.reset();
    const int layers = static_cast<int>(m_chains.size());
    krConsoleLine() << "[V2MapRscFile] Creating texture array: " << layers << " layers @ " << m_tileSize << "x" << m_tileSize << "\n";

    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2DArray;
    desc.format = KRRhiFormat::BC1;
    desc.width = m_tileSize;
    desc.height = m_tileSize;
    desc.depth = layers;
    desc.mipLevels = std::max(1, m_commonMips);
    desc.samples = 1;
    desc.sampler.minFilter = 1;
    desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = 2;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    desc.sampler.maxAnisotropy = 16.0f;
    desc.sampler.maxLevel = desc.mipLevels - 1;
    m_array = device.createTexture(desc, "TerrainTextureArray");

    std::size_t offset = 0;
    bool complete = true;
    for (int level = 0; level < m_commonMips && complete; ++level) {
        const std::size_t bytes = bc1LevelBytes(std::max(1, m_tileSize >> level));
        for (int layer = 0; layer < layers; ++layer) {
            const auto& chain = m_chains[layer];
            if (chain.size() < offset + bytes) {
                krConsoleLine() << "[V2MapRscFile] Texture " << layer << " BC1 chain truncated at level " << level << "\n";
                complete = false;
                break;
            }
            m_array->upload(level, layer, chain.data() + offset, bytes);
        }
        offset += bytes;
    }
    krConsoleLine() << "[V2MapRscFile] Texture array created successfully\n";
    m_surface.createSurfaceMaterialArray(device);
}

void KRTerrainTextureSet::ensureTextureArrayOnMainThread(KRRhiDevice& device)
{
    krConsoleLine() << "[V2MapRscFile] Recreating texture array on main GL thread\n";
    m_array.reset();
    createTextureArray(device, m_tileSize);
}

const std::vector<glm::vec3>& KRTerrainTextureSet::getTextureAverageColors()
{
    if (m_averagesReady) return m_averages;
    m_averages.clear();
    const bool anyHD = std::find(m_isHD.begin(), m_isHD.end(), true) != m_isHD.end();
    const bool fromChains = anyHD && m_chains.size() == m_copies.size();
    for (std::size_t i = 0; i < m_copies.size(); ++i)
        m_averages.push_back(fromChains ? hdChainAverage(m_chains[i]) : copyAverage(m_copies[i]));
    m_averagesReady = true;
    return m_averages;
}

glm::vec3 KRTerrainTextureSet::hdChainAverage(const std::vector<std::uint8_t>& chain) const
{
    const glm::vec3 grey(0.5f);
    // Find the last level: the one whose end is the chain's end.
    std::size_t start = 0;
    int side = m_tileSize;
    for (;;) {
        const std::size_t end = start + bc1LevelBytes(side);
        if (end == chain.size()) break;
        if (end > chain.size() || side <= 1) return grey;
        start = end;
        side = std::max(1, side / 2);
    }
    const int blocks = (side + 3) / 4;
    std::array<double, 3> sum{};
    long count = 0;
    for (int by = 0; by < blocks; ++by) {
        for (int bx = 0; bx < blocks; ++bx) {
            const std::uint8_t* block = &chain[start + (static_cast<std::size_t>(by) * blocks + bx) * kBC1BlockBytes];
            const auto palette = bc1AveragePalette(block);
            const std::uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (std::uint32_t(block[7]) << 24);
            for (int t = 0; t < 16; ++t) {
                if (bx * 4 + t % 4 >= side || by * 4 + t / 4 >= side) continue;
                const auto& colour = palette[(indices >> (2 * t)) & 3];
                if (colour[3] == 0) continue;
                for (int c = 0; c < 3; ++c) sum[c] += colour[c];
                ++count;
            }
        }
    }
    if (count == 0) return grey;
    return glm::vec3(sum[0] / count, sum[1] / count, sum[2] / count) / 255.0f;
}

glm::vec3 KRTerrainTextureSet::copyAverage(const std::vector<std::uint8_t>& rgba)
{
    const std::size_t step = rgba.size() > 32767 ? (rgba.size() >> 14) : 1;
    std::array<double, 3> sum{};
    long count = 0;
    for (std::size_t texel = 0; texel * 4 + 3 < rgba.size(); texel += step) {
        const std::uint8_t* p = &rgba[texel * 4];
        if (p[3] <= 7) continue;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++count;
    }
    if (count == 0) return glm::vec3(0.5f);
    return glm::vec3(sum[0] / count, sum[1] / count, sum[2] / count) / 255.0f;
}
