#include "world/KRTerrainClassicLightmap.h"

#include "legacy/assets/V2MapFile.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainTextureUpload.h"

#include <iostream>

KRTerrainClassicLightmap::KRTerrainClassicLightmap(KRRhiDevice& device) : m_device(device) {}

KRTerrainClassicLightmap::~KRTerrainClassicLightmap() = default;

void KRTerrainClassicLightmap::sendSwitches(KRRhiShaderProgram* program) const
{
    if (program) {
        program->setBool("enableClassicLightmap", m_enabled);
        program->setBool("classicLightmapFull", m_full);
    }
}

void KRTerrainClassicLightmap::upload(const std::vector<std::uint8_t>& bytes, int size, KRRhiShaderProgram* program)
{
    if (size <= 0 || bytes.empty() || static_cast<std::size_t>(size) * static_cast<std::size_t>(size) != bytes.size()) {
        m_enabled = false;
        sendSwitches(program);
        return;
    }
    KRTerrainTextureSpec spec{"Terrain classic lightmap", KRRhiFormat::R8, size, size};
    spec.linear = true;
    m_texture = KRTerrainTextureUpload::create(m_device, spec, bytes.data(), bytes.size());
    m_size = size;
    if (program) {
        program->setInt("classicLightmap", textureUnit);
    }
}

void KRTerrainClassicLightmap::setEnabled(bool on, KRRhiShaderProgram* program)
{
    m_enabled = on && m_texture != nullptr;
    sendSwitches(program);
}

void KRTerrainClassicLightmap::configure(const V2MapFile* map, bool full, int timeOfDay, KRRhiShaderProgram* program)
{
    if (!map) {
        m_enabled = false;
        sendSwitches(program);
        return;
    }
    const Request request{map, full, timeOfDay, map->classicShadowsBaked};
    if (m_cached && request == m_last) {
        return;
    }
    m_cached = true;
    m_last = request;
    if (full) {
        const std::vector<std::uint8_t> lightmap = map->getClassicLightmap(timeOfDay);
        m_full = true;
        upload(lightmap, map->getWidth(), program);
        m_enabled = !lightmap.empty() && m_texture != nullptr;
        sendSwitches(program);
        std::cout << "[TerrainRenderer] Classic terrain lighting: map light map "
                  << (lightmap.empty() ? "unavailable" : "applied") << " (tod=" << timeOfDay
                  << ", objectShadows=" << (request.baked ? "baked" : "none") << ")" << std::endl;
        return;
    }
    m_full = false;
    if (!request.baked) {
        m_enabled = false;
        sendSwitches(program);
        return;
    }
    const std::vector<std::uint8_t> modulator = map->getClassicShadowModulator(timeOfDay);
    upload(modulator, map->getWidth(), program);
    m_enabled = !modulator.empty() && m_texture != nullptr;
    sendSwitches(program);
}
