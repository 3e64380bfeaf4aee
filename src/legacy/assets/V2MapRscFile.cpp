#include "legacy/assets/V2MapRscFile.h"

#include "ai/core/KRObjectFootprint.h"
#include "legacy/assets/KRCloudModeSetup.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2Sky.h"
#include "legacy/libZQ2Sound.h"
#include "render/core/KRGeneratedClouds.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

template <typename Record>
const Record& clampedRecord(const std::vector<Record>& list, int index, const char* kind)
{
    static const Record empty{};
    if (list.empty()) {
        return empty;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        std::printf("ERROR! Attempted to access %s index %i (max %zu), clamping\n", kind, index, list.size());
        std::fflush(stdout);
        return index < 0 ? list.front() : list.back();
    }
    return list[static_cast<std::size_t>(index)];
}

// A seed for the sound placement generator: 1 … 2^31 - 2.
std::uint32_t systemSeed()
{
    std::uint32_t value = 0;
    std::ifstream source("/dev/urandom", std::ios::binary);
    source.read(reinterpret_cast<char*>(&value), sizeof value);
    value %= 2147483647u;
    return value < 2 ? 1 : value;
}

glm::vec4 colourTriple(const std::array<std::int32_t, 9>& colours, int triple)
{
    const auto* rgb = &colours[static_cast<std::size_t>(triple) * 3];
    return {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), 1.0f};
}

} // namespace

bool V2MapRscFile::s_buildImages = true;

V2MapRscFile::V2MapRscFile()
    : m_terrain(std::make_unique<KRTerrainTextureSet>()),
      m_random(std::random_device{}()),
      m_soundPlacementState(systemSeed())
{
}

V2MapRscFile::V2MapRscFile(KRRhiDevice& device, KRMapType mapType, const std::string& rootFolder,
                           const std::string& hdFolder, float terrainRelief, bool seamBorders)
    : m_device(&device),
      m_mapType(mapType),
      m_rootFolder(rootFolder),
      m_hdFolder(hdFolder),
      m_terrainRelief(terrainRelief),
      m_seamBorders(seamBorders),
      m_shaderFolder((std::filesystem::path(rootFolder) / "shaders").string()),
      m_terrain(std::make_unique<KRTerrainTextureSet>()),
      m_random(std::random_device{}()),
      m_soundPlacementState(systemSeed())
{
    if (KRTexture::device() != &device) {
        throw std::invalid_argument("V2MapRscFile: textures upload to another render device than the one given");
    }
}

V2MapRscFile::~V2MapRscFile()
{
    m_worldModels.clear();
}

void V2MapRscFile::setFogZones(std::vector<RscFogZone> zones) { m_fogZones = std::move(zones); }

void V2MapRscFile::setWaterBodies(std::vector<KRWaterEntity> bodies)
{
    m_waterBodies = std::move(bodies);
    m_registeredWater = m_waterBodies.size();
}

void V2MapRscFile::setWorldModels(std::vector<std::unique_ptr<KRWorldModel>> models)
{
    m_worldModels = std::move(models);
    updateMaxFootprintReach();
}

bool V2MapRscFile::firstGame() const
{
    return m_mapType == KRMapType::V1;
}

KRTexture* V2MapRscFile::getTexture(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_textures.size()) {
        return nullptr;
    }
    return m_textures[static_cast<std::size_t>(index)].get();
}

void V2MapRscFile::ensureTextureArrayOnMainThread(KRRhiDevice& device)
{
    m_terrain->ensureTextureArrayOnMainThread(device);
}

const std::vector<glm::vec3>& V2MapRscFile::getTextureAverageColors()
{
    return m_terrain->getTextureAverageColors();
}

int V2MapRscFile::getWorldModelCount() const
{
    return static_cast<int>(m_worldModels.size());
}

KRWorldModel* V2MapRscFile::getWorldModel(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_worldModels.size()) {
        return nullptr;
    }
    return m_worldModels[static_cast<std::size_t>(index)].get();
}

void V2MapRscFile::updateMaxFootprintReach()
{
    float reach = 0.0f;
    for (const auto& model : m_worldModels) {
        if (model && model->footprint()) {
            reach = std::max(reach, model->footprint()->reach);
        }
    }
    m_maxFootprintReach.store(reach, std::memory_order_relaxed);
}

V2Sky* V2MapRscFile::getSkyForTimeOfDay(int timeOfDay) const
{
    if (timeOfDay == 1 && m_dawnSky) {
        return m_dawnSky.get();
    }
    if (timeOfDay == 2 && m_nightSky) {
        return m_nightSky.get();
    }
    return m_daySky.get();
}

void V2MapRscFile::setCloudMode(int mode, const std::vector<std::string>& layerNames, float renderScale,
                                std::uint32_t seed, float temporalBlend)
{
    m_cloudMode = mode;
    if (!m_device) {
        return;   // an empty resource set has no skies
    }
    const KRMapSkies skies{m_dawnSky.get(), m_daySky.get(), m_nightSky.get()};
    KRCloudModeSetup::apply(mode, layerNames, renderScale, seed, temporalBlend, *m_device, m_shaderFolder, skies,
                            m_generatedClouds);
}

glm::vec4 V2MapRscFile::getFadeColor() const
{
    return colourTriple(m_skyColours, firstGame() ? 0 : 1);
}

glm::vec4 V2MapRscFile::getDawnFadeColor() const
{
    return colourTriple(m_skyColours, 0);
}

const RscFogZone& V2MapRscFile::getFog(int index) const
{
    return clampedRecord(m_fogZones, index, "fog");
}

int V2MapRscFile::getWaterCount() const
{
    return static_cast<int>(m_waterBodies.size());
}

const KRWaterEntity& V2MapRscFile::getWater(int index) const
{
    return clampedRecord(m_waterBodies, index, "water");
}

void V2MapRscFile::registerDynamicWater(const KRWaterEntity& entity)
{
    if (findMatchingWater(entity) >= 0) {
        return;
    }
    m_waterBodies.push_back(entity);
    m_registeredWater = m_waterBodies.size();
}

int V2MapRscFile::findMatchingWater(const KRWaterEntity& entity) const
{
    const std::size_t registered = std::min(m_registeredWater, m_waterBodies.size());
    for (std::size_t i = 0; i < registered; ++i) {
        if (m_waterBodies[i].sameAs(entity)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
