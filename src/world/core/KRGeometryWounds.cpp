// Wounds on models: a world-space hit becomes one of 32 impact slots (texture position, face,
// footprint, rotation, atlas cell, rest-pose gate, blood run), nearby burns merge, the slots reach
// the shader as uniform arrays, and the two shared wound atlases (with the optional dart row) load
// from image files.
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"

#include "combat/core/KRWoundBleed.h"
#include "combat/core/KRWoundRing.h"
#include "legacy/KRTexture.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <stb_image.h>

std::string KRGeometry::s_wound_collar_base_path;
std::string KRGeometry::s_wound_blood_base_path;
std::string KRGeometry::s_dart_albedo_base_path;
std::string KRGeometry::s_dart_normal_base_path;
std::unique_ptr<KRRhiTexture> KRGeometry::s_wound_collar_texture;
std::unique_ptr<KRRhiTexture> KRGeometry::s_wound_blood_texture;
bool KRGeometry::s_wound_atlases_loaded = false;
bool KRGeometry::s_dart_cells_loaded = false;
float KRGeometry::s_wound_atlas_cell_v = 0.25f;
KRGeometry::RandomSource KRGeometry::s_random = &std::rand;

namespace {

constexpr float kWoundGateSlack = 2.0f;
constexpr float kWoundWorldRadius = 0.3f;
constexpr float kDefaultFootprint = 0.026f;
constexpr float kDartShare = 0.33333334f;
constexpr float kTwoPi = 6.2831853f;

float triangleArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    return glm::length(glm::cross(b - a, c - a)) / 2.0f;
}

float uvArea(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    const glm::vec2 e1 = b - a, e2 = c - a;
    return std::abs(e1.x * e2.y - e1.y * e2.x) / 2.0f;
}

// The texture position, face, blood run, footprint and gate of a hit on one triangle.
struct FaceHit {
    glm::vec2 uv{-1.0f, -1.0f};
    glm::uvec3 faceVerts{0xFFFFFFFFu};
    glm::vec4 bleed{0.0f};
    glm::vec3 restPosition{0.0f};
    float gateRadius = 0.0f;
    float footprint = kDefaultFootprint;
};

// An 8-bit RGBA image decoded by stb_image.
struct DecodedImage {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    std::string failure;

    static DecodedImage load(const std::string& path)
    {
        DecodedImage image;
        int channels = 0;
        stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
        if (data == nullptr) {
            const char* reason = stbi_failure_reason();
            image.failure = reason != nullptr ? reason : "unknown error";
            image.width = image.height = 0;
            return image;
        }
        image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
        stbi_image_free(data);
        return image;
    }
};

// Copies a cell x cell quadrant of the dart image into the new bottom row of the atlas.
void copyQuadrant(const DecodedImage& dart, int quadrant, std::vector<std::uint8_t>& atlas, int atlasWidth, int rowStart,
                  int cell)
{
    const int sourceX = (quadrant % 2) * cell, sourceY = (quadrant / 2) * cell;
    for (int y = 0; y < cell; ++y) {
        const std::uint8_t* from = &dart.pixels[(static_cast<std::size_t>(sourceY + y) * dart.width + sourceX) * 4];
        std::uint8_t* to = &atlas[(static_cast<std::size_t>(rowStart + y) * atlasWidth + quadrant * cell) * 4];
        std::copy(from, from + static_cast<std::size_t>(cell) * 4, to);
    }
}

