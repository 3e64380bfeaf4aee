// Where on the legacy map a creature of a spawn may stand: read from the spawn's spawner block,
// it tests one tile at a time (inside the map, out of lethal fog, on an allowed texture, of the
// right terrain class, height or water depth, flat enough, away from landings when asked, free of
// blocking objects), and carries the spawn chance and the least distance to players.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

class V2MapFile;
class V2MapRscFile;

class KRSpawnerPlacement {
public:
    // Tiles closer than radius to a landing fail when enabled.
    struct LandingExclusion {
        bool enabled = false;
        float radius = 20.0f;
    };

    std::string terrain = "land";   // "land" (or empty), "coast", "water"; other text: no terrain test
    float minHeight = std::numeric_limits<float>::lowest();
    float maxHeight = std::numeric_limits<float>::max();
    float minDepth = 0.0f;
    float maxDepth = std::numeric_limits<float>::max();
    std::int32_t coastRadius = 5;   // half-size in tiles of the square searched for water
    bool respectDanger = true;
    std::vector<std::int32_t> textures;   // allowed terrain textures; empty allows all
    float chance = 1.0f;                  // 0 … 1
    float minPlayerDistance = 0.0f;       // tiles; 0 disables

    // The rule of a spawner block (defaults for anything but an object). A key of the wrong type
    // refuses the whole rule set: nullopt, with problem naming the key.
    static std::optional<KRSpawnerPlacement> parse(const nlohmann::json& block, std::string& problem);

    // A per-mille roll against the chance, drawn from the pack manager's random source.
    bool rollChance() const;
    bool isFarEnoughFromPlayer(const glm::vec2& position, const glm::vec2& player) const;
    // Whether a creature may be placed at the tile position (x, z) in tile units.
    bool isTileSafe(const glm::vec2& tile, const std::shared_ptr<V2MapFile>& map,
                    const std::shared_ptr<V2MapRscFile>& resources, const LandingExclusion& exclusion) const;

private:
    bool passesTerrainClass(const V2MapFile& map, const V2MapRscFile* resources, const glm::vec2& tile, int ix,
                            int iz) const;
    bool isDryTileAllowed(const V2MapFile& map, const glm::vec2& tile, int ix, int iz) const;
    bool isDepthAllowed(const V2MapFile& map, const V2MapRscFile* resources, int ix, int iz) const;
    static bool hasWaterWithin(const V2MapFile& map, int ix, int iz, std::int64_t radius);
    static bool isSlopeBlockFlat(const V2MapFile& map, int ix, int iz);
    static bool isClearOfLandings(const V2MapFile& map, const glm::vec2& tile, const LandingExclusion& exclusion);
    static bool isClearOfObjects(const V2MapFile& map, const V2MapRscFile* resources, int ix, int iz);
};
