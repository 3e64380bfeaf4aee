// Where the water's waves may rise: per map vertex the shore distance (0 land, 1 a water vertex
// next to land, then one more per eight-connected step into the water up to 254, 255 for water
// that touches no land at all) and from it, the body's level and the borders a sea continues, a
// wave amplitude weight and a swell weight in 0..1. The surface shader damps waves itself; the
// renderers that cannot read these.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

class KRWaterWaveField {
public:
    static constexpr std::uint8_t land = 0;
    static constexpr std::uint8_t shore = 1;
    static constexpr std::uint8_t farthest = 254;
    static constexpr std::uint8_t landless = 255;

    // bodies: per vertex, row-major, 0 where no water quad starts, else the body index + 1.
    // underwater: three floats a vertex (level, wave weight, swell weight); the weights are written.
    // oceanBorders: west, east, north, south, above 0.5 where a sea continues past the border.
    void build(const std::vector<std::uint8_t>& bodies, std::vector<float>& underwater, int width, int height,
               float tile, const glm::vec4& oceanBorders);

    const std::vector<std::uint8_t>& shoreDistances() const { return m_shore; }
    // The weights at a world position: the nearest lower vertex sample, 0 off the grid.
    float waveAmpScaleAt(float x, float z) const { return sample(m_waveAmp, x, z); }
    float swellScaleAt(float x, float z) const { return sample(m_swell, x, z); }

private:
    void measureShore(const std::vector<std::uint8_t>& bodies);
    float seaWeight(int x, int z, const glm::vec4& oceanBorders) const;
    float sample(const std::vector<float>& grid, float x, float z) const;

    int m_width = 0, m_height = 0;
    float m_tile = 0.0f;
    std::vector<std::uint8_t> m_shore;
    std::vector<float> m_waveAmp, m_swell;
};
