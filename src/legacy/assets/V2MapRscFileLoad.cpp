// Loading a map's resource file: the blocks in file order, every count checked against its
// limit and against what the file still holds before anything is made for it.
#include "legacy/assets/V2MapRscFile.h"

#include "audio/core/KRAudioSource.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRFileBytes.h"
#include "legacy/KRLegacyFileLookup.h"
#include "legacy/KRLegacyLoadReport.h"
#include "legacy/KRLegacyTerrainAtlas.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTerrainHDChains.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2Sky.h"
#include "legacy/libZQ2Sound.h"
#include "platform/KRCrashReporter.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

constexpr std::size_t kTextureBytes = 128 * 128 * 2;
constexpr std::size_t kSkyBytes = 256 * 256 * 2;
constexpr std::size_t kReservedBytes = 16384;
constexpr std::size_t kFogZoneBytes = 20;
constexpr std::size_t kAreaTableBytes = 256;
constexpr std::size_t kWaterBytes = 16;
constexpr float kLowCoverageRenderTiles = 12.0f;

const char* mapTypeName(KRMapType type)
{
    switch (type) {
    case KRMapType::V1: return "V1";
    case KRMapType::Mega: return "Mega";
    case KRMapType::Mega2x: return "Mega2x";
    case KRMapType::Small: return "Small";
    case KRMapType::Medium: return "Medium";
    default: return "V2";
    }
}

// Reads a count and refuses the file when it is negative or above the limit.
std::int32_t readCount(KRByteCursor& cursor, std::int32_t limit, const char* what, const std::string& refusal)
{
    const std::int32_t count = cursor.getInt32(what);
    cursor.throwIfFailed();
    if (count < 0 || count > limit) {
        throw std::runtime_error(refusal + std::to_string(count));
    }
    return count;
}

std::vector<std::uint16_t> readTexels(KRByteCursor& cursor, std::size_t count, const char* what)
{
    std::vector<std::uint16_t> texels(count);
    cursor.getUint16Array(texels.data(), count, what);
    return texels;
}

} // namespace

V2MapRscFile::V2MapRscFile(KRRhiDevice& device, KRMapType mapType, const std::string& path,
                           const std::string& rootFolder, const std::string& hdFolder, float terrainRelief,
                           bool seamBorders)
    : V2MapRscFile(device, mapType, rootFolder, hdFolder, terrainRelief, seamBorders)
{
    const std::string found = KRLegacyLoadReport::findAndAnnounce(path);
    KRLegacyLoadReport::run([&] {
        KRFileBytes file(found);
        if (!file.isOpen()) {
            throw std::ios_base::failure("cannot open " + found + ": " + file.error());
        }
        read(file.bytes(), found);
    });
}

V2MapRscFile::V2MapRscFile(KRRhiDevice& device, KRMapType mapType, std::span<const std::uint8_t> bytes,
                           const std::string& name, const std::string& rootFolder, const std::string& hdFolder,
                           float terrainRelief, bool seamBorders)
    : V2MapRscFile(device, mapType, rootFolder, hdFolder, terrainRelief, seamBorders)
{
    KRLegacyLoadReport::run([&] { read(bytes, name); });
}

void V2MapRscFile::read(std::span<const std::uint8_t> bytes, const std::string& name)
{
    KRByteCursor cursor(bytes, name);
    readHeader(cursor);
    readTerrainTextures(cursor);
    readWorldModels(cursor);
    readSkies(cursor);
    if (s_buildImages) {
        loadStarfield();
    }
    const auto reserved = cursor.getBytes(kReservedBytes, "reserved block");
    m_reservedBlock.assign(reserved.begin(), reserved.end());
    cursor.throwIfFailed();
    KRCrashReporter::breadcrumb("RSC", "Loading fog/sound/water data");
    readFogZones(cursor);
    readRandomSounds(cursor);
    readAmbientAreas(cursor);
    readWaterBodies(cursor);
    KRCrashReporter::breadcrumb("RSC", firstGame() ? "Load complete (V1)" : "Load complete");
}

