// KRTexture's HD overrides, skins and companion maps (normal, material, height, response and
// the combined surface array), and the process-wide switch that applies or releases them.
#include "legacy/KRTexture.h"

#include "legacy/KRBCDecode.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRDDSFile.h"
#include "legacy/KRFileBytes.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <stb_image.h>

namespace {

struct DecodedImage {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    bool alphaPixels = false;   // a DXT5 file flagged as holding alpha
};

void log(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// An image file as RGBA8 through stb_image; false with the reason.
bool decodeImageFile(const std::string& path, DecodedImage& image, std::string& reason)
{
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "unknown error";
        return false;
    }
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    stbi_image_free(pixels);
    return true;
}

// A DDS file's first level or an image file as RGBA8; failures are logged.
bool loadRGBA8(const std::string& path, DecodedImage& image)
{
    std::string error;
    if (KRTexture::isDDS(path)) {
        KRDDSFile file;
        if (file.read(path, &error)) {
            const auto level = file.levelData(0);
            image.width = file.levelWidth(0);
            image.height = file.levelHeight(0);
            image.rgba = KRBCDecode::decodeLevel(file.fourCC, level.data(), level.size(), image.width, image.height);
            image.alphaPixels = file.fourCC == "DXT5" && (file.pixelFormatFlags & 0x80000000u) != 0;
            if (!image.rgba.empty()) {
                return true;
            }
            error = "level 0 could not be decoded";
        }
    } else if (decodeImageFile(path, image, error)) {
        return true;
    }
    log("[KRTexture] " + path + ": " + error);
    return false;
}

bool endsWithCar(const std::string& path)
{
    if (path.size() < 4) {
        return false;
    }
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".car";
}

// The texture of a legacy .car model as 256-texel rows of RGBA8 (red from bits 10-14); empty
// when the file holds none.
DecodedImage readCarTexture(const std::string& path)
{
    DecodedImage image;
    const KRFileBytes file(path);
    if (!file.isOpen()) {
        return image;
    }
    KRByteCursor in(file.bytes(), path);
    in.skip(32, "model name");
    in.skip(8, "header fields");
    const std::int32_t vertices = in.getInt32("vertex count");
    const std::int32_t faces = in.getInt32("face count");
    const std::int32_t textureBytes = in.getInt32("texture size");
    if (!in.ok() || vertices <= 0 || faces <= 0 || textureBytes < 512 || textureBytes > 524288) {
        return image;
    }
    in.checkCount(faces, 64, "faces") && in.skip(static_cast<std::size_t>(faces) * 64, "faces");
    in.checkCount(vertices, 16, "vertices") && in.skip(static_cast<std::size_t>(vertices) * 16, "vertices");
    const std::size_t rows = static_cast<std::size_t>(textureBytes) / 512;
    const auto texels = in.getBytes(rows * 512, "texture");
    if (!in.ok()) {
        return image;
    }
    image.width = 256;
    image.height = static_cast<int>(rows);
    image.rgba.reserve(rows * 256 * 4);
    for (std::size_t i = 0; i + 1 < texels.size(); i += 2) {
        const unsigned pixel = texels[i] | (texels[i + 1] << 8);
        for (const unsigned shift : {10u, 5u, 0u}) {
            const unsigned v = (pixel >> shift) & 31;
            image.rgba.push_back(static_cast<std::uint8_t>((v << 3) | (v >> 2)));
        }
        image.rgba.push_back(255);
    }
    return image;
}

// The legacy opaque mask (1 where bit 15 is set) sampled bilinearly at u, v in [0, 1].
float opaqueMaskAt(const std::vector<std::uint16_t>& pixels, int width, int height, float u, float v)
{
    const float x = std::clamp(u * width - 0.5f, 0.0f, static_cast<float>(width - 1));
    const float y = std::clamp(v * height - 0.5f, 0.0f, static_cast<float>(height - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    auto mask = [&](int px, int py) { return (pixels[static_cast<std::size_t>(py) * width + px] & 0x8000) ? 1.0f : 0.0f; };
    const float fx = x - x0, fy = y - y0;
    const float top = mask(x0, y0) * (1 - fx) + mask(x1, y0) * fx;
    const float bottom = mask(x0, y1) * (1 - fx) + mask(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

} // namespace

bool KRTexture::waitForDevice(MapKind kind, const std::string& path, const std::string& secondPath)
{
    if (device()) {
        return false;
    }
    m_pending.push_back({kind, path, secondPath});
    return true;
}

bool KRTexture::applyHDOverride(const std::string& path)
{
    logCompressedFormatSupport();
    if (isDDS(path)) {
        return applyDDSOverride(path);
    }
    DecodedImage image;
    std::string reason;
    if (!decodeImageFile(path, image, reason)) {
        log("[KRTexture] HD override '" + path + "' failed to decode: " + reason);
        return false;
    }
    return applyHDOverridePixels(image.rgba, image.width, image.height, sidecarPaths.trustHdAlpha, path);
}

bool KRTexture::applyDDSOverride(const std::string& path)
{
    KRRhiFormat format = KRRhiFormat::None;
    std::unique_ptr<KRRhiTexture> texture = loadCompressedDDSTexture(path, "Albedo", &format);
    if (!texture) {
        return false;
    }
    const KRRhiTextureDesc& desc = texture->desc();
    if (format == KRRhiFormat::BC3 && m_alphaFlags) {
        const int lastLevel = desc.mipLevels - 1;
        const int cutOutLevel = alphaMaxMip(desc.width);
        if (cutOutLevel < lastLevel) {
            KRRhiSamplerDesc sampler = desc.sampler;
            sampler.maxLevel = cutOutLevel;
            texture->setSampler(sampler);
        }
    }
    m_uploadWidth = desc.width;
    m_uploadHeight = desc.height;
    m_albedo = std::move(texture);
    m_staging.clear();
    m_hdApplied = m_hdFromDDS = m_uploaded = true;
    m_colourRange = 255.0f;
    return true;
}

bool KRTexture::applyHDOverridePixels(const std::vector<std::uint8_t>& rgba, int width, int height, bool trustAlpha,
                                      const std::string& path)
{
    if (width < 1 || height < 1 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        log("[KRTexture] HD override '" + path + "' has no pixels");
        return false;
    }
    std::vector<std::uint8_t> image(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(width) * height * 4);
    for (std::size_t i = 0; i < image.size(); i += 4) {
        std::swap(image[i], image[i + 2]);
    }
    if (trustAlpha && sidecarPaths.detectHdAlpha && !m_alphaFlags) {
        for (std::size_t i = 3; i < image.size() && !m_alphaFlags; i += 4) {
            m_alphaFlags = image[i] < 128;
        }
    }
    if (m_alphaFlags && !m_pixels.empty() && !trustAlpha) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float mask = opaqueMaskAt(m_pixels, m_width, m_height, (x + 0.5f) / width, (y + 0.5f) / height);
                std::uint8_t& alpha = image[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
                alpha = static_cast<std::uint8_t>(std::lround(alpha * mask));
            }
        }
    }
    const int oldWidth = m_uploadWidth, oldHeight = m_uploadHeight;
    uploadAlbedoRGBA8(image, width, height, true);
    m_colourRange = 255.0f;
    m_hdApplied = true;
    m_hdFromDDS = false;
    if (KRLogger::instance().detail().assets) {
        log("[KRTexture] HD override applied: " + path + " (" + std::to_string(width) + "x" + std::to_string(height) +
            " replacing " + std::to_string(oldWidth) + "x" + std::to_string(oldHeight) + ")");
    }
    return true;
}

std::shared_ptr<KRTexture> KRTexture::makeSkin(const std::string& path) const
{
    requireDevice();
    auto skin = std::make_shared<KRTexture>(m_pixels, m_pixels.size(), m_height, m_width, m_nearest, false, 1);
    skin->m_alphaFlags = m_alphaFlags;
    skin->m_opaqueShare = m_opaqueShare;
    skin->m_skin = true;
    if (endsWithCar(path)) {
        const DecodedImage image = readCarTexture(path);
        if (image.rgba.empty() || !skin->applyHDOverridePixels(image.rgba, image.width, image.height, false, path)) {
            log("[KRTexture] Skin '" + path + "' has no texture to read");
            return nullptr;
        }
        return skin;
    }
    return skin->applyHDOverride(path) ? skin : nullptr;
}

std::unique_ptr<KRRhiTexture>& KRTexture::mapSlot(MapKind kind)
{
    switch (kind) {
    case MapKind::Normal: return m_normalMap;
    case MapKind::Material: return m_materialMap;
    case MapKind::Height: return m_heightMap;
    case MapKind::Response: return m_responseMap;
    default: return m_albedo;
    }
}

bool KRTexture::applyMap(MapKind kind, const std::string& path)
{
    if (waitForDevice(kind, path)) {
        return false;
    }
    static const char* const labels[] = {"Albedo", "Normal", "Material", "Height", "Response"};
    const std::string label = labels[static_cast<int>(kind)];
    logCompressedFormatSupport();
    std::unique_ptr<KRRhiTexture>& slot = mapSlot(kind);
    if (isDDS(path)) {
        KRRhiFormat format = KRRhiFormat::None;
        if (std::unique_ptr<KRRhiTexture> texture = loadCompressedDDSTexture(path, label, &format)) {
            slot = std::move(texture);
            if (kind == MapKind::Normal) {
                m_normalIsBC5 = format == KRRhiFormat::BC5;
            }
        }
        return slot != nullptr;
    }
    DecodedImage image;
    std::string reason;
    if (!decodeImageFile(path, image, reason)) {
        log("[KRTexture] " + label + " map '" + path + "' failed to decode: " + reason);
        return slot != nullptr;
    }
    slot = uploadMapRGBA8(image.rgba, image.width, image.height, label.c_str(), 1);
    if (kind == MapKind::Normal) {
        m_normalIsBC5 = false;
    }
    log("[KRTexture] " + label + " map applied: " + path + " (" + std::to_string(image.width) + "x" +
        std::to_string(image.height) + ")");
    return true;
}

bool KRTexture::applyNormalMap(const std::string& path)
{
    return applyMap(MapKind::Normal, path);
}

bool KRTexture::applyMaterialMap(const std::string& path)
{
    return applyMap(MapKind::Material, path);
}

bool KRTexture::applyHeightMap(const std::string& path)
{
    return applyMap(MapKind::Height, path);
}

bool KRTexture::applyResponseMap(const std::string& path)
{
    return applyMap(MapKind::Response, path);
}

bool KRTexture::applySurfaceArray(const std::string& normalPath, const std::string& materialPath)
{
    if (waitForDevice(MapKind::SurfaceArray, normalPath, materialPath)) {
        return false;
    }
    m_surfaceArray.reset();
    if (applyCompressedSurfaceArray(normalPath, materialPath)) {
        return true;
    }
    DecodedImage normal, material;
    if (!loadRGBA8(normalPath, normal) || !loadRGBA8(materialPath, material)) {
        return false;
    }
    const std::string size = std::to_string(normal.width) + "x" + std::to_string(normal.height);
    if (normal.width != material.width || normal.height != material.height) {
        log("[KRTexture] Surface maps differ in size (" + size + " vs " + std::to_string(material.width) + "x" +
            std::to_string(material.height) + "): " + normalPath);
        return false;
    }
    if (!normal.alphaPixels) {
        for (std::size_t i = 0; i < normal.rgba.size(); i += 4) {
            normal.rgba[i + 3] = normal.rgba[i];
        }
    }
    normal.rgba.insert(normal.rgba.end(), material.rgba.begin(), material.rgba.end());
    m_surfaceArray = uploadMapRGBA8(normal.rgba, normal.width, normal.height, "SurfaceArray", 2);
    log("[KRTexture] Surface maps applied: " + normalPath + " + material (" + size + ", RGBA8 x2, decoded)");
    return true;
}

// Both maps as DXT5 files of one size go to the GPU as they are.
bool KRTexture::applyCompressedSurfaceArray(const std::string& normalPath, const std::string& materialPath)
{
    KRDDSFile normal, material;
    if (!isDDS(normalPath) || !isDDS(materialPath) || !normal.read(normalPath, nullptr) ||
        !material.read(materialPath, nullptr) || normal.fourCC != "DXT5" || material.fourCC != "DXT5" ||
        normal.width != material.width || normal.height != material.height) {
        return false;
    }
    const int levels = std::min(normal.levels(), material.levels());
    if (levels < 1) {
        return false;
    }
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2DArray;
    desc.format = KRRhiFormat::BC3;
    desc.width = normal.levelWidth(0);
    desc.height = normal.levelHeight(0);
    desc.depth = 2;
    desc.mipLevels = levels;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = levels > 1 ? 2 : 0;
    desc.sampler.wrapS = desc.sampler.wrapT = desc.sampler.wrapR = 1;
    desc.sampler.maxAnisotropy = 16.0f;
    m_surfaceArray = requireDevice().createTexture(desc, "SurfaceArray");
    for (int level = 0; level < levels; ++level) {
        const auto normalLevel = normal.levelData(level), materialLevel = material.levelData(level);
        m_surfaceArray->upload(level, 0, normalLevel.data(), normalLevel.size());
        m_surfaceArray->upload(level, 1, materialLevel.data(), materialLevel.size());
    }
    log("[KRTexture] Surface maps applied: " + normalPath + " + material (" + std::to_string(normal.width) + "x" +
        std::to_string(normal.height) + ", BC3 x2, " + std::to_string(levels) + " mips)");
    return true;
}

void KRTexture::applySidecars()
{
    const SidecarPaths& s = sidecarPaths;
    if (s.hd.empty() && s.normal.empty() && s.material.empty() && s.height.empty() && s.response.empty()) {
        return;
    }
    const bool hdWaiting = std::any_of(m_pending.begin(), m_pending.end(), [](const PendingMap& m) { return m.kind == MapKind::HD; });
    if (!s.hd.empty() && !m_hdApplied && !hdWaiting && !waitForDevice(MapKind::HD, s.hd)) {
        applyHDOverride(s.hd);
    }
    if (s.surfaceArray) {
        if (!s.normal.empty() && !s.material.empty()) {
            applySurfaceArray(s.normal, s.material);
        }
    } else {
        if (!s.normal.empty()) {
            applyNormalMap(s.normal);
        }
        if (!s.material.empty()) {
            applyMaterialMap(s.material);
        }
    }
    if (!s.height.empty()) {
        applyHeightMap(s.height);
    }
    if (!s.response.empty()) {
        applyResponseMap(s.response);
    }
}

void KRTexture::releaseSidecars()
{
    m_pending.clear();
    m_surfaceArray.reset();
    m_normalMap.reset();
    m_materialMap.reset();
    m_heightMap.reset();
    m_responseMap.reset();
    m_normalIsBC5 = false;
    if (!m_hdApplied || m_skin) {
        return;
    }
    m_albedo.reset();
    m_hdApplied = m_hdFromDDS = m_uploaded = false;
    m_colourRange = 31.0f;
    m_uploadWidth = m_uploadHeight = 0;
    if (device()) {
        uploadLegacyImage();
    }
}
