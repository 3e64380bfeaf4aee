// A texture made from legacy 16-bit pixels (bit 15 opaque, 5-bit fields red 10-14, green
// 5-9, blue 0-4), with its companion maps and surface response. It keeps the legacy pixels
// for CPU queries; the GPU image is made later through a render device, so a texture (and a
// model) can be made on a machine without one: companion maps asked for before then wait in
// pendingMaps().
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class KRFurMaterial;

class KRTexture {
public:
    // Companion files and switches of a texture (empty path = none).
    struct SidecarPaths {
        std::string hd, normal, material, height, response;
        bool trustHdAlpha = false;     // first cut-out switch
        bool detectHdAlpha = false;    // second cut-out switch
        bool surfaceArray = false;     // combine normal and material into one array
    };

    // Surface response, in this order: transmission tint r, g, b, transmission gain,
    // distortion, power, retro-reflection gain, retro-reflection sharpness, emissive gain.
    using ResponseParams = std::array<float, 9>;
    static constexpr ResponseParams kDefaultResponse{0.85f, 0.34f, 0.22f, 1.0f, 0.22f, 4.0f, 0.0f, 24.0f, 0.0f};

    // Process-wide: models apply all their companion maps while loading.
    static bool s_hdSurfaceMaterials;

    // pixels: row-major, top row first; pixelCount is not read. Short data is padded with zero
    // pixels (with a warning), long data cut. alphaFlags: transparency from the pixels is used.
    KRTexture(const std::vector<std::uint16_t>& pixels, std::size_t pixelCount, int height, int width, bool nearest,
              bool alphaFlags, int upscaleFactor);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isNearest() const { return m_nearest; }
    int getUpscaleFactor() const { return m_upscale; }
    const std::vector<std::uint16_t>& pixels() const { return m_pixels; }
    float opaqueShare() const { return m_opaqueShare; }   // −1 when not measured
    // The texel under uv (wrapped into [0, 1)) has no opaque bit.
    bool isPixelTransparent(const glm::vec2& uv) const;

    SidecarPaths sidecarPaths;
    ResponseParams responseParams = kDefaultResponse;
    std::shared_ptr<const KRFurMaterial> furMaterial;

    // Asks for every companion map named in sidecarPaths (nothing when all five are empty).
    void applySidecars();
    // Asks for the response map alone.
    void applyResponseMap(const std::string& path);
    // Companion map files asked for and not yet on a device, in the order asked.
    const std::vector<std::string>& pendingMaps() const { return m_pendingMaps; }

private:
    void processAlpha();
    void padTransparentTexels();

    std::vector<std::uint16_t> m_pixels;
    int m_width;
    int m_height;
    bool m_nearest;
    bool m_alphaFlags;
    int m_upscale;
    float m_opaqueShare = -1.0f;
    bool m_hdApplied = false;
    std::vector<std::string> m_pendingMaps;
};