void V2MapRscFile::readHeader(KRByteCursor& cursor)
{
    const std::int32_t textures = cursor.getInt32("texture count");
    const std::int32_t models = cursor.getInt32("model count");
    cursor.throwIfFailed();
    std::cout << "[V2MapRscFile] texture_count=" << textures << ", model_count=" << models
              << ", type=" << mapTypeName(m_mapType) << std::endl;
    const std::string crumb = "header: tex=" + std::to_string(textures) + " mdl=" + std::to_string(models);
    KRCrashReporter::breadcrumb("RSC", crumb.c_str());
    if (textures < 0 || textures > kMaxTextures || models < 0 || models > kMaxModels) {
        throw std::runtime_error("RSC file has invalid header: texture_count=" + std::to_string(textures) +
                                 " model_count=" + std::to_string(models));
    }
    m_textureCount = textures;
    m_worldModels.resize(static_cast<std::size_t>(models));
    const std::size_t colourWords = firstGame() ? 3 : 9;
    for (std::size_t i = 0; i < colourWords; ++i) {
        m_skyColours[i] = cursor.getInt32("sky colours");
    }
    for (std::size_t i = 0; i < colourWords; ++i) {
        m_secondColours[i] = cursor.getInt32("second colours");
    }
    cursor.throwIfFailed();
}

void V2MapRscFile::readTerrainTextures(KRByteCursor& cursor)
{
    KRCrashReporter::breadcrumb("RSC", "Reading terrain textures");
    cursor.checkCount(m_textureCount, kTextureBytes, "terrain textures");
    cursor.throwIfFailed();
    m_terrainPixels.reserve(static_cast<std::size_t>(m_textureCount));
    for (std::int32_t i = 0; i < m_textureCount; ++i) {
        m_terrainPixels.push_back(readTexels(cursor, kTextureSide * kTextureSide, "terrain texture"));
    }
    cursor.throwIfFailed();
    if (!s_buildImages) {
        return;
    }
    convertTerrainTextures();
    // Element 0 is the atlas of all terrain textures; element i + 1 terrain texture i.
    const KRLegacyTerrainAtlas atlas(m_terrainPixels);
    m_atlasWidth = atlas.tilesPerRow();
    m_textures.push_back(atlas.makeTexture());
    for (const std::vector<std::uint16_t>& pixels : m_terrainPixels) {
        m_textures.push_back(
            std::make_unique<KRTexture>(pixels, pixels.size(), kTextureSide, kTextureSide, false, true, 1));
    }
}

void V2MapRscFile::convertTerrainTextures()
{
    std::vector<std::vector<std::uint8_t>> hdChains;
    std::vector<int> hdLevels;
    const int hdSize = KRTerrainHDChains::loadHDTerrainChains(m_hdFolder, m_textureCount, hdChains, hdLevels);
    m_terrain->surfaceMaterials().loadHDSurfaceMaterials(m_hdFolder, m_textureCount);
    m_terrain->beginConversion(hdSize, m_seamBorders);
    for (std::size_t i = 0; i < m_terrainPixels.size(); ++i) {
        if (i < hdChains.size() && !hdChains[i].empty()) {
            m_terrain->addTexture(m_terrainPixels[i], std::move(hdChains[i]), hdLevels[i]);
        } else {
            m_terrain->addTexture(m_terrainPixels[i]);
        }
    }
    m_terrain->surfaceMaterials().deriveTerrainRelief(m_terrain->rgbaCopies(), m_terrain->hdFlags(), m_terrainRelief);
    m_terrain->logConversionSummary();
}

void V2MapRscFile::readWorldModels(KRByteCursor& cursor)
{
    const std::string crumb = "Loading " + std::to_string(m_worldModels.size()) + " models";
    KRCrashReporter::breadcrumb("RSC", crumb.c_str());
    for (std::size_t index = 0; index < m_worldModels.size(); ++index) {
        try {
            m_worldModels[index] = std::make_unique<KRWorldModel>(m_mapType, cursor, s_buildImages);
        } catch (const std::runtime_error& refusal) {
            cursor.throwIfFailed();
            // The record was passed over whole: the map loads without this object.
            std::cout << "[RSC] Object index " << index << " skipped: " << refusal.what() << std::endl;
            continue;
        }
        KRWorldModel& model = *m_worldModels[index];
        if (model.skinOpaqueShare >= 0.0f && model.skinOpaqueShare < 0.3f && model.foliageShare > 0.5f) {
            model.maxRenderDistance = kLowCoverageRenderTiles;
            std::cout << "[RSC] Object index " << index << " has very low opaque coverage ("
                      << static_cast<int>(model.skinOpaqueShare * 100.0f) << "%) — auto-limiting render distance to "
                      << static_cast<int>(kLowCoverageRenderTiles) << " tiles\n";
        }
    }
    updateMaxFootprintReach();
    attachHDObjectTextures();
    attachFoliageWeights();
}

