// Spawners on the generated creature maps: the creature test world's model behind a model cache
// and an entity pool, the session's creature and body lists, a density meter, and the pack
// manager's random source seeded for the test. Also writes the hunt map: 256 tiles a side of flat
// ground with a lake, a slope up to a plateau, a wall of objects and three landings.
#pragma once
#include "ai/BehaviorType.h"
#include "ai/KRAIEntityPool.h"
#include "ai/KRAISpawner.h"
#include "ai/KRDensityMeter.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "support/CreatureMapRig.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

namespace krtest {

// The hunt map's features, in tiles.
struct SpawnerHuntMap {
    static constexpr int kSide = 256;
    static constexpr int kLakeMin = 40, kLakeMax = 79;        // the lake's square, both ends in
    static constexpr int kSlopeFirst = 150, kSlopeLast = 169;  // columns rising 8 steps a tile
    static constexpr int kWallRow = 200, kWallFirst = 20, kWallLast = 120;
    static constexpr std::array<glm::ivec2, 3> kLandings{glm::ivec2{30, 150}, glm::ivec2{120, 120},
                                                         glm::ivec2{220, 40}};
    // Writes "HUNT.MAP" and "HUNT.RSC" into the folder and returns the .MAP path.
    static std::filesystem::path write(const std::filesystem::path& folder);
};

class SpawnerTestRig {
    CreatureMapRig m_maps;   // first: the rest stand on its map

public:
    // Loads a creature test map; without one, the hunt map.
    explicit SpawnerTestRig(std::optional<CreatureTestWorld::Map> which = std::nullopt, unsigned seed = 2907);
    ~SpawnerTestRig();
    SpawnerTestRig(const SpawnerTestRig&) = delete;
    SpawnerTestRig& operator=(const SpawnerTestRig&) = delete;

    // A spawn record of the test creature: the archetype's record as its "args", the spawner
    // block given, a ClassicAI controller unless another is named.
    nlohmann::json record(BehaviorType archetype, const nlohmann::json& spawner,
                          const std::string& controller = "ClassicAI") const;
    // The record's spawner on this rig's map, lists and pool (null when refused).
    std::unique_ptr<KRAISpawner> make(const nlohmann::json& spawnRecord, const std::string& name = "Test",
                                      std::int32_t huntableIndex = -1);

    std::string modelFile() const { return m_maps.modelPath().string(); }
    const std::shared_ptr<V2MapFile>& map() const { return m_maps.map(); }
    const std::shared_ptr<V2MapRscFile>& resources() const { return m_maps.resources(); }
    std::mt19937& random() { return m_random; }

    V2CarFilePreloader preloader;
    std::unique_ptr<KRAIEntityPool> pool;
    KRAISpawner::CreatureList creatures;
    KRAISpawner::BodyList bodies;
    KRDensityMeter meter;

private:
    std::mt19937 m_random;
};

} // namespace krtest
