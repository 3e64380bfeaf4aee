// The GPU copy of a map's terrain heights (one 32-bit float texel per cell, "Terrain heightmap")
// and the plain size and height questions about the bound map. Without a map every size is 0
// and the tile length 16.
#pragma once
#include <functional>
#include <memory>

class KRRhiDevice;
class KRRhiTexture;
class V2MapFile;

class KRTerrainHeightmap {
public:
    KRTerrainHeightmap(KRRhiDevice& device, std::shared_ptr<V2MapFile> map);
    ~KRTerrainHeightmap();
    KRTerrainHeightmap(const KRTerrainHeightmap&) = delete;
    KRTerrainHeightmap& operator=(const KRTerrainHeightmap&) = delete;

    // Builds the texture from the map's terrain heights, replacing the previous one.
    void createTexture();
    // Re-uploads the half-open cell rectangle [x0, x1) x [z0, z1), clipped to the map; an
    // empty rectangle, or no texture or map, uploads nothing.
    void refreshRegion(int x0, int z0, int x1, int z1);
    // World height of cell (x, z) for later refreshes (an edited map's overlay); empty: the map's
    // terrain heights.
    void setHeightSource(std::function<float(int x, int z)> source) { m_heightSource = std::move(source); }
    KRRhiTexture* texture() const { return m_texture.get(); }

    int getMapWidth() const;
    int getMapHeight() const;
    float getMapTileLength() const { return 16.0f; }
    float getTerrainWidth() const { return static_cast<float>(getMapWidth()); }
    float getTerrainHeight() const { return static_cast<float>(getMapHeight()); }
    float getTileWidth() const { return 16.0f; }
    float getHeightmapScale() const;
    // The terrain height of the cell under a world position (no interpolation: the tile's own
    // height point answers for all of it); 0 outside the map.
    float getTerrainHeightAtWorldPos(float x, float z) const;

private:
    KRRhiDevice& m_device;
    std::shared_ptr<V2MapFile> m_map;
    std::unique_ptr<KRRhiTexture> m_texture;
    std::function<float(int x, int z)> m_heightSource;
};