void V2MapRscFile::readSkies(KRByteCursor& cursor)
{
    KRCrashReporter::breadcrumb("RSC", "Loading sky textures");
    cursor.checkCount(firstGame() ? 1 : 3, kSkyBytes, "skies");
    cursor.throwIfFailed();
    if (!s_buildImages) {
        cursor.skip((firstGame() ? 1 : 3) * kSkyBytes, "skies");
        return;
    }
    if (firstGame()) {
        m_daySky = readSky(cursor, 0);
        return;
    }
    m_dawnSky = readSky(cursor, 0);
    m_daySky = readSky(cursor, 1);
    m_nightSky = readSky(cursor, 2);
}

std::unique_ptr<V2Sky> V2MapRscFile::readSky(KRByteCursor& cursor, int colourTriple)
{
    const std::vector<std::uint16_t> pixels = readTexels(cursor, kSkySide * kSkySide, "sky");
    cursor.throwIfFailed();
    auto image = std::make_shared<KRTexture>(pixels, pixels.size(), kSkySide, kSkySide, false, false, 1);
    auto sky = std::make_unique<V2Sky>(*m_device, std::move(image), m_shaderFolder);
    const auto* rgb = &m_skyColours[static_cast<std::size_t>(colourTriple) * 3];
    sky->setRGBA(rgb[0], rgb[1], rgb[2], 1.0f);
    return sky;
}

void V2MapRscFile::loadStarfield()
{
    const std::filesystem::path path =
        KRLegacyFileLookup::find(std::filesystem::path(m_rootFolder) / "game" / "images" / "sky" / "stars_milkyway.dds");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return;
    }
    KRRhiFormat format{};
    m_starfield = KRTexture::loadCompressedDDSTexture(path.string(), "Starfield", &format);
    if (!m_starfield) {
        return;
    }
    KRRhiSamplerDesc sampler = m_starfield->desc().sampler;
    sampler.wrapS = 0;   // repeat
    sampler.wrapT = 0;
    m_starfield->setSampler(sampler);
    for (V2Sky* sky : {m_dawnSky.get(), m_daySky.get(), m_nightSky.get()}) {
        if (sky) {
            sky->setStarfield(m_starfield.get());
        }
    }
}

void V2MapRscFile::readFogZones(KRByteCursor& cursor)
{
    const std::int32_t count = readCount(cursor, kMaxFogZones, "fog count", "RSC file has invalid fog_count: ");
    cursor.checkCount(count, kFogZoneBytes, "fog zones");
    cursor.throwIfFailed();
    m_fogZones.resize(static_cast<std::size_t>(count));
    for (RscFogZone& zone : m_fogZones) {
        zone.rgb = cursor.getInt32("fog zone");
        zone.altitude = cursor.getFloat("fog zone");
        zone.danger = cursor.getInt32("fog zone");
        zone.transparency = cursor.getFloat("fog zone");
        zone.hlimit = cursor.getFloat("fog zone");
    }
    cursor.throwIfFailed();
}

std::shared_ptr<libZQ2::Sound> V2MapRscFile::readSound(KRByteCursor& cursor, const char* name, const char* label,
                                                      int index)
{
    const std::int32_t length = cursor.getInt32("sound length");
    cursor.checkCount(length, 1, "sound data");
    cursor.throwIfFailed();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length) / 2);
    cursor.getInt16Array(samples.data(), samples.size(), "sound data");
    cursor.skip(static_cast<std::size_t>(length) % 2, "sound data");
    cursor.throwIfFailed();
    auto sound = std::make_shared<libZQ2::Sound>();
    sound->setName(name);
    bool playable = length != 0 && !samples.empty();
    if (playable) {
        try {
            sound->setWaveData(16, 1, static_cast<std::uint32_t>(length), kSoundRate, samples);
        } catch (const std::invalid_argument&) {
            playable = false;
        }
    }
    if (!playable) {
        std::cout << "[V2MapRscFile] " << label << " " << index << " carries " << length
                  << " bytes of sample data, which cannot play; a silent stub stands in\n";
        sound->setWaveData(16, 1, 2, kSoundRate, {0});
    }
    return sound;
}

