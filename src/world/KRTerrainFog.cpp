#include "world/KRTerrainFog.h"

#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiHalfFloat.h"
#include "world/KRTerrainTextureUpload.h"

#include <algorithm>
#include <iostream>
#include <string>

#include <stb_image.h>

namespace {

std::vector<std::uint16_t> toHalves(const float* values, std::size_t count)
{
    std::vector<std::uint16_t> halves(count);
    for (std::size_t i = 0; i < count; ++i) {
        halves[i] = KRRhiFloatToHalf(values[i]);
    }
    return halves;
}

// One pass of the box filter along rows (step 1) or columns, edge texels repeated.
std::vector<float> boxPass(const std::vector<float>& source, int width, int height, bool alongRows, int radius)
{
    std::vector<float> result(source.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int tap = -radius; tap <= radius; ++tap) {
                const int sx = alongRows ? std::clamp(x + tap, 0, width - 1) : x;
                const int sy = alongRows ? y : std::clamp(y + tap, 0, height - 1);
                sum += source[static_cast<std::size_t>(sx + sy * width)];
            }
            result[static_cast<std::size_t>(x + y * width)] = sum / static_cast<float>(2 * radius + 1);
        }
    }
    return result;
}

KRRhiTexture* terrainArrayOf(const std::shared_ptr<V2MapRscFile>& resources)
{
    return resources ? resources->terrainTextures().textureArray() : nullptr;
}

} // namespace

KRTerrainFog::KRTerrainFog(KRRhiDevice& device, V2MapFile& map, std::shared_ptr<V2MapRscFile> resources)
    : m_device(device), m_map(map), m_resources(std::move(resources))
{
}

KRTerrainFog::~KRTerrainFog() = default;

void KRTerrainFog::collectZones(std::vector<bool>& present, std::vector<double>& levelSums, std::vector<int>& samples)
{
    const int mapW = m_map.getWidth();
    const int mapH = m_map.getHeight();
    for (int j = 0; j < m_height; ++j) {
        for (int i = 0; i < m_width; ++i) {
            const int n = m_cells[static_cast<std::size_t>(i + j * m_width)];
            if (n == 0) {
                continue;
            }
            const auto zone = static_cast<std::size_t>(n - 1);
            present[zone] = true;
            if (2 * i + 1 < mapW && 2 * j + 1 < mapH) {
                levelSums[zone] += m_map.getTerrainHeightAt(2 * i + 1 + (2 * j + 1) * mapW);
                ++samples[zone];
            }
        }
    }
}

void KRTerrainFog::describeZone(int zone, float groundLevel)
{
    const RscFogZone record = m_resources ? m_resources->getFog(zone) : RscFogZone{};
    std::cout << "  RAW FOG DATA[" << zone << "]: rgb=0x" << std::hex << record.rgb << std::dec
              << " altitude=" << record.altitude << " danger=" << record.danger
              << " transparency=" << record.transparency << " hlimit=" << record.hlimit << std::endl;
    Zone& entry = m_zones[static_cast<std::size_t>(zone)];
    entry.color = glm::vec3(record.rgb & 0xFF, (record.rgb >> 8) & 0xFF, (record.rgb >> 16) & 0xFF) / 255.0f;
    entry.limit = record.hlimit;
    entry.transparency = record.transparency;
    entry.maxOpacity = 1.0f;
    const float scale = m_map.getHeightmapScale();
    entry.altitude = m_map.isV1() ? scale * (record.altitude + 48.0f) : scale * record.altitude;
    entry.groundLevel = groundLevel;
    m_map.setFogZoneBounds(zone, groundLevel, entry.altitude);
    std::cout << "Fog zone " << zone << ": color(" << entry.color.r << "," << entry.color.g << "," << entry.color.b
              << ") limit=" << entry.limit << " transp=" << entry.transparency << " maxOpacity=" << entry.maxOpacity
              << " fogCeiling=" << entry.altitude << " (rawYBegin=" << record.altitude << ", hScale=" << scale << ")"
              << std::endl;
}