// Appends the dart row when the dart image is exactly 2 x 2 cells; false (with its message) otherwise.
bool appendDartRow(DecodedImage& atlas, const std::string& label, const std::string& dartPath)
{
    const int cell = atlas.width / 4;
    DecodedImage dart = DecodedImage::load(dartPath);
    if (dart.width != 2 * cell || dart.height != 2 * cell) {
        const std::string reason = dart.width > 0 ? "cell size does not match the wound atlas" : dart.failure;
        krConsoleLine() << "[WoundDecals] Dart atlas '" << dartPath << "' " << reason << "; dart draws procedurally" << '\n';
        return false;
    }
    try {
        atlas.pixels.resize(static_cast<std::size_t>(atlas.width) * (atlas.height + cell) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        copyQuadrant(dart, quadrant, atlas.pixels, atlas.width, atlas.height, cell);
    }
    atlas.height += cell;
    krConsoleLine() << "[WoundDecals] Appended dart cells to the " << label << " atlas: " << dartPath << '\n';
    return true;
}

// The "_hd.dds" or ".dds" file beside an atlas image when HD surface materials are on.
std::string resolveWoundAtlasPath(const std::string& path)
{
    if (!KRTexture::s_hdSurfaceMaterials) {
        return path;
    }
    const std::filesystem::path original(path);
    for (const char* suffix : {"_hd.dds", ".dds"}) {
        const std::filesystem::path candidate = original.parent_path() / (original.stem().string() + suffix);
        if (std::filesystem::exists(candidate)) {
            return candidate.string();
        }
    }
    return path;
}

struct AtlasLoad {
    std::unique_ptr<KRRhiTexture> texture;
    bool dartRow = false;
};

std::optional<AtlasLoad> loadDDSAtlas(const std::string& path, const std::string& label)
{
    std::unique_ptr<KRRhiTexture> texture = KRTexture::loadCompressedDDSTexture(path, label, nullptr);
    if (!texture) {
        krConsoleLine() << "[WoundDecals] " << label << " DDS failed; no atlas loaded" << '\n';
        return std::nullopt;
    }
    KRRhiSamplerDesc sampler = texture->desc().sampler;
    sampler.minFilter = 1;
    sampler.mipFilter = 0;
    texture->setSampler(sampler);
    krConsoleLine() << "[WoundDecals] Loaded " << label << " atlas (HD): " << path << '\n';
    return AtlasLoad{std::move(texture), false};
}

std::optional<AtlasLoad> loadImageAtlas(KRRhiDevice& device, const std::string& path, const std::string& label,
                                        const std::string& dartPath)
{
    DecodedImage image = DecodedImage::load(path);
    if (image.pixels.empty()) {
        krConsoleLine() << "[WoundDecals] Failed to load " << label << " atlas '" << path << "': " << image.failure << '\n';
        return std::nullopt;
    }
    const bool dartRow = image.width % 4 == 0 && !dartPath.empty() && appendDartRow(image, label, dartPath);
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA8;
    desc.width = image.width;
    desc.height = image.height;
    desc.mipLevels = 1;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = desc.sampler.wrapT = 1;
    AtlasLoad load{device.createTexture(desc, label.c_str()), dartRow};
    load.texture->upload(0, 0, image.pixels.data(), image.pixels.size());
    krConsoleLine() << "[WoundDecals] Loaded " << label << " atlas: " << path << " (" << image.width << "x" << image.height
                    << ")" << '\n';
    return load;
}

} // namespace

void KRGeometry::setRandomSource(RandomSource source) { s_random = source != nullptr ? source : &std::rand; }

void KRGeometry::recordBulletImpact(const glm::vec3& worldPosition, const glm::vec3& worldDirection, float time, int triangle,
                                    float u, float v, const glm::vec3& bloodColor, unsigned long instance, WoundKind kind,
                                    float burnRadius, int burnCell)
{
    const glm::mat4 M = instance < instanceMatrices.size() ? GetWorldTransform(instance) : glm::mat4(1.0f);
    const float s = glm::length(glm::vec3(M[0]));
    if (s < 1e-9f) {
        return;
    }
    const glm::mat4 inv = glm::inverse(M);
    const glm::vec3 localPosition = glm::vec3(inv * glm::vec4(worldPosition, 1.0f));
    const glm::vec3 localDirection = glm::normalize(glm::mat3(inv) * worldDirection);
    FaceHit hit;
    if (triangle >= 0 && 3 * static_cast<std::size_t>(triangle) + 2 < indices.size()) {
        const std::uint32_t corner[3] = {indices[3 * triangle], indices[3 * triangle + 1], indices[3 * triangle + 2]};
        const float w[3] = {1.0f - u - v, u, v};
        glm::vec3 p[3];
        glm::vec2 t[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = vertices[corner[k]].position;
            t[k] = vertices[corner[k]].uv;
            hit.faceVerts[k] = vertices[corner[k]].owner;
        }
        hit.uv = w[0] * t[0] + w[1] * t[1] + w[2] * t[2];
        hit.bleed = KRWoundBleed::runFrame(p, t, glm::mat3(inv) * glm::vec3(0.0f, -1.0f, 0.0f));
        const float textureArea = uvArea(t[0], t[1], t[2]);
        const float faceArea = triangleArea(p[0], p[1], p[2]);
        if (faceArea > 1e-9f && textureArea > 1e-9f) {
            hit.footprint = std::clamp(kWoundWorldRadius / s / std::sqrt(faceArea / textureArea), 0.0035f, 0.12f);
        }
        if (corner[2] < restPositions.size()) {
            const glm::vec3 r[3] = {restPositions[corner[0]], restPositions[corner[1]], restPositions[corner[2]]};
            hit.restPosition = w[0] * r[0] + w[1] * r[1] + w[2] * r[2];
            const float restArea = triangleArea(r[0], r[1], r[2]);
            hit.gateRadius = restArea > 1e-9f && textureArea > 1e-9f
                                 ? kWoundGateSlack * hit.footprint * std::sqrt(restArea / textureArea)
                                 : 0.0f;
        }
    }
    const float rotation = static_cast<float>(s_random()) / 2147483648.0f * kTwoPi;
    int cell = -1;
    if (kind == WoundKind::Burn) {
        if (burnRadius <= 0.0f || hit.gateRadius <= 0.0f) {
            return;
        }
        cell = std::max(burnCell, 0);
        hit.gateRadius = burnRadius / s;
    } else if (kind == WoundKind::Dart) {
        cell = 16 + s_random() % 2;
        hit.footprint *= kDartShare;
        hit.gateRadius *= kDartShare;
    }
    addBulletImpact(localPosition, localDirection, time, hit.uv, hit.faceVerts, bloodColor, hit.footprint, rotation, cell,
                    hit.restPosition, hit.gateRadius, kind, hit.bleed);
}

