// A texture made from legacy 16-bit pixels (bit 15 opaque, 5-bit fields red 10-14, green
// 5-9, blue 0-4), with its HD override and companion maps. It keeps the legacy pixels for CPU
// queries and puts an RGBA8 image on the process-wide render device: at once when a device is
// set, otherwise at ensureLoadedToGPU. Companion maps asked for before a device exists wait in
// pendingMaps() and are applied when the texture is loaded to the GPU.
//
// The GPU image holds bits 0-4 in its first channel and bits 10-14 in its third (the shaders
// swap them back); HD images are stored the same way.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class KRFurMaterial;
class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;
enum class KRRhiFormat : std::int32_t;

class KRTexture {
public:
    // Companion files and switches of a texture (empty path = none).
    struct SidecarPaths {
        std::string hd, normal, material, height, response;
        bool trustHdAlpha = false;     // the HD image's alpha is used as it is
        bool detectHdAlpha = false;    // an HD image with alpha below 128 turns cut-out on
        bool surfaceArray = false;     // combine normal and material into one array
    };

    // Surface response, in this order: transmission tint r, g, b, transmission gain,
    // distortion, power, retro-reflection gain, retro-reflection sharpness, emissive gain.
    using ResponseParams = std::array<float, 9>;
    static constexpr ResponseParams kDefaultResponse{0.85f, 0.34f, 0.22f, 1.0f, 0.22f, 4.0f, 0.0f, 24.0f, 0.0f};

    // Process-wide switches, set before textures are made: HD surface materials (change it
    // through setHDSurfaceMaterialsEnabled), nearest filtering for every texture, and whether a
    // new texture prepares its GPU image (off: it keeps the legacy pixels with their opaque bits
    // for CPU queries and pads no edges, copies and uploads nothing until ensureLoadedToGPU; for
    // programs that read legacy files without drawing them).
    static bool s_hdSurfaceMaterials;
    static bool s_forceNearestFiltering;
    static bool s_prepareImages;

    // The render device every texture uploads to; null releases the shared neutral array.
    static void setDevice(KRRhiDevice* device);
    static KRRhiDevice* device();
    // Applies (on) or releases (off) the sidecars of every live texture.
    static void setHDSurfaceMaterialsEnabled(bool on);
    // A 1 x 1 two-layer array (flat normal, neutral material) shared by textures without maps.
    static KRRhiTexture& neutralSurfaceArray();
    // The path ends in ".dds" or ".DDS" after at least one other character.
    static bool isDDS(const std::string& path);
    // A GPU texture of a DDS file's complete levels; null (with a log line) when the file is
    // unusable. format receives the block format.
    static std::unique_ptr<KRRhiTexture> loadCompressedDDSTexture(const std::string& path, const std::string& label,
                                                                  KRRhiFormat* format);

