#include "SteeringFixtureMaps.h"

#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "world/core/KRWorldModel.h"

#include <span>
#include <string>

namespace krtest {

namespace {

constexpr std::uint8_t kGroundRaw = 32;
constexpr std::int32_t kLakeLevelRaw = 40;

std::shared_ptr<V2MapRscFile> steeringResources()
{
    auto rsc = std::make_shared<V2MapRscFile>();
    KRWaterEntity lake;
    lake.level = kLakeLevelRaw;
    rsc->setWaterBodies({lake});
    KRWorldModel::ObjectInfo bushInfo;
    bushInfo.radius = 40 * 16;
    bushInfo.yHi = 25 * 16;
    bushInfo.flags = 0x80;
    auto bush = std::make_unique<KRWorldModel>(bushInfo);
    bush->foliageShare = 0.5f;
    bush->boundsMin = {-512.0f, 0.0f, -512.0f};   // model units: a canopy of radius 32 world units
    bush->boundsMax = {512.0f, 400.0f, 512.0f};   // and 25 high
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    models.push_back(std::move(bush));
    rsc->setWorldModels(std::move(models));
    return rsc;
}

void drawFeature(LegacyMapWriter& writer, SteeringTerrain terrain)
{
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (terrain == SteeringTerrain::Ramp && x >= kRampFirst) {
                writer.height(x, y, static_cast<std::uint8_t>(kGroundRaw + 5 * (std::min(x, kRampLast + 1) - kRampFirst)));
            }
            const bool lake = x >= kSteerLakeFirst && x <= kSteerLakeLast && y >= kSteerLakeFirst && y <= kSteerLakeLast;
            if (terrain == SteeringTerrain::Lake && lake) {
                writer.water(x, y, 0);
                writer.height(x, y, x <= kDeepLast ? 20 : 38);
            }
        }
    }
    if (terrain == SteeringTerrain::LeafyWall) {
        for (int x = kLeafyFirst; x <= kLeafyLast; x += 2) {
            writer.object(x, kLeafyRow, 1).objectHeight(x, kLeafyRow, 6);
        }
    }
}

} // namespace

SteeringMap makeSteeringMap(SteeringTerrain terrain)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.fillHeight(kGroundRaw);
    drawFeature(writer, terrain);
    const std::string bytes = writer.bytes();
    SteeringMap fixture;
    fixture.rsc = steeringResources();
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    fixture.map = std::make_shared<V2MapFile>(KRMapType::Small, view, "steering.map", fixture.rsc, false);
    if (terrain == SteeringTerrain::Ramp) {
        for (int y = 0; y < 256; ++y) {
            for (int x = kRampFirst; x <= kRampLast; ++x) {
                fixture.map->setGroundLevelAt(x, y, fixture.map->getHeightAt(x + y * 256), kRampTableAngle);
            }
        }
    }
    return fixture;
}

} // namespace krtest