KRGeometry::ImpactPlacement KRGeometry::addBulletImpact(const glm::vec3& position, const glm::vec3& direction, float time,
                                                        const glm::vec2& uv, const glm::uvec3& faceVerts,
                                                        const glm::vec3& bloodColor, float footprint, float rotation,
                                                        int cell, const glm::vec3& restPosition, float gateRadius,
                                                        WoundKind kind, const glm::vec4& bleed)
{
    std::array<KRWoundSlot, kImpactSlots> ring;
    for (int i = 0; i < kImpactSlots; ++i) {
        ring[i] = {impacts[i].kind, impacts[i].time, impacts[i].restPosition, impacts[i].gateRadius};
    }
    const auto placement = KRWoundRing::place(ring.data(), kImpactSlots, nextImpactSlot, static_cast<std::int32_t>(kind),
                                              restPosition, gateRadius);
    BulletImpactSlot& slot = impacts[placement.slot];
    if (placement.merge) {
        slot.time = time;
        slot.gateRadius = KRWoundRing::mergedGate(slot.gateRadius, gateRadius);
        slot.cell = std::max(slot.cell, cell);
        return {placement.slot, true};
    }
    slot.position = position;
    slot.direction = glm::normalize(direction);
    slot.time = time;
    slot.uv = uv;
    slot.faceVerts = faceVerts;
    slot.bloodColor = bloodColor;
    slot.footprint = footprint;
    slot.rotation = rotation;
    slot.cell = cell < 0 ? placement.slot % 3 : cell;
    slot.kind = static_cast<std::int32_t>(kind);
    slot.restPosition = restPosition;
    slot.gateRadius = gateRadius;
    slot.bleed = bleed;
    nextImpactSlot = (placement.slot + 1) % kImpactSlots;
    return {placement.slot, false};
}

void KRGeometry::clearImpacts()
{
    impacts.fill(BulletImpactSlot{});
    nextImpactSlot = 0;
}

