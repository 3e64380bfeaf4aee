#include "legacy/KRTerrainSurfaceMaterials.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "legacy/KRBCDecode.h"
#include "legacy/KRDDSFile.h"
#include "legacy/KRTerrainDerivedRelief.h"
#include "legacy/KRTerrainHDChains.h"
#include "legacy/KRTexture.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"

namespace {

constexpr int kLegacySide = 128;
constexpr int kLastSlot = 254;
constexpr int kLastDerivedTexture = 255;

// A surface file, read and checked against its expected FourCC and the set size.
struct SurfaceFile {
    KRDDSFile dds;
    bool ok = false;
};

SurfaceFile checkSurfaceFile(const std::string& path, const char* fourCC, std::uint32_t setSize)
{
    SurfaceFile file;
    const std::string head = "[V2MapRscFile] Surface material " + std::filesystem::path(path).filename().string();
    std::string why;
    if (!file.dds.read(path, &why)) {
        krConsoleLine() << head << " skipped: " << why << "\n";
    } else if (file.dds.fourCC != fourCC) {
        krConsoleLine() << head << " skipped: expected " << fourCC << ", file is " << file.dds.fourCC << "\n";
    } else if (!KRTerrainHDChains::isSquarePowerOfTwo(file.dds.width, file.dds.height, 1)) {
        krConsoleLine() << head << " skipped: " << file.dds.width << "x" << file.dds.height << " is not a square power of two\n";
    } else if (setSize != 0 && file.dds.width != setSize) {
        krConsoleLine() << head << " skipped: " << file.dds.width << "x" << file.dds.height << " but the set is " << setSize
                  << "x" << setSize << "\n";
    } else {
        file.ok = true;
    }
    return file;
}

// The first levels of a file decoded to RGBA8 and concatenated; empty when a level fails.
std::vector<std::uint8_t> decodeLevels(const KRDDSFile& dds, int levels)
{
    std::vector<std::uint8_t> out;
    for (int level = 0; level < levels; ++level) {
        const auto data = dds.levelData(level);
        const int side = std::max(1, static_cast<int>(dds.width) >> level);
        const auto rgba = KRBCDecode::decodeLevel(dds.fourCC, data.data(), data.size(), side, side);
        if (rgba.empty()) return {};
        out.insert(out.end(), rgba.begin(), rgba.end());
    }
    return out;
}

} // namespace

KRTerrainSurfaceMaterials::KRTerrainSurfaceMaterials() = default;
KRTerrainSurfaceMaterials::~KRTerrainSurfaceMaterials() = default;

int KRTerrainSurfaceMaterials::slotOf(int texture) const
{
    if (texture < 0 || texture >= static_cast<int>(m_slots.size())) return kNoSlot;
    return m_slots[texture];
}

void KRTerrainSurfaceMaterials::loadHDSurfaceMaterials(const std::string& folder, int textureCount)
{
    m_authoredSlots.assign(static_cast<std::size_t>(std::max(textureCount, 0)), kNoSlot);
    m_slots = m_authoredSlots;
    m_authoredCount = 0;
    m_layers.clear();
    m_size = 0;
    m_mips = 0;
    std::error_code error;
    if (folder.empty() || !KRTexture::s_hdSurfaceMaterials || !std::filesystem::is_directory(folder, error)) return;

    std::uint32_t setSize = 0;
    for (int i = 0; i < textureCount; ++i) {
        const std::string normalPath = KRTerrainHDChains::findSidecar(folder, i, "_normal");
        const std::string materialPath = KRTerrainHDChains::findSidecar(folder, i, "_material");
        if (normalPath.empty() && materialPath.empty()) continue;
        char name[32];
        std::snprintf(name, sizeof name, "TEX%03d", i);
        if (normalPath.empty() || materialPath.empty()) {
            krConsoleLine() << "[V2MapRscFile] Surface material " << name << " skipped: needs both " << name << "_normal and "
                      << name << "_material\n";
            continue;
        }
        const SurfaceFile normal = checkSurfaceFile(normalPath, "ATI2", setSize);
        const SurfaceFile material = checkSurfaceFile(materialPath, "DXT5", setSize);
        if (!normal.ok || !material.ok) continue;
        if (normal.dds.width != material.dds.width) {
            krConsoleLine() << "[V2MapRscFile] Surface material " << name << " skipped: normal is " << normal.dds.width
                      << " but material is " << material.dds.width << "\n";
            continue;
        }
        const int levels = std::min(normal.dds.levels(), material.dds.levels());
        std::vector<std::uint8_t> normalLayer = decodeLevels(normal.dds, levels);
        std::vector<std::uint8_t> materialLayer = decodeLevels(material.dds, levels);
        if (normalLayer.empty() || materialLayer.empty()) continue;
        setSize = normal.dds.width;
        m_mips = m_authoredCount == 0 ? levels : std::min(m_mips, levels);
        m_layers.push_back(std::move(normalLayer));
        m_layers.push_back(std::move(materialLayer));
        m_authoredSlots[i] = m_authoredCount++;
    }
    m_slots = m_authoredSlots;
    m_size = static_cast<int>(setSize);
    if (m_authoredCount > 0) {
        krConsoleLine() << "[V2MapRscFile] Surface materials: " << m_authoredCount << " texture(s) from " << folder << " at "
                  << m_size << "x" << m_size << ", " << m_mips << " mips\n";
    }
}

