// The surface layers of a map's terrain: authored normal and material maps from the map's HD
// folder and relief normals derived from the textures themselves, as one GPU texture array with a
// slot table telling each terrain texture where its layers are.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRRhiDevice;
class KRRhiTexture;

class KRTerrainSurfaceMaterials {
public:
    static constexpr int kNoSlot = -1;
    static constexpr int kNoDerivedSlots = 255;
    static constexpr int kDerivedSide = 128; // derived layer size without an authored set

    KRTerrainSurfaceMaterials();
    ~KRTerrainSurfaceMaterials();

    // Reads TEX%03d_normal / _material pairs from the HD folder (when the folder is given, the HD
    // switch is on and the folder exists); each accepted pair adds a normal and a material layer.
    void loadHDSurfaceMaterials(const std::string& folder, int textureCount);
    // After the terrain conversion: a relief normal layer for every texture without an authored
    // pair and without an HD chain, from its 128 x 128 RGBA8 copy; reliefSetting 0 or less derives
    // nothing.
    void deriveTerrainRelief(const std::vector<std::vector<std::uint8_t>>& rgbaCopies, const std::vector<bool>& hasHDChain,
                             float reliefSetting);
    // (Re)creates "SurfaceMaterialArray" from the layers; nothing without layers or mips.
    void createSurfaceMaterialArray(KRRhiDevice& device);

    // kNoSlot, or the slot of texture i (authored slot k: layers 2k and 2k + 1; derived slots follow).
    int slotOf(int texture) const;
    const std::vector<int>& slots() const { return m_slots; }
    int firstDerivedSlot() const { return m_firstDerivedSlot; }
    int setSize() const { return m_size; }
    int mipCount() const { return m_mips; }
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    const std::vector<std::vector<std::uint8_t>>& layers() const { return m_layers; }
    KRRhiTexture* array() const { return m_array.get(); }

private:
    std::vector<int> m_authoredSlots;
    int m_authoredCount = 0;
    std::vector<int> m_slots;
    int m_firstDerivedSlot = kNoDerivedSlots;
    int m_size = 0;
    int m_mips = 0;
    std::vector<std::vector<std::uint8_t>> m_layers; // RGBA8 levels concatenated, level 0 first
    std::unique_ptr<KRRhiTexture> m_array;
};
