#include "world/KRTerrainHeightmap.h"

#include "legacy/assets/V2MapFile.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <iostream>
#include <vector>

KRTerrainHeightmap::KRTerrainHeightmap(KRRhiDevice& device, std::shared_ptr<V2MapFile> map)
    : m_device(device), m_map(std::move(map))
{
}

KRTerrainHeightmap::~KRTerrainHeightmap() = default;

void KRTerrainHeightmap::createTexture()
{
    const int width = m_map->getWidth();
    const int height = m_map->getHeight();
    std::vector<float> heights(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    float lowest = 999999.0f;
    float highest = -999999.0f;
    for (std::size_t index = 0; index < heights.size(); ++index) {
        heights[index] = m_map->getTerrainHeightAt(static_cast<int>(index));
        lowest = std::min(lowest, heights[index]);
        highest = std::max(highest, heights[index]);
    }
    std::cout << "Terrain height range: " << lowest << " to " << highest << std::endl;
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::R32F;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 1;
    m_texture = m_device.createTexture(desc, "Terrain heightmap");
    m_texture->upload(0, 0, heights.data(), heights.size() * sizeof(float));
    std::cout << "Created heightmap texture with " << width << "x" << height << " resolution" << std::endl;
}

void KRTerrainHeightmap::refreshRegion(int x0, int z0, int x1, int z1)
{
    if (!m_texture || !m_map) {
        return;
    }
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, m_map->getWidth());
    z1 = std::min(z1, m_map->getHeight());
    const int w = x1 - x0;
    const int h = z1 - z0;
    if (w <= 0 || h <= 0) {
        return;
    }
    std::vector<float> heights;
    heights.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int z = z0; z < z1; ++z) {
        for (int x = x0; x < x1; ++x) {
            heights.push_back(m_heightSource ? m_heightSource(x, z) : m_map->getTerrainHeightAt(x + z * m_map->getWidth()));
        }
    }
    m_texture->uploadRegion(0, 0, x0, z0, w, h, heights.data(), heights.size() * sizeof(float));
}

int KRTerrainHeightmap::getMapWidth() const
{
    return m_map ? m_map->getWidth() : 0;
}

int KRTerrainHeightmap::getMapHeight() const
{
    return m_map ? m_map->getHeight() : 0;
}

float KRTerrainHeightmap::getHeightmapScale() const
{
    return m_map ? m_map->getHeightmapScale() : 0.0f;
}

float KRTerrainHeightmap::getTerrainHeightAtWorldPos(float x, float z) const
{
    if (!m_map) {
        return 0.0f;
    }
    const int tx = static_cast<int>(x / 16.0f);
    const int tz = static_cast<int>(z / 16.0f);
    if (tx < 0 || tz < 0 || tx >= m_map->getWidth() || tz >= m_map->getHeight()) {
        return 0.0f;
    }
    return m_map->getTerrainHeightAt(tx + tz * m_map->getWidth());
}