void KRTerrainFog::createFogMapTexture()
{
    m_width = m_map.getWidth() / 2;
    m_height = m_map.getHeight() / 2;
    std::cout << "=== Creating area fog map texture ===" << std::endl;
    std::cout << "Fog map dimensions: " << m_width << "x" << m_height << std::endl;
    m_cells = m_map.fogMap;
    m_cells.resize(static_cast<std::size_t>(m_width * m_height));
    std::vector<bool> present(256, false);
    std::vector<double> levelSums(256, 0.0);
    std::vector<int> samples(256, 0);
    if (m_map.getWidth() >= 2 && m_map.getHeight() >= 2) {
        collectZones(present, levelSums, samples);
    }
    const int distinct = static_cast<int>(std::count(present.begin(), present.end(), true));
    int highest = -1;
    for (int zone = 0; zone < 256; ++zone) {
        highest = present[static_cast<std::size_t>(zone)] ? zone : highest;
    }
    m_numZones = std::min(highest + 1, maxZones);
    std::cout << "Found " << distinct << " unique fog zones, max index " << highest << " (numFogZones=" << m_numZones
              << ")" << std::endl;
    m_zones.fill(Zone{});
    for (int zone = 0; zone < 256; ++zone) {
        if (!present[static_cast<std::size_t>(zone)]) {
            continue;
        }
        if (zone >= maxZones) {
            std::cout << "Warning: Fog zone " << zone << " exceeds MAX_FOG_ZONES, skipping" << std::endl;
            continue;
        }
        const int count = samples[static_cast<std::size_t>(zone)];
        describeZone(zone, count > 0 ? static_cast<float>(levelSums[static_cast<std::size_t>(zone)] / count) : 0.0f);
    }
    m_fogMap.reset();
    if (!m_cells.empty()) {
        KRTerrainTextureSpec spec{"Terrain fog map", KRRhiFormat::R8, m_width, m_height};
        m_fogMap = KRTerrainTextureUpload::create(m_device, spec, m_cells.data(), m_cells.size());
    }
    std::cout << "Fog map texture created successfully" << std::endl;
    createFogWeightTexture();
}

std::vector<float> KRTerrainFog::blurredMask(int zone) const
{
    std::vector<float> mask(m_cells.size(), 0.0f);
    bool any = false;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        mask[i] = m_cells[i] == zone + 1 ? 1.0f : 0.0f;
        any = any || m_cells[i] == zone + 1;
    }
    if (!any) {
        return {};
    }
    return boxPass(boxPass(mask, m_width, m_height, true, blurRadius), m_width, m_height, false, blurRadius);
}

void KRTerrainFog::createFogWeightTexture()
{
    m_weights.reset();
    m_weightsCPU.clear();
    if (m_numZones == 0 || m_cells.empty()) {
        std::cout << "No fog zones - creating dummy fog weight texture" << std::endl;
        const std::uint16_t zero = 0;
        KRTerrainTextureSpec spec{"Terrain fog weights (none)", KRRhiFormat::R16F, 1, 1, 1, true};
        spec.linear = true;
        m_weights = KRTerrainTextureUpload::create(m_device, spec, &zero, sizeof zero);
        return;
    }
    std::cout << "Creating fog weight texture array: " << m_width << "x" << m_height << " x " << m_numZones
              << " layers (blur radius=" << blurRadius << ")" << std::endl;
    KRTerrainTextureSpec spec{"Terrain fog weights", KRRhiFormat::R16F, m_width, m_height, m_numZones, true};
    spec.linear = true;
    m_weights = KRTerrainTextureUpload::create(m_device, spec, nullptr, 0);
    const std::size_t layerSize = m_cells.size();
    m_weightsCPU.assign(layerSize * static_cast<std::size_t>(m_numZones), 0.0f);
    for (int zone = 0; zone < m_numZones; ++zone) {
        const std::vector<float> layer = blurredMask(zone);
        float* destination = m_weightsCPU.data() + layerSize * static_cast<std::size_t>(zone);
        if (!layer.empty()) {
            std::copy(layer.begin(), layer.end(), destination);
        }
        const std::vector<std::uint16_t> halves = toHalves(destination, layerSize);
        m_weights->upload(0, zone, halves.data(), halves.size() * sizeof(std::uint16_t));
        if (!layer.empty()) {
            std::cout << "  Fog weight layer " << zone << " generated" << std::endl;
        }
    }
}

