// The padded 16-bit atlas of a map's terrain textures: each 128 x 128 texture in a 192 x 192 cell
// whose 32-texel padding repeats the texture's edge texels outwards, so filtering near a tile's
// edge never reads its neighbour.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class KRTexture;

class KRLegacyTerrainAtlas {
public:
    static constexpr int kTileWidth = 128;
    static constexpr int kPadding = 32;
    static constexpr int kCellWidth = kTileWidth + 2 * kPadding;
    // Padding markers, resolved by copying from the neighbour towards the texture.
    static constexpr std::uint16_t kLeftMarker = 31;
    static constexpr std::uint16_t kRightMarker = 992;
    static constexpr std::uint16_t kTopMarker = 0x7C00;
    static constexpr std::uint16_t kBottomMarker = 0x7FC0;
    static constexpr int kResolvePasses = 32;

    // Cells per atlas row for n textures: the smallest b with b * b >= n (0 for none).
    static int tilesPerRow(int textureCount);

    // textures: 128 x 128 legacy pixels each (short data reads as black).
    explicit KRLegacyTerrainAtlas(const std::vector<std::vector<std::uint16_t>>& textures);

    int tilesPerRow() const { return m_tilesPerRow; }
    int side() const { return m_side; }
    const std::vector<std::uint16_t>& pixels() const { return m_pixels; }
    // The atlas as a texture without alpha flags, upscale factor 1.
    std::unique_ptr<KRTexture> makeTexture() const;

private:
    void writeCell(int index, const std::vector<std::uint16_t>& texture);
    void resolvePadding();

    int m_tilesPerRow = 0;
    int m_side = 0;
    std::vector<std::uint16_t> m_pixels;
};
