#include "legacy/KRLegacyTerrainAtlas.h"

#include "legacy/KRTexture.h"

int KRLegacyTerrainAtlas::tilesPerRow(int textureCount)
{
    if (textureCount <= 0) return 0;
    int b = 1;
    while (static_cast<long long>(b) * b < textureCount) ++b;
    return b;
}

KRLegacyTerrainAtlas::KRLegacyTerrainAtlas(const std::vector<std::vector<std::uint16_t>>& textures)
    : m_tilesPerRow(tilesPerRow(static_cast<int>(textures.size()))), m_side(m_tilesPerRow * kCellWidth),
      m_pixels(static_cast<std::size_t>(m_side) * m_side, 0)
{
    for (std::size_t k = 0; k < textures.size(); ++k) writeCell(static_cast<int>(k), textures[k]);
    resolvePadding();
}

void KRLegacyTerrainAtlas::writeCell(int index, const std::vector<std::uint16_t>& texture)
{
    const int left = (index % m_tilesPerRow) * kCellWidth;
    const int top = (index / m_tilesPerRow) * kCellWidth;
    const auto at = [&](int row, int col) -> std::uint16_t& {
        return m_pixels[static_cast<std::size_t>(top + row) * m_side + left + col];
    };
    for (int row = 0; row < kCellWidth; ++row) {
        const bool topPad = row < kPadding;
        const bool bottomPad = row >= kPadding + kTileWidth;
        for (int col = 0; col < kCellWidth; ++col) {
            std::uint16_t value;
            if (col < kPadding) value = kLeftMarker;
            else if (col >= kPadding + kTileWidth) value = kRightMarker;
            else if (topPad) value = kTopMarker;
            else if (bottomPad) value = kBottomMarker;
            else {
                const std::size_t source = static_cast<std::size_t>(row - kPadding) * kTileWidth + (col - kPadding);
                value = source < texture.size() ? texture[source] : 0;
            }
            at(row, col) = value;
        }
    }
}

void KRLegacyTerrainAtlas::resolvePadding()
{
    if (m_side == 0) return;
    const std::vector<std::uint16_t> marked = m_pixels;
    for (int pass = 0; pass < kResolvePasses; ++pass) {
        // The first pass reads the marked atlas (a right marker reads the texel just written); the
        // others work in place.
        const std::vector<std::uint16_t>& source = pass == 0 ? marked : m_pixels;
        for (int y = 0; y < m_side; ++y) {
            for (int x = 0; x < m_side; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * m_side + x;
                switch (source[i]) {
                case kLeftMarker:
                    if (x + 1 < m_side) m_pixels[i] = source[i + 1];
                    break;
                case kRightMarker:
                    if (x > 0) m_pixels[i] = m_pixels[i - 1];
                    break;
                case kTopMarker:
                    if (y + 1 < m_side) m_pixels[i] = source[i + m_side];
                    break;
                case kBottomMarker:
                    if (y > 0) m_pixels[i] = source[i - m_side];
                    break;
                default:
                    break;
                }
            }
        }
    }
}

std::unique_ptr<KRTexture> KRLegacyTerrainAtlas::makeTexture() const
{
    return std::make_unique<KRTexture>(m_pixels, m_pixels.size(), m_side, m_side, false, false, 1);
}
