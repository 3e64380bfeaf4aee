#include "legacy/KRTexture.h"

#include <cmath>
#include <cstdio>

bool KRTexture::s_hdSurfaceMaterials = false;

KRTexture::KRTexture(const std::vector<std::uint16_t>& pixels, std::size_t, int height, int width, bool nearest,
                     bool alphaFlags, int upscaleFactor)
    : m_pixels(pixels), m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_nearest(nearest),
      m_alphaFlags(alphaFlags), m_upscale(upscaleFactor)
{
    const std::size_t needed = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (m_pixels.size() < needed) {
        std::printf("[KRTexture] Warning: raw_data (%zu pixels) smaller than %dx%d (%zu). Padding.\n", m_pixels.size(),
                    m_width, m_height, needed);
        std::fflush(stdout);
    }
    m_pixels.resize(needed, 0);
    if (m_alphaFlags) {
        processAlpha();
    }
}

void KRTexture::processAlpha()
{
    std::size_t opaque = 0;
    for (std::uint16_t& pixel : m_pixels) {
        pixel = (pixel & 0x7FFF) != 0 ? static_cast<std::uint16_t>(pixel | 0x8000) : 0;
        opaque += (pixel & 0x8000) ? 1 : 0;
    }
    m_opaqueShare = m_pixels.empty() ? 0.0f : static_cast<float>(opaque) / static_cast<float>(m_pixels.size());
    // Without both opaque and transparent texels there is nothing to pad.
    if (opaque > 0 && opaque < m_pixels.size()) {
        padTransparentTexels();
    }
}

// Gives transparent texels the colour of their opaque neighbours, so filtering does not bleed
// black into the edges; enclosed holes stay black.
void KRTexture::padTransparentTexels()
{
    const int w = m_width, h = m_height;
    if (w == 0 || h == 0) {
        return;
    }
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    std::vector<char> hole(m_pixels.size(), 0);
    std::vector<char> wasTransparent(m_pixels.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            wasTransparent[at(x, y)] = m_pixels[at(x, y)] == 0;
            if (m_pixels[at(x, y)] != 0 || x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                continue;
            }
            int opaqueNeighbours = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    opaqueNeighbours += (dx || dy) && (m_pixels[at(x + dx, y + dy)] & 0x8000) ? 1 : 0;
                }
            }
            hole[at(x, y)] = opaqueNeighbours > 5;
        }
    }
    std::vector<std::uint16_t> filled = m_pixels;
    bool grew = true;
    for (int pass = 0; pass < 6 && grew; ++pass) {
        grew = false;
        const std::vector<std::uint16_t> before = filled;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (hole[at(x, y)] || before[at(x, y)] != 0) {
                    continue;
                }
                int r = 0, g = 0, b = 0, n = 0;
                const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& p : neighbours) {
                    if (p[0] < 0 || p[1] < 0 || p[0] >= w || p[1] >= h || before[at(p[0], p[1])] == 0) {
                        continue;
                    }
                    const std::uint16_t c = before[at(p[0], p[1])];
                    r += (c >> 10) & 31;
                    g += (c >> 5) & 31;
                    b += c & 31;
                    ++n;
                }
                if (n > 0) {
                    filled[at(x, y)] = static_cast<std::uint16_t>(0x8000 | ((r / n) << 10) | ((g / n) << 5) | (b / n));
                    grew = true;
                }
            }
        }
    }
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        if (wasTransparent[i] && !hole[i]) {
            m_pixels[i] = static_cast<std::uint16_t>(filled[i] & 0x7FFF);
        }
    }
}

bool KRTexture::isPixelTransparent(const glm::vec2& uv) const
{
    if (m_pixels.empty()) {
        return false;
    }
    const float u = uv.x - std::floor(uv.x);
    const float v = uv.y - std::floor(uv.y);
    const int x = static_cast<int>(u * m_width) % m_width;
    const int y = static_cast<int>(v * m_height) % m_height;
    return (m_pixels[static_cast<std::size_t>(y) * m_width + x] & 0x8000) == 0;
}

void KRTexture::applySidecars()
{
    const SidecarPaths& s = sidecarPaths;
    if (s.hd.empty() && s.normal.empty() && s.material.empty() && s.height.empty() && s.response.empty()) {
        return;
    }
    if (!s.hd.empty() && !m_hdApplied) {
        m_pendingMaps.push_back(s.hd);
        m_hdApplied = true;
    }
    for (const std::string* path : {&s.normal, &s.material, &s.height, &s.response}) {
        if (!path->empty()) {
            m_pendingMaps.push_back(*path);
        }
    }
}

void KRTexture::applyResponseMap(const std::string& path)
{
    m_pendingMaps.push_back(path);
}
