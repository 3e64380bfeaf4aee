// The terrain textures of one map as the renderers use them: an RGBA8 copy of every 128 x 128
// legacy texture for the CPU, a BC1 mip chain per texture at the GPU tile size (or the map's HD
// chain), one GPU texture array holding every chain as a layer, and the average colour of each.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "legacy/KRTerrainSurfaceMaterials.h"

class KRRhiDevice;
class KRRhiTexture;

class KRTerrainTextureSet {
public:
    static constexpr int kLegacySide = 128;     // legacy terrain textures are 128 x 128
    static constexpr int kDefaultTileSize = 256; // GPU tile size without HD chains

    KRTerrainTextureSet();
    ~KRTerrainTextureSet();

    // BC1 blocks of an RGBA8 image: ceil(height / 4) rows of ceil(width / 4) blocks of 8 bytes, edge
    // blocks gathered with clamped coordinates; empty for a width or height below 1.
    static std::vector<std::uint8_t> compressBC1(const std::vector<std::uint8_t>& rgba, int width, int height);
    // The next mip of a square RGBA8 image: side max(1, size / 2), rounded 2 x 2 means.
    static std::vector<std::uint8_t> downsampleRGBA(const std::vector<std::uint8_t>& rgba, int size);
    // Legacy 16-bit pixels (red in bits 10-14) as opaque RGBA8.
    static std::vector<std::uint8_t> legacyToRGBA(const std::vector<std::uint16_t>& pixels);
    // Bilinear resample of a 128 x 128 RGBA8 image to side x side, alpha 255.
    static std::vector<std::uint8_t> resampleToTile(const std::vector<std::uint8_t>& rgba, int side);
    // Every BC1 level of a square image from its side down to 1 x 1, level 0 first; levelCount gets
    // the number of levels.
    static std::vector<std::uint8_t> buildBC1Chain(std::vector<std::uint8_t> rgba, int side, int* levelCount);

    // Before the first texture: the GPU tile size (the HD set size, 0 or less for the default) and
    // whether repeating textures get rotation-proof edges.
    void beginConversion(int tileSize, bool seamBorders);
    // Converts the next texture in file order. pixels: 128 x 128 legacy pixels (short data reads as
    // black); hdChain: its HD chain with hdLevels levels, or empty to convert the legacy texture.
    void addTexture(const std::vector<std::uint16_t>& pixels, std::vector<std::uint8_t> hdChain = {}, int hdLevels = 0);
    // After the relief derivation: logs the seam-border count (when on) and the conversion summary.
    void logConversionSummary() const;

    // (Re)creates the GPU array from the chains at the tile size (0 or less: the stored one), then
    // the surface material array.
    void createTextureArray(KRRhiDevice& device, int tileSize = 0);
    // Recreates the array at the stored tile size; for renderers that find it missing.
    void ensureTextureArrayOnMainThread(KRRhiDevice& device);
    // RGB 0..1 per texture, computed on the first call.
    const std::vector<glm::vec3>& getTextureAverageColors();

    KRRhiTexture* textureArray() const { return m_array.get(); }
    const std::vector<std::vector<std::uint8_t>>& chains() const { return m_chains; }
    const std::vector<std::vector<std::uint8_t>>& rgbaCopies() const { return m_copies; }
    const std::vector<bool>& hdFlags() const { return m_isHD; }
    int tileSize() const { return m_tileSize; }
    int commonMipCount() const { return m_commonMips; }
    int layerCount() const { return static_cast<int>(m_chains.size()); }
    int borderedCount() const { return m_bordered; }
    int transitionCount() const { return m_transitions; }
    KRTerrainSurfaceMaterials& surfaceMaterials() { return m_surface; }

private:
    glm::vec3 hdChainAverage(const std::vector<std::uint8_t>& chain) const;
    static glm::vec3 copyAverage(const std::vector<std::uint8_t>& rgba);

    int m_tileSize = kDefaultTileSize;
    bool m_seamBorders = false;
    int m_commonMips = 0;
    int m_bordered = 0;
    int m_transitions = 0;
    std::vector<std::vector<std::uint8_t>> m_chains;
    std::vector<std::vector<std::uint8_t>> m_copies;
    std::vector<bool> m_isHD;
    std::unique_ptr<KRRhiTexture> m_array;
    bool m_averagesReady = false;
    std::vector<glm::vec3> m_averages;
    KRTerrainSurfaceMaterials m_surface;
};
