// The files a creature needs, generated for tests: maps with their resource files (flat ground,
// slopes, a lake, NOWAY and object-blocked tiles, a wall of world objects, a full-size map), a
// creature model with every clip the behaviours ask for and a sound on each, and one record per
// behaviour archetype. The facts the maps are made of are constants here for tests to aim at.
#pragma once
#include "ai/BehaviorType.h"
#include "legacy/KRMapType.h"
#include "support/LegacyCarWriter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace krtest {

class CreatureTestWorld {
public:
    enum class Map { Flat, Slopes, Water, NoWayAndBlocked, ObjectWall, Large };
    static constexpr std::array<Map, 6> kMaps{Map::Flat, Map::Slopes, Map::Water, Map::NoWayAndBlocked,
                                              Map::ObjectWall, Map::Large};
    static constexpr std::array<BehaviorType, 6> kArchetypes{
        BehaviorType::AGGRESSIVE_PREDATOR, BehaviorType::APEX_PREDATOR, BehaviorType::DEFENSIVE_CHARGER,
        BehaviorType::PURE_HERBIVORE,      BehaviorType::FLYING_AMBIENT, BehaviorType::WATER_AMBIENT};
    // The clips of the model, each with its own sound (named after the clip, "Walk" for WALK).
    static constexpr std::array<const char*, 9> kClips{"IDLE", "WALK", "RUN",   "DIE", "EAT",
                                                       "JUMP", "SLEEP", "SWIM", "STUN"};

    // Raw map heights (the .MAP height bytes) and places, in tiles.
    static constexpr std::uint8_t kGround = 32;        // every map's ground outside its feature
    static constexpr int kGentleSlopeEnd = 128;        // Slopes: x below rises one step per 4 tiles
    static constexpr int kCliffStart = 160;            // Slopes: from x 160 up 8 steps a tile, to 255
    static constexpr int kLakeMin = 96, kLakeMax = 159;   // Water: the lake's square (both ends in)
    static constexpr std::uint8_t kLakeBed = 8;        // Water: ground under the lake
    static constexpr std::int32_t kWaterLevel = 40;    // Water: the lake's surface
    static constexpr int kNoWayColumn = 128;           // NoWayAndBlocked: NOWAY for y 64 … 191
    static constexpr int kBlockedRow = 100;            // NoWayAndBlocked: objects at x 40, 60, 80
    static constexpr int kWallColumn = 128;            // ObjectWall: objects for y 64 … 191
    static constexpr std::uint16_t kBlockObject = 0;   // the block model's index in every .RSC

    // Files are written below folder, which must exist while they are used.
    explicit CreatureTestWorld(std::filesystem::path folder);

    static KRMapType mapType(Map map);   // Small (256 tiles a side); Large is the 1024 V2 layout
    static const char* mapName(Map map);
    static int side(Map map);

    // Writes "<name>.MAP" and "<name>.RSC" and returns the .MAP path; the .RSC is beside it.
    std::filesystem::path writeMap(Map map) const;
    static std::filesystem::path rscPathOf(const std::filesystem::path& mapPath);
    // Writes "CREATURE.CAR" and returns its path.
    std::filesystem::path writeModel() const;

    static LegacyCarWriter creatureModel();
    // The record of a creature of the archetype as a mod would give it: its name is "Test"
    // followed by the archetype, its clips those of creatureModel().
    static nlohmann::json record(BehaviorType archetype);

private:
    std::filesystem::path m_folder;
};

} // namespace krtest
