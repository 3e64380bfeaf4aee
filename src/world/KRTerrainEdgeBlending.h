// Which cell edges the terrain shader blends across. The texture index map gives each cell its
// texture id (two bytes), its texture direction and a hard-edge mask: bit 0 the east edge, bit 1
// the south edge, bit 2 a rotated quad. An edge between two different textures is hard where the
// ground folds by more than the crease angle, or else where the splat rules list the pair.
#pragma once
#include "world/KRTerrainChunkGrid.h"

#include <cstdint>
#include <map>
#include <vector>

class V2MapFile;

using KRSplatRules = std::map<int, std::vector<int>>;

struct KRTerrainIndexMap {
    std::vector<std::uint8_t> texels;   // RGBA8
    int creaseEdges = 0;
    int exemptEdges = 0;
};

class KRTerrainEdgeBlending {
public:
    // Stores the angle and rules; false when both equal what is stored (nothing changed).
    bool setSplatRules(float creaseAngle, const KRSplatRules& rules);
    void setBlendWidth(float width);   // clamped to 0..1

    float blendWidth() const { return m_blendWidth; }
    float creaseAngle() const { return m_creaseAngle; }
    const KRSplatRules& splatRules() const { return m_rules; }

    KRTerrainIndexMap indexMap(const V2MapFile& map) const;
    // The texels of a cell rectangle inside the map, row by row (the counts cover its edges only).
    KRTerrainIndexMap indexMap(const V2MapFile& map, const KRTerrainTileRange& cells) const;

private:
    bool exempt(int a, int b) const;
    bool listed(int key, int id) const;

    float m_blendWidth = 0.5f;
    float m_creaseAngle = 50.0f;   // degrees; 0 or less: no crease test
    KRSplatRules m_rules;
};
