#include "support/CreatureTestWorld.h"

#include "support/LegacyMapWriter.h"
#include "support/LegacyRscModelWriter.h"
#include "support/LegacyRscWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace krtest {

namespace {

constexpr std::uint16_t kNoWayFlag = 0x20;
constexpr int kFeatureMin = 64, kFeatureMax = 191;   // rows of the NOWAY band and the wall
constexpr std::array<int, 3> kBlockedColumns{40, 60, 80};

// Ground rising west to east: gently, then flat, then a cliff up to the top height.
std::uint8_t slopeHeight(int x)
{
    using W = CreatureTestWorld;
    if (x < W::kGentleSlopeEnd) {
        return static_cast<std::uint8_t>(W::kGround + x / 4);
    }
    const int shelf = W::kGround + W::kGentleSlopeEnd / 4;
    if (x < W::kCliffStart) {
        return static_cast<std::uint8_t>(shelf);
    }
    return static_cast<std::uint8_t>(std::min(255, shelf + (x - W::kCliffStart + 1) * 8));
}

LegacyMapWriter mapBytes(CreatureTestWorld::Map map)
{
    using W = CreatureTestWorld;
    LegacyMapWriter writer(W::mapType(map));
    writer.fillHeight(W::kGround);
    const int side = writer.side();
    switch (map) {
    case W::Map::Flat:
    case W::Map::Large: break;
    case W::Map::Slopes:
        for (int x = 0; x < side; ++x) {
            for (int y = 0; y < side; ++y) writer.height(x, y, slopeHeight(x));
        }
        break;
    case W::Map::Water:
        for (int x = W::kLakeMin; x <= W::kLakeMax; ++x) {
            for (int y = W::kLakeMin; y <= W::kLakeMax; ++y) writer.height(x, y, W::kLakeBed).water(x, y, 0);
        }
        break;
    case W::Map::NoWayAndBlocked:
        for (int y = kFeatureMin; y <= kFeatureMax; ++y) writer.flags(W::kNoWayColumn, y, kNoWayFlag);
        for (int x : kBlockedColumns) writer.object(x, W::kBlockedRow, W::kBlockObject);
        break;
    case W::Map::ObjectWall:
        for (int y = kFeatureMin; y <= kFeatureMax; ++y) writer.object(W::kWallColumn, y, W::kBlockObject);
        break;
    }
    return writer;
}

LegacyRscWriter rscBytes(CreatureTestWorld::Map map)
{
    LegacyRscWriter writer(static_cast<int>(CreatureTestWorld::mapType(map)));
    writer.texture(0x3DEF).model(LegacyRscModelWriter::block({16.0f, 48.0f, 16.0f}, 0x4210));
    if (map == CreatureTestWorld::Map::Water) {
        writer.water(0, CreatureTestWorld::kWaterLevel, 0.5f, 0x304050);
    }
    return writer;
}

const char* archetypeName(BehaviorType type)
{
    switch (type) {
    case BehaviorType::AGGRESSIVE_PREDATOR: return "AGGRESSIVE_PREDATOR";
    case BehaviorType::APEX_PREDATOR: return "APEX_PREDATOR";
    case BehaviorType::DEFENSIVE_CHARGER: return "DEFENSIVE_CHARGER";
    case BehaviorType::PURE_HERBIVORE: return "PURE_HERBIVORE";
    case BehaviorType::FLYING_AMBIENT: return "FLYING_AMBIENT";
    case BehaviorType::WATER_AMBIENT: break;
    }
    return "WATER_AMBIENT";
}

// frames poses of the rigid body: legs swinging by up to swingDeg, the body lifted by up to lift
// halfway through the clip.
std::vector<std::vector<glm::vec3>> clipFrames(int frames, float swingDeg, float lift)
{
    std::vector<std::vector<glm::vec3>> poses;
    for (int f = 0; f < frames; ++f) {
        const float phase = static_cast<float>(f) / static_cast<float>(frames);
        const float swing = swingDeg * std::sin(phase * 2.0f * 3.14159265f);
        poses.push_back(LegacyCarWriter::rigidBodyPose(swing, -swing, lift * std::sin(phase * 3.14159265f)));
    }
    return poses;
}

} // namespace

CreatureTestWorld::CreatureTestWorld(std::filesystem::path folder) : m_folder(std::move(folder)) {}

KRMapType CreatureTestWorld::mapType(Map map) { return map == Map::Large ? KRMapType::V2 : KRMapType::Small; }

const char* CreatureTestWorld::mapName(Map map)
{
    switch (map) {
    case Map::Flat: return "FLAT";
    case Map::Slopes: return "SLOPES";
    case Map::Water: return "WATER";
    case Map::NoWayAndBlocked: return "NOWAY";
    case Map::ObjectWall: return "WALL";
    case Map::Large: break;
    }
    return "LARGE";
}

int CreatureTestWorld::side(Map map) { return map == Map::Large ? 1024 : 256; }

std::filesystem::path CreatureTestWorld::writeMap(Map map) const
{
    const std::filesystem::path path = m_folder / (std::string(mapName(map)) + ".MAP");
    mapBytes(map).writeTo(path);
    rscBytes(map).writeTo(rscPathOf(path));
    return path;
}

std::filesystem::path CreatureTestWorld::rscPathOf(const std::filesystem::path& mapPath)
{
    return std::filesystem::path(mapPath).replace_extension(".RSC");
}

std::filesystem::path CreatureTestWorld::writeModel() const
{
    return creatureModel().writeTo(m_folder / "CREATURE.CAR");
}

LegacyCarWriter CreatureTestWorld::creatureModel()
{
    std::vector<std::int16_t> tone(64);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(800 * std::sin(static_cast<double>(i) * 0.2));
    }
    // The rigid body brings IDLE, WALK and RUN with the sounds 0 … 2.
    LegacyCarWriter writer = LegacyCarWriter::rigidBody();
    writer.name("Creature")
        .animation("DIE", 10, clipFrames(8, 0.0f, -10.0f), 3)
        .animation("EAT", 8, clipFrames(8, 5.0f, -4.0f), 4)
        .animation("JUMP", 12, clipFrames(8, 40.0f, 12.0f), 5)
        .animation("SLEEP", 4, clipFrames(4, 0.0f, -8.0f), 6)
        .animation("SWIM", 12, clipFrames(12, 20.0f, -6.0f), 7)
        .animation("STUN", 6, clipFrames(6, 10.0f, 0.0f), 8);
    writer.sound("Death", tone).sound("Chew", tone).sound("Leap", tone).sound("Snore", tone).sound("Splash", tone)
        .sound("Daze", tone);
    return writer;
}

nlohmann::json CreatureTestWorld::record(BehaviorType archetype)
{
    nlohmann::json animations = nlohmann::json::object();
    for (const char* clip : kClips) {
        if (std::string(clip) != "IDLE") {
            animations[clip] = clip;
        }
    }
    nlohmann::json json = {
        {"name", std::string("Test") + archetypeName(archetype)},
        {"behaviorType", archetypeName(archetype)},
        {"weight", 1.0},
        {"idleAnims", {"IDLE"}},
        {"animations", animations},
    };
    if (archetype == BehaviorType::WATER_AMBIENT) {
        json["behavior"] = {{"waterMinDepth", 2}};
    }
    return json;
}

} // namespace krtest