void V2MapRscFile::readRandomSounds(KRByteCursor& cursor)
{
    const std::int32_t count =
        readCount(cursor, kMaxSounds, "random sound count", "RSC file has invalid random_sounds_count: ");
    cursor.checkCount(count, sizeof(std::int32_t), "random sounds");
    cursor.throwIfFailed();
    for (std::int32_t i = 0; i < count; ++i) {
        m_randomSounds.push_back(readSound(cursor, "RndAudio", "random sound", i));
    }
}

void V2MapRscFile::readAmbientAreas(KRByteCursor& cursor)
{
    const std::int32_t count =
        readCount(cursor, kMaxSounds, "ambient sound count", "RSC file has invalid ambient_sounds_count: ");
    cursor.checkCount(count, sizeof(std::int32_t) + kAreaTableBytes + 2 * sizeof(std::int32_t), "ambient areas");
    cursor.throwIfFailed();
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<libZQ2::Sound> sound = readSound(cursor, "AmbientAudio", "ambient sound", i);
        auto source = std::make_shared<KRAudioSource>(sound, KRAudioSource::Normal, false);
        source->setNoDistance(0.75f);
        source->setLooped(false);
        RscAmbientArea area;
        for (RscAmbientArea::Row& row : area.rows) {
            row.soundIndex = cursor.getInt32("ambient area");
            row.volume = cursor.getInt32("ambient area");
            row.frequency = cursor.getInt32("ambient area");
            row.environment = cursor.getUint16("ambient area");
            row.flags = cursor.getUint16("ambient area");
        }
        area.rsfxCount = cursor.getInt32("ambient area");
        area.ambientVolume = cursor.getInt32("ambient area");
        cursor.throwIfFailed();
        if (area.rsfxCount < 0 || area.rsfxCount > RscAmbientArea::kRows) {
            std::printf("[Audio] Ambient area %d has out-of-range RSFXCount=%d, clamping to [0,16]\n", i,
                        area.rsfxCount);
            area.rsfxCount = std::clamp(area.rsfxCount, 0, RscAmbientArea::kRows);
        }
        const std::int32_t frequency = area.randomFrequency() > 0 && area.rsfxCount != 0 ? area.randomFrequency() : 30;
        area.timerMs = drawTimerMs(frequency);
        logAreaAtLoad(i, area, frequency);
        m_ambientSounds.push_back(std::move(sound));
        m_ambientSources.push_back(std::move(source));
        m_areas.push_back(area);
    }
}

void V2MapRscFile::readWaterBodies(KRByteCursor& cursor)
{
    if (firstGame()) {
        m_waterBodies.assign(kFirstGameWaterSlots, KRWaterEntity{});
        m_registeredWater = 0;
        KRCrashReporter::breadcrumb("RSC", "Creating texture array (V1)");
        createTextureArray();
        return;
    }
    const std::int32_t count =
        readCount(cursor, kMaxWaterBodies, "water count", "RSC file has invalid water count: ");
    cursor.checkCount(count, kWaterBytes, "water bodies");
    cursor.throwIfFailed();
    m_waterBodies.resize(static_cast<std::size_t>(count));
    for (KRWaterEntity& water : m_waterBodies) {
        water.textureIndex = cursor.getInt32("water body");
        water.level = cursor.getInt32("water body");
        water.transparency = cursor.getFloat("water body");
        water.fogColor = cursor.getInt32("water body");
    }
    cursor.throwIfFailed();
    m_registeredWater = m_waterBodies.size();
    KRCrashReporter::breadcrumb("RSC", "Creating texture array");
    createTextureArray();
}

void V2MapRscFile::createTextureArray()
{
    if (s_buildImages) {
        m_terrain->createTextureArray(*m_device);
    }
}