    // pixels: row-major, top row first; pixelCount is not read. Short data is padded with zero
    // pixels (with a warning), long data cut. alphaFlags: transparency from the pixels is used.
    // upscaleFactor 2 or more uploads a smoothly enlarged image.
    KRTexture(const std::vector<std::uint16_t>& pixels, std::size_t pixelCount, int height, int width, bool nearest,
              bool alphaFlags, int upscaleFactor);
    ~KRTexture();
    KRTexture(const KRTexture&) = delete;
    KRTexture& operator=(const KRTexture&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isNearest() const { return m_nearest; }
    bool hasAlphaFlags() const { return m_alphaFlags; }
    int getUpscaleFactor() const { return m_upscale; }
    const std::vector<std::uint16_t>& pixels() const { return m_pixels; }
    const KRTexture& getRawData() const { return *this; }
    float opaqueShare() const { return m_opaqueShare; }   // −1 when not measured

    // The texel under uv (wrapped into [0, 1)) has no opaque bit.
    bool isPixelTransparent(const glm::vec2& uv) const;
    // Share of transparent texels among 66 samples spread over the triangle (0 when empty).
    float computeTransparencyInUVTriangle(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) const;
    // Highest mip level worth sampling for a cut-out image of this width (12 without cut-out).
    int alphaMaxMip(int width) const;

    // Uploads the legacy image (and applies waiting companion maps) unless already uploaded.
    void ensureLoadedToGPU();
    // Sets the sampler to the unit and binds the albedo when there is one.
    void bind(ShaderProgram& program, const std::string& sampler, int unit);
    // Replaces the albedo with an RGBA8 image and a full generated mip chain.
    void uploadAlbedoRGBA8(const std::vector<std::uint8_t>& rgba, int width, int height, bool clamp);

    // Replaces the albedo by an image file or compressed DDS; false (with a log line) when it cannot.
    bool applyHDOverride(const std::string& path);
    // Replaces the albedo by an RGBA8 image; trustAlpha keeps its alpha, otherwise a cut-out
    // texture's legacy mask is laid over it.
    bool applyHDOverridePixels(const std::vector<std::uint8_t>& rgba, int width, int height, bool trustAlpha,
                               const std::string& path);
    // A copy of this texture with another image: a .car model's texture or an image file; null when it has none.
    std::shared_ptr<KRTexture> makeSkin(const std::string& path) const;
    // Companion maps from a DDS or image file; each tells whether that map is now present.
    bool applyNormalMap(const std::string& path);
    bool applyMaterialMap(const std::string& path);
    bool applyHeightMap(const std::string& path);
    bool applyResponseMap(const std::string& path);
    // Normal and material maps as the two layers of one array.
    bool applySurfaceArray(const std::string& normalPath, const std::string& materialPath);
    // Applies every companion named in sidecarPaths (nothing when all five are empty).
    void applySidecars();
    // Drops every companion map and goes back to the legacy image (skins keep theirs).
    void releaseSidecars();
    // Saves the legacy pixels as a 16-bit BMP.
    void saveToBMPFile(const std::string& path) const;

    // Companion map files asked for and not yet on a device, in the order asked.
    std::vector<std::string> pendingMaps() const;

    KRRhiTexture* albedo() const { return m_albedo.get(); }
    KRRhiTexture* surfaceArray() const { return m_surfaceArray.get(); }
    KRRhiTexture* normalMap() const { return m_normalMap.get(); }
    KRRhiTexture* materialMap() const { return m_materialMap.get(); }
    KRRhiTexture* heightMap() const { return m_heightMap.get(); }
    KRRhiTexture* responseMap() const { return m_responseMap.get(); }
    bool normalIsBC5() const { return m_normalIsBC5; }
    bool isUploaded() const { return m_uploaded; }
    bool isHDApplied() const { return m_hdApplied; }
    bool isHDFromDDS() const { return m_hdFromDDS; }
    bool isSkin() const { return m_skin; }
    float colourRange() const { return m_colourRange; }   // 31 for legacy pixels, 255 for HD images
    int uploadWidth() const { return m_uploadWidth; }
    int uploadHeight() const { return m_uploadHeight; }

    SidecarPaths sidecarPaths;
    ResponseParams responseParams = kDefaultResponse;
    std::shared_ptr<const KRFurMaterial> furMaterial;
    std::shared_ptr<void> sharedData;   // kept for the model renderers

private:
    enum class MapKind { HD, Normal, Material, Height, Response, SurfaceArray };
    struct PendingMap {
        MapKind kind;
        std::string path, secondPath;
    };

    void processAlpha();
    void padTransparentTexels();
    std::vector<std::uint8_t> stagingImage() const;
    std::vector<std::uint8_t> upscaledImage() const;
    void uploadLegacyImage();
    int maxMipLevel(int uploadWidth) const;
    bool waitForDevice(MapKind kind, const std::string& path, const std::string& secondPath = {});
    bool applyMap(MapKind kind, const std::string& path);
    std::unique_ptr<KRRhiTexture>& mapSlot(MapKind kind);
    bool applyDDSOverride(const std::string& path);
    bool applyCarSkin(const std::string& path);
    bool applyCompressedSurfaceArray(const std::string& normalPath, const std::string& materialPath);
    static std::unique_ptr<KRRhiTexture> uploadMapRGBA8(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                        const char* label, int layers);
    static KRRhiDevice& requireDevice();
    static void logCompressedFormatSupport();

    std::vector<std::uint16_t> m_pixels;
    std::vector<std::uint8_t> m_staging;   // RGBA8 waiting for upload; freed after upload
    int m_width;
    int m_height;
    bool m_nearest;
    bool m_alphaFlags;
    int m_upscale;
    float m_opaqueShare = -1.0f;
    std::unique_ptr<KRRhiTexture> m_albedo;
    std::unique_ptr<KRRhiTexture> m_surfaceArray;
    std::unique_ptr<KRRhiTexture> m_normalMap;
    std::unique_ptr<KRRhiTexture> m_materialMap;
    std::unique_ptr<KRRhiTexture> m_heightMap;
    std::unique_ptr<KRRhiTexture> m_responseMap;
    bool m_normalIsBC5 = false;
    bool m_uploaded = false;
    bool m_hdApplied = false;
    bool m_hdFromDDS = false;
    bool m_skin = false;
    float m_colourRange = 31.0f;
    int m_uploadWidth = 0;
    int m_uploadHeight = 0;
    std::vector<PendingMap> m_pending;
};
