#include "ai/KRSpawnerPlacement.h"

#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace {

constexpr float kSteepestGround = 25.0f;   // degrees
constexpr int kSlopeBlockHalf = 2;         // the 5 × 5 square
constexpr int kWaterMarginHalf = 4;        // the 9 × 9 square
constexpr std::uint16_t kCreatureBlockedFlag = 2;
constexpr std::uint16_t kFirstNonObject = 0xFFFE;   // 0xFFFE a spawn point, 0xFFFF none

bool insideMap(const V2MapFile& map, std::int64_t x, std::int64_t z)
{
    return x >= 0 && z >= 0 && x < map.getWidth() && z < map.getHeight();
}

float clampedFloat(double value)
{
    return static_cast<float>(std::clamp<double>(value, std::numeric_limits<float>::lowest(),
                                                 std::numeric_limits<float>::max()));
}

std::int32_t clampedInt(double value)
{
    return static_cast<std::int32_t>(std::clamp<double>(value, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

// A key of the block of the wrong JSON type, with the type it should have.
std::optional<std::string> mistypedKey(const nlohmann::json& block)
{
    struct Expected {
        const char* key;
        const char* type;
        bool (nlohmann::json::*is)() const noexcept;
    };
    static const Expected kExpected[] = {
        {"terrain", "a string", &nlohmann::json::is_string},
        {"minHeight", "a number", &nlohmann::json::is_number},
        {"maxHeight", "a number", &nlohmann::json::is_number},
        {"minDepth", "a number", &nlohmann::json::is_number},
        {"maxDepth", "a number", &nlohmann::json::is_number},
        {"coastRadius", "a number", &nlohmann::json::is_number},
        {"respectDanger", "true or false", &nlohmann::json::is_boolean},
        {"chance", "a number", &nlohmann::json::is_number},
        {"minPlayerDistance", "a number", &nlohmann::json::is_number},
    };
    for (const Expected& expected : kExpected) {
        const auto found = block.find(expected.key);
        if (found != block.end() && !((*found).*expected.is)()) {
            return std::string("[SpawnerPlacement] \"") + expected.key + "\" must be " + expected.type + ", not "
                   + found->type_name() + "; the placement rules are refused";
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<KRSpawnerPlacement> KRSpawnerPlacement::parse(const nlohmann::json& block, std::string& problem)
{
    KRSpawnerPlacement rule;
    if (!block.is_object()) {
        return rule;
    }
    if (const std::optional<std::string> mistake = mistypedKey(block)) {
        problem = *mistake;
        return std::nullopt;
    }
    const auto number = [&block](const char* key, double fallback) { return block.value(key, fallback); };
    rule.terrain = block.value("terrain", rule.terrain);
    rule.minHeight = clampedFloat(number("minHeight", rule.minHeight));
    rule.maxHeight = clampedFloat(number("maxHeight", rule.maxHeight));
    rule.minDepth = clampedFloat(number("minDepth", rule.minDepth));
    rule.maxDepth = clampedFloat(number("maxDepth", rule.maxDepth));
    rule.coastRadius = clampedInt(number("coastRadius", rule.coastRadius));
    rule.respectDanger = block.value("respectDanger", rule.respectDanger);
    rule.chance = static_cast<float>(std::clamp(number("chance", rule.chance), 0.0, 1.0));
    rule.minPlayerDistance = clampedFloat(std::max(number("minPlayerDistance", rule.minPlayerDistance), 0.0));
    const auto textures = block.find("textures");
    if (textures != block.end() && textures->is_array()) {
        for (const nlohmann::json& id : *textures) {
            if (id.is_number_integer()) {
                rule.textures.push_back(clampedInt(id.get<double>()));
            }
        }
    }
    return rule;
}

bool KRSpawnerPlacement::rollChance() const
{
    if (chance >= 1.0f) {
        return true;
    }
    if (chance <= 0.0f) {
        return false;
    }
    const float perMille = static_cast<float>(std::floor(KRPackManager::instance().drawRandom() * 1000.0)) / 1000.0f;
    return perMille < chance;
}

bool KRSpawnerPlacement::isFarEnoughFromPlayer(const glm::vec2& position, const glm::vec2& player) const
{
    if (minPlayerDistance <= 0.0f) {
        return true;
    }
    const double dx = static_cast<double>(position.x) - player.x, dz = static_cast<double>(position.y) - player.y;
    return std::sqrt(dx * dx + dz * dz) >= minPlayerDistance;
}

bool KRSpawnerPlacement::isTileSafe(const glm::vec2& tile, const std::shared_ptr<V2MapFile>& map,
                                    const std::shared_ptr<V2MapRscFile>& resources,
                                    const LandingExclusion& exclusion) const
{
    if (map == nullptr || !std::isfinite(tile.x) || !std::isfinite(tile.y)) {
        return false;
    }
    const double truncatedX = std::trunc(tile.x), truncatedZ = std::trunc(tile.y);
    if (truncatedX < 0.0 || truncatedZ < 0.0 || truncatedX >= map->getWidth() || truncatedZ >= map->getHeight()) {
        return false;
    }
    const int ix = static_cast<int>(truncatedX), iz = static_cast<int>(truncatedZ);
    if (respectDanger && map->hasDangerTileAt(resources, {ix, iz})) {
        return false;
    }
    const int index = ix + iz * map->getWidth();
    if (!textures.empty() && std::find(textures.begin(), textures.end(), map->getTextureIDAt(index)) == textures.end()) {
        return false;
    }
    return passesTerrainClass(*map, resources.get(), tile, ix, iz) && isClearOfLandings(*map, tile, exclusion)
           && isClearOfObjects(*map, resources.get(), ix, iz);
}

bool KRSpawnerPlacement::passesTerrainClass(const V2MapFile& map, const V2MapRscFile* resources,
                                            const glm::vec2& tile, int ix, int iz) const
{
    const bool water = map.hasWaterAt(ix, iz);
    if (terrain == "water") {
        return water && isDepthAllowed(map, resources, ix, iz);
    }
    if (terrain == "land" || terrain.empty()) {
        return !water && isDryTileAllowed(map, tile, ix, iz) && isSlopeBlockFlat(map, ix, iz)
               && !hasWaterWithin(map, ix, iz, kWaterMarginHalf);
    }
    if (terrain == "coast") {
        if (water) {
            return isDepthAllowed(map, resources, ix, iz);
        }
        return isDryTileAllowed(map, tile, ix, iz) && coastRadius >= 0
               && hasWaterWithin(map, ix, iz, coastRadius);
    }
    return true;
}

bool KRSpawnerPlacement::isDryTileAllowed(const V2MapFile& map, const glm::vec2& tile, int ix, int iz) const
{
    const float height = map.getTerrainHeightAt(ix + iz * map.getWidth());
    return height >= minHeight && height <= maxHeight && (map.getWalkableFlagsAt(tile) & kCreatureBlockedFlag) == 0
           && map.getGroundAngleAt(ix, iz) <= kSteepestGround;
}

bool KRSpawnerPlacement::isDepthAllowed(const V2MapFile& map, const V2MapRscFile* resources, int ix, int iz) const
{
    const float depth = map.getWaterDepth(ix, iz, resources);
    return depth >= minDepth && depth <= maxDepth;
}

// Scans the in-map tiles of the square of half-size radius, column by column.
bool KRSpawnerPlacement::hasWaterWithin(const V2MapFile& map, int ix, int iz, std::int64_t radius)
{
    const std::int64_t firstX = std::max<std::int64_t>(ix - radius, 0);
    const std::int64_t lastX = std::min<std::int64_t>(ix + radius, map.getWidth() - 1);
    const std::int64_t firstZ = std::max<std::int64_t>(iz - radius, 0);
    const std::int64_t lastZ = std::min<std::int64_t>(iz + radius, map.getHeight() - 1);
    for (std::int64_t x = firstX; x <= lastX; ++x) {
        for (std::int64_t z = firstZ; z <= lastZ; ++z) {
            if (map.hasWaterAt(static_cast<int>(x), static_cast<int>(z))) {
                return true;
            }
        }
    }
    return false;
}

bool KRSpawnerPlacement::isSlopeBlockFlat(const V2MapFile& map, int ix, int iz)
{
    for (int dx = -kSlopeBlockHalf; dx <= kSlopeBlockHalf; ++dx) {
        for (int dz = -kSlopeBlockHalf; dz <= kSlopeBlockHalf; ++dz) {
            if (!insideMap(map, ix + dx, iz + dz) || map.getGroundAngleAt(ix + dx, iz + dz) > kSteepestGround) {
                return false;
            }
        }
    }
    return true;
}

bool KRSpawnerPlacement::isClearOfLandings(const V2MapFile& map, const glm::vec2& tile,
                                           const LandingExclusion& exclusion)
{
    if (!exclusion.enabled) {
        return true;
    }
    return std::none_of(map.landings.begin(), map.landings.end(), [&](const glm::vec2& landing) {
        return std::hypot(landing.x - tile.x, landing.y - tile.y) < exclusion.radius;
    });
}

bool KRSpawnerPlacement::isClearOfObjects(const V2MapFile& map, const V2MapRscFile* resources, int ix, int iz)
{
    if (resources == nullptr) {
        return true;
    }
    const int corners[4][2] = {{ix - 1, iz - 1}, {ix, iz - 1}, {ix - 1, iz}, {ix, iz}};
    for (const auto& [x, z] : corners) {
        if (!insideMap(map, x, z)) {
            continue;
        }
        const std::uint16_t object = map.getObjectAt(x + z * map.getWidth());
        const KRWorldModel* model = object < kFirstNonObject ? resources->getWorldModel(object) : nullptr;
        if (model != nullptr && model->getObjectInfo() != nullptr && model->getObjectInfo()->radius > 0) {
            return false;
        }
    }
    return true;
}