std::unique_ptr<KRRhiTexture> KRTerrainFog::loadImage(const std::string& path, const char* name, Image& image)
{
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data) {
        std::cout << "[FogNoise] Failed to load " << name << " '" << path << "': " << stbi_failure_reason()
                  << std::endl;
        return nullptr;
    }
    image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    KRTerrainTextureSpec spec{name, KRRhiFormat::RGBA8, image.width, image.height};
    spec.fullMipChain = spec.linear = spec.repeat = true;
    auto texture = KRTerrainTextureUpload::create(m_device, spec, image.pixels.data(), image.pixels.size());
    std::cout << "[FogNoise] Loaded " << name << ": " << path << " (" << image.width << "x" << image.height << ")"
              << std::endl;
    return texture;
}

bool KRTerrainFog::loadFogNoiseTextures(const std::string& noisePath, const std::string& flowPath)
{
    auto noise = loadImage(noisePath, "fog_noise", m_noiseImage);
    if (!noise) {
        m_noiseLoaded = false;
        return false;
    }
    m_noise = std::move(noise);
    auto flow = loadImage(flowPath, "fog_flow", m_flowImage);
    if (!flow) {
        m_noiseLoaded = false;
        return false;
    }
    m_flow = std::move(flow);
    m_noiseLoaded = true;
    m_fieldsArray.reset();
    if (m_noiseImage.width != m_flowImage.width || m_noiseImage.height != m_flowImage.height) {
        std::cout << "[FogNoise] noise and flow differ in size (" << m_noiseImage.width << "x" << m_noiseImage.height
                  << " vs " << m_flowImage.width << "x" << m_flowImage.height << "); the terrain's fog structure is off"
                  << std::endl;
        return true;
    }
    KRTerrainTextureSpec spec{"Terrain fog fields", KRRhiFormat::RGBA8, m_noiseImage.width, m_noiseImage.height, 2, true};
    spec.fullMipChain = spec.linear = spec.repeat = true;
    m_fieldsArray = KRTerrainTextureUpload::create(m_device, spec, nullptr, 0);
    m_fieldsArray->upload(0, 0, m_noiseImage.pixels.data(), m_noiseImage.pixels.size());
    m_fieldsArray->upload(0, 1, m_flowImage.pixels.data(), m_flowImage.pixels.size());
    m_fieldsArray->generateMips();
    return true;
}

void KRTerrainFog::sendZoneTable(KRRhiShaderProgram& program) const
{
    for (int i = 0; i < m_numZones; ++i) {
        // Appended piece by piece: g++ 12 misreads "[" + std::to_string(i) as an oversized copy.
        std::string index = "[";
        index += std::to_string(i);
        index += ']';
        const Zone& zone = m_zones[static_cast<std::size_t>(i)];
        program.setVec3("fogColors" + index, zone.color);
        program.setFloat("fogLimits" + index, zone.limit);
        program.setFloat("fogTransparencies" + index, zone.transparency);
        program.setFloat("fogMaxOpacities" + index, zone.maxOpacity);
        program.setFloat("fogAltitudes" + index, zone.altitude);
        program.setFloat("fogGroundLevels" + index, zone.groundLevel);
    }
}

// Binds the two-layer fields array (or the terrain array in its place); true when the fields are real.
bool KRTerrainFog::bindFogFields(KRRhiShaderProgram& program, int fieldsUnit) const
{
    program.setInt("fogFields", fieldsUnit);
    if (m_fieldsArray) {
        program.bindTexture("fogFields", m_fieldsArray.get());
        return true;
    }
    if (KRRhiTexture* stand = terrainArrayOf(m_resources)) {
        program.bindTexture("fogFields", stand);
    }
    return false;
}

