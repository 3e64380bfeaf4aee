#include "legacy/KRTexture.h"

#include "legacy/CBitmap.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Every live texture, for the process-wide HD switch.
std::vector<KRTexture*>& liveTextures()
{
    static std::vector<KRTexture*> textures;
    return textures;
}

std::uint8_t widen5(unsigned value)
{
    return static_cast<std::uint8_t>((value << 3) | (value >> 2));
}

} // namespace

bool KRTexture::s_hdSurfaceMaterials = false;
bool KRTexture::s_forceNearestFiltering = false;
bool KRTexture::s_prepareImages = true;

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
    if (s_prepareImages) {
        m_staging = stagingImage();
        if (device()) {
            uploadLegacyImage();
        }
    }
    liveTextures().push_back(this);
}

KRTexture::~KRTexture()
{
    auto& live = liveTextures();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void KRTexture::setHDSurfaceMaterialsEnabled(bool on)
{
    if (on == s_hdSurfaceMaterials) {
        return;
    }
    s_hdSurfaceMaterials = on;
    const std::vector<KRTexture*> live = liveTextures();
    for (KRTexture* texture : live) {
        if (on) {
            texture->applySidecars();
        } else {
            texture->releaseSidecars();
        }
    }
    std::printf("[KRTexture] HD surface materials %s — updated %zu live textures\n", on ? "ON" : "OFF", live.size());
    std::fflush(stdout);
}

void KRTexture::processAlpha()
{
    std::size_t opaque = 0;
    for (std::uint16_t& pixel : m_pixels) {
        pixel = (pixel & 0x7FFF) != 0 ? static_cast<std::uint16_t>(pixel | 0x8000) : 0;
        opaque += (pixel & 0x8000) ? 1 : 0;
    }
    m_opaqueShare = m_pixels.empty() ? 0.0f : static_cast<float>(opaque) / static_cast<float>(m_pixels.size());
    // Without both opaque and transparent texels there is nothing to pad; padding only serves
    // the filtered GPU image.
    if (s_prepareImages && opaque > 0 && opaque < m_pixels.size()) {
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

// The legacy image as GPU texels: bits 0-4 first, 10-14 third; alpha from bit 15 for cut-out
// textures, opaque otherwise.
std::vector<std::uint8_t> KRTexture::stagingImage() const
{
    if (m_upscale >= 2) {
        return upscaledImage();
    }
    std::vector<std::uint8_t> rgba;
    rgba.reserve(m_pixels.size() * 4);
    for (const std::uint16_t pixel : m_pixels) {
        rgba.push_back(widen5(pixel & 31));
        rgba.push_back(widen5((pixel >> 5) & 31));
        rgba.push_back(widen5((pixel >> 10) & 31));
        rgba.push_back(!m_alphaFlags || (pixel & 0x8000) ? 255 : 0);
    }
    return rgba;
}

// Enlarged by the upscale factor: bilinear between four opaque texels, the nearest texel
// as it is next to transparent ones. Textures without cut-out count every texel as opaque.
std::vector<std::uint8_t> KRTexture::upscaledImage() const
{
    const int s = m_upscale, outWidth = m_width * s, outHeight = m_height * s;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
    auto texel = [this](int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; };
    auto opaque = [this](std::uint16_t pixel) { return !m_alphaFlags || (pixel & 0x8000) != 0; };
    std::size_t out = 0;
    for (int i = 0; i < outHeight; ++i) {
        const float sy = std::clamp((i + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(m_height - 1));
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, m_height - 1);
        const float fy = sy - y0;
        for (int j = 0; j < outWidth; ++j, out += 4) {
            const float sx = std::clamp((j + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(m_width - 1));
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, m_width - 1);
            const float fx = sx - x0;
            const std::uint16_t corners[4] = {texel(x0, y0), texel(x1, y0), texel(x0, y1), texel(x1, y1)};
            if (std::all_of(std::begin(corners), std::end(corners), opaque)) {
                for (int channel = 0; channel < 3; ++channel) {
                    auto field = [channel](std::uint16_t p) { return static_cast<float>(widen5((p >> (5 * channel)) & 31)); };
                    const float top = field(corners[0]) * (1 - fx) + field(corners[1]) * fx;
                    const float bottom = field(corners[2]) * (1 - fx) + field(corners[3]) * fx;
                    rgba[out + static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
                }
                rgba[out + 3] = 255;
                continue;
            }
            const std::uint16_t nearest = texel(j / s, i / s);
            rgba[out] = widen5(nearest & 31);
            rgba[out + 1] = widen5((nearest >> 5) & 31);
            rgba[out + 2] = widen5((nearest >> 10) & 31);
            rgba[out + 3] = opaque(nearest) ? 255 : 0;
        }
    }
    return rgba;
}

bool KRTexture::isPixelTransparent(const glm::vec2& uv) const
{
    if (m_pixels.empty() || !std::isfinite(uv.x) || !std::isfinite(uv.y)) {
        return false;
    }
    const float u = uv.x - std::floor(uv.x);
    const float v = uv.y - std::floor(uv.y);
    const int x = static_cast<int>(u * m_width) % m_width;
    const int y = static_cast<int>(v * m_height) % m_height;
    return (m_pixels[static_cast<std::size_t>(y) * m_width + x] & 0x8000) == 0;
}

float KRTexture::computeTransparencyInUVTriangle(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) const
{
    if (m_pixels.empty()) {
        return 0.0f;
    }
    int transparent = 0, samples = 0;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10 - i; ++j, ++samples) {
            const float wa = i / 10.0f, wb = j / 10.0f;
            transparent += isPixelTransparent(a * wa + b * wb + c * (1.0f - wa - wb)) ? 1 : 0;
        }
    }
    return static_cast<float>(transparent) / static_cast<float>(samples);
}

int KRTexture::alphaMaxMip(int width) const
{
    if (!m_alphaFlags || m_opaqueShare < 0.0f) {
        return 12;
    }
    return std::max(2, static_cast<int>(std::floor(std::log2(std::max(1.0f, m_opaqueShare * static_cast<float>(width))))));
}

bool KRTexture::isDDS(const std::string& path)
{
    if (path.size() < 5) {
        return false;
    }
    const std::string extension = path.substr(path.size() - 4);
    return extension == ".dds" || extension == ".DDS";
}

std::vector<std::string> KRTexture::pendingMaps() const
{
    std::vector<std::string> paths;
    for (const PendingMap& map : m_pending) {
        paths.push_back(map.path);
        if (!map.secondPath.empty()) {
            paths.push_back(map.secondPath);
        }
    }
    return paths;
}

void KRTexture::saveToBMPFile(const std::string& path) const
{
    CBitmap bitmap;
    if (!bitmap.SetBits(m_pixels.empty() ? nullptr : m_pixels.data(), m_width, m_height, 0x7C00, 0x03E0, 0x001F, 0x8000)) {
        std::printf("Failed to save bitmap! set bits failed");
    } else if (!bitmap.Save(path, 16)) {
        std::printf("Failed to save bitmap!");
    }
    std::fflush(stdout);
}