void KRGeometry::uploadBulletImpacts(ShaderProgram* program) const
{
    if (program == nullptr) {
        return;
    }
    const bool allEmpty = std::none_of(impacts.begin(), impacts.end(), [](const BulletImpactSlot& slot) { return slot.live(); });
    if (allEmpty && program->impactsCleared) {
        return;
    }
    std::array<glm::vec3, kImpactSlots> positions, directions, bloodColors;
    std::array<float, kImpactSlots> times;
    std::array<glm::vec2, kImpactSlots> uvs;
    std::array<glm::uvec3, kImpactSlots> faceVerts;
    std::array<glm::vec4, kImpactSlots> woundParams, restGates, bleeds;
    for (int i = 0; i < kImpactSlots; ++i) {
        const BulletImpactSlot& slot = impacts[i];
        positions[i] = slot.position;
        directions[i] = slot.direction;
        times[i] = slot.time;
        uvs[i] = slot.uv;
        faceVerts[i] = slot.faceVerts;
        bloodColors[i] = slot.bloodColor;
        woundParams[i] = {slot.footprint, slot.rotation, static_cast<float>(slot.cell), static_cast<float>(slot.kind)};
        restGates[i] = glm::vec4(slot.restPosition, slot.gateRadius);
        bleeds[i] = slot.bleed;
    }
    KRRhiShaderProgram& native = *program->program;
    native.setVec3Array("impactPositions", positions.data(), kImpactSlots);
    native.setVec3Array("impactDirections", directions.data(), kImpactSlots);
    native.setFloatArray("impactTimes", times.data(), kImpactSlots);
    native.setVec2Array("impactUVs", uvs.data(), kImpactSlots);
    native.setUVec3Array("impactFaceVerts", faceVerts.data(), kImpactSlots);
    native.setVec3Array("impactBloodColors", bloodColors.data(), kImpactSlots);
    native.setVec4Array("impactWoundParams", woundParams.data(), kImpactSlots);
    native.setVec4Array("impactRestGate", restGates.data(), kImpactSlots);
    native.setVec4Array("impactBleed", bleeds.data(), kImpactSlots);
    program->impactsCleared = allEmpty;
}

bool KRGeometry::LoadWoundAtlases(const std::string& collarPath, const std::string& bloodPath,
                                  const std::string& dartColourPath, const std::string& dartNormalPath)
{
    s_wound_collar_base_path = collarPath;
    s_wound_blood_base_path = bloodPath;
    s_dart_albedo_base_path = dartColourPath;
    s_dart_normal_base_path = dartNormalPath;
    s_dart_cells_loaded = false;
    s_wound_atlas_cell_v = 0.25f;
    const struct {
        const char* label;
        const std::string& path;
        const std::string& dartPath;
        std::unique_ptr<KRRhiTexture>& target;
    } atlases[] = {{"collar", collarPath, dartColourPath, s_wound_collar_texture},
                   {"blood", bloodPath, dartNormalPath, s_wound_blood_texture}};
    bool dartRows = true;
    for (const auto& atlas : atlases) {
        const std::string path = resolveWoundAtlasPath(atlas.path);
        std::optional<AtlasLoad> load = KRTexture::isDDS(path) ? loadDDSAtlas(path, atlas.label)
                                                               : loadImageAtlas(requireDevice(), path, atlas.label, atlas.dartPath);
        if (!load) {
            s_wound_atlases_loaded = false;
            return false;
        }
        atlas.target = std::move(load->texture);
        dartRows = dartRows && load->dartRow;
    }
    s_dart_cells_loaded = dartRows;
    s_wound_atlas_cell_v = dartRows ? 0.2f : 0.25f;
    s_wound_atlases_loaded = true;
    return true;
}

bool KRGeometry::ReloadWoundAtlasesForQualityChange()
{
    if (s_wound_collar_base_path.empty() || s_wound_blood_base_path.empty()) {
        return false;
    }
    return LoadWoundAtlases(s_wound_collar_base_path, s_wound_blood_base_path, s_dart_albedo_base_path,
                            s_dart_normal_base_path);
}

void KRGeometry::releaseWoundAtlases()
{
    s_wound_collar_texture.reset();
    s_wound_blood_texture.reset();
    s_wound_atlases_loaded = false;
    s_dart_cells_loaded = false;
}

void KRGeometry::bindWoundAtlases(ShaderProgram& program)
{
    KRRhiShaderProgram& native = *program.program;
    const bool loaded = s_wound_atlases_loaded && s_wound_collar_texture && s_wound_blood_texture;
    if (loaded) {
        native.setInt("woundCollarAtlas", KRObjectProgramUnits::woundCollar);
        native.setInt("woundBloodAtlas", KRObjectProgramUnits::woundBlood);
        native.bindTexture("woundCollarAtlas", s_wound_collar_texture.get());
        native.bindTexture("woundBloodAtlas", s_wound_blood_texture.get());
        native.setFloat("woundAtlasCellV", s_wound_atlas_cell_v);
    }
    native.setBool("useWoundAtlas", loaded);
    native.setBool("useDartCells", loaded && s_dart_cells_loaded);
}