void KRTerrainSurfaceMaterials::deriveTerrainRelief(const std::vector<std::vector<std::uint8_t>>& rgbaCopies,
                                                    const std::vector<bool>& hasHDChain, float reliefSetting)
{
    m_slots = m_authoredSlots;
    m_slots.resize(rgbaCopies.size(), kNoSlot);
    m_firstDerivedSlot = kNoDerivedSlots;
    if (reliefSetting <= 0.0f) return;

    const auto started = std::chrono::steady_clock::now();
    KRTerrainDerivedRelief::Params params;
    params.strength = 8.0f * reliefSetting;
    params.wideBlurRadius = 12;
    params.fineBlurRadius = 1;
    params.edgeFadeWidth = 4;
    const int authored = m_authoredCount;
    const int side = m_size > 0 ? m_size : kDerivedSide;
    int derived = 0, hdFlat = 0, pastTable = 0;
    for (std::size_t i = 0; i < rgbaCopies.size(); ++i) {
        if (m_slots[i] != kNoSlot) continue;
        if (i < hasHDChain.size() && hasHDChain[i]) {
            ++hdFlat;
            continue;
        }
        if (static_cast<int>(i) > kLastDerivedTexture || authored + derived > kLastSlot) {
            ++pastTable;
            continue;
        }
        m_layers.push_back(KRTerrainDerivedRelief::normalChain(rgbaCopies[i], kLegacySide, side, params));
        m_slots[i] = authored + derived;
        ++derived;
    }
    if (derived == 0) return;
    m_firstDerivedSlot = authored;
    if (m_size <= 0) {
        m_size = side;
        m_mips = KRTerrainHDChains::mipLevelCount(side);
    }
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    LogStream line = krConsoleLine();
    line << "[V2MapRscFile] Terrain relief " << reliefSetting << ": derived " << derived << " normal layer(s) at " << side
         << "x" << side << " in " << milliseconds << " ms";
    if (authored > 0) line << ", beside " << authored << " authored";
    if (hdFlat > 0) line << ", " << hdFlat << " HD tile(s) left flat";
    if (pastTable > 0) line << ", " << pastTable << " past the 255-slot table left flat";
    line << "\n";
}

void KRTerrainSurfaceMaterials::createSurfaceMaterialArray(KRRhiDevice& device)
{
    m_array.reset();
    if (m_layers.empty() || m_mips <= 0 || m_size <= 0) return;
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2DArray;
    desc.format = KRRhiFormat::RGBA8;
    desc.width = m_size;
    desc.height = m_size;
    desc.depth = static_cast<int>(m_layers.size());
    desc.mipLevels = m_mips;
    desc.sampler.minFilter = 1;
    desc.sampler.magFilter = 1;
    desc.sampler.mipFilter = 2;
    desc.sampler.wrapS = 0;
    desc.sampler.wrapT = 0;
    desc.sampler.maxAnisotropy = 16.0f;
    desc.sampler.maxLevel = m_mips - 1;
    m_array = device.createTexture(desc, "SurfaceMaterialArray");
    for (std::size_t layer = 0; layer < m_layers.size(); ++layer) {
        std::size_t offset = 0;
        for (int level = 0; level < m_mips; ++level) {
            const std::size_t side = static_cast<std::size_t>(std::max(1, m_size >> level));
            const std::size_t bytes = side * side * 4;
            if (m_layers[layer].size() < offset + bytes) break;
            m_array->upload(level, static_cast<int>(layer), m_layers[layer].data() + offset, bytes);
            offset += bytes;
        }
    }
}