void KRTerrainFog::setupFogUniforms(KRRhiShaderProgram* program, bool bindNoise, int noiseUnit, int flowUnit,
                                    int fieldsUnit)
{
    if (!program) {
        return;
    }
    program->setInt("numFogZones", fogEnabled && !fogSuppressed ? m_numZones : 0);
    if (m_fogMap) {
        program->setInt("fogMapTexture", 5);
        program->bindTexture("fogMapTexture", m_fogMap.get());
    }
    program->setInt("fogWeightTexture", 8);
    if (m_weights) {
        program->bindTexture("fogWeightTexture", m_weights.get());
    }
    program->setFloat("heightmapScale", m_map.getHeightmapScale());
    sendZoneTable(*program);
    bool noiseOn = bindNoise;
    if (fieldsUnit >= 0) {
        noiseOn = bindFogFields(*program, fieldsUnit) && noiseOn;
    } else {
        noiseOn = m_noiseLoaded && noiseOn;
    }
    if (noiseOn) {
        if (fieldsUnit < 0) {
            program->setInt("fogNoiseTexture", noiseUnit);
            program->setInt("fogFlowTexture", flowUnit);
            if (m_noise) program->bindTexture("fogNoiseTexture", m_noise.get());
            if (m_flow) program->bindTexture("fogFlowTexture", m_flow.get());
        }
        program->setBool("useFogNoise", true);
        program->setFloat("fogNoiseStrength", fogNoiseStrength);
        program->setFloat("fogNoiseWorldScale", fogNoiseWorldScale);
        program->setFloat("fogCeilingVariance", fogCeilingVariance);
        program->setFloat("fogCeilingWorldScale", fogCeilingWorldScale);
    } else {
        program->setBool("useFogNoise", false);
    }
    program->setInt("cameraFogIndex", m_cameraFogIndex);
    program->setFloat("cameraZoneDepth", m_cameraZoneDepth);
}

int KRTerrainFog::getFogIndexAtWorldPos(float x, float z) const
{
    const float tile = m_map.getTileLength();
    const int cx = static_cast<int>(x / tile);
    const int cz = static_cast<int>(z / tile);
    if (cx < 0 || cz < 0 || cx >= m_map.getWidth() || cz >= m_map.getHeight()) {
        return -1;
    }
    const std::size_t index = static_cast<std::size_t>(cx / 2 + m_width * (cz / 2));
    if (!m_cells.empty() && m_width > 0 && m_height > 0 && cx / 2 < m_width && cz / 2 < m_height &&
        index < m_cells.size()) {
        return static_cast<int>(m_cells[index]) - 1;
    }
    return m_map.getFogIndexAt(cx, cz);
}

float KRTerrainFog::sampleFogWeightCPU(int zone, float x, float z) const
{
    const float tile = m_map.getTileLength();
    const float worldW = tile * static_cast<float>(m_map.getWidth());
    const float worldH = tile * static_cast<float>(m_map.getHeight());
    const std::size_t layerSize = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (zone < 0 || m_width < 1 || m_height < 1 || m_weightsCPU.size() < layerSize * static_cast<std::size_t>(zone + 1) ||
        !(worldW > 0.0f) || !(worldH > 0.0f)) {
        return 0.0f;
    }
    const float u = std::clamp(x / worldW * static_cast<float>(m_width) - 0.5f, 0.0f, static_cast<float>(m_width - 1));
    const float v = std::clamp(z / worldH * static_cast<float>(m_height) - 0.5f, 0.0f, static_cast<float>(m_height - 1));
    const int i0 = static_cast<int>(u);
    const int j0 = static_cast<int>(v);
    const int i1 = std::min(i0 + 1, m_width - 1);
    const int j1 = std::min(j0 + 1, m_height - 1);
    const float* layer = m_weightsCPU.data() + layerSize * static_cast<std::size_t>(zone);
    const auto at = [&](int i, int j) { return layer[static_cast<std::size_t>(i + j * m_width)]; };
    const float fu = u - static_cast<float>(i0);
    const float fv = v - static_cast<float>(j0);
    const float top = at(i0, j0) + (at(i1, j0) - at(i0, j0)) * fu;
    const float bottom = at(i0, j1) + (at(i1, j1) - at(i0, j1)) * fu;
    return top + (bottom - top) * fv;
}

void KRTerrainFog::precomputeCameraFogData(const glm::vec3& camera)
{
    m_cameraFogIndex = -1;
    m_cameraZoneDepth = 0.0f;
    if (!fogEnabled || m_numZones <= 0) {
        return;
    }
    m_cameraFogIndex = getFogIndexAtWorldPos(camera.x, camera.z);
    if (m_cameraFogIndex >= 0 && m_cameraFogIndex < m_numZones) {
        const float d = std::clamp((sampleFogWeightCPU(m_cameraFogIndex, camera.x, camera.z) - 0.5f) * 2.0f, 0.0f, 1.0f);
        m_cameraZoneDepth = d * d * (3.0f - 2.0f * d);
    }
}
