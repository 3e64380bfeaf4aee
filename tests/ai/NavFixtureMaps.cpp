#include "NavFixtureMaps.h"

#include "ai/KRNavData.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <span>

namespace krtest {

namespace {

std::shared_ptr<V2MapRscFile> fixtureResources()
{
    auto rsc = std::make_shared<V2MapRscFile>();
    RscFogZone lethal;
    lethal.danger = 1;
    lethal.altitude = 200.0f;
    rsc->setFogZones({lethal});
    KRWorldModel::ObjectInfo wallPost;
    wallPost.radius = 12 * 16;
    wallPost.yHi = 20 * 16;
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    models.push_back(std::make_unique<KRWorldModel>(wallPost));
    rsc->setWorldModels(std::move(models));
    return rsc;
}

void drawTerrain(LegacyMapWriter& writer, NavTerrain terrain)
{
    const bool lake = terrain == NavTerrain::Lake || terrain == NavTerrain::FogOverWater;
    for (int y = 0; y < kNavMapSide; ++y) {
        for (int x = 0; x < kNavMapSide; ++x) {
            if (lake && x >= kLakeFirst && x <= kLakeLast && y >= kLakeFirst && y <= kLakeLast) {
                writer.water(x, y, 0);
            }
            if (terrain == NavTerrain::Slope && x >= kSlopeFirst) {
                writer.height(x, y, static_cast<std::uint8_t>(std::min(x, kSlopeLast + 1) - kSlopeFirst));
            }
        }
    }
    const auto fogSquare = [&writer](int first, int last) {
        for (int hy = first / 2; hy <= last / 2; ++hy) {
            for (int hx = first / 2; hx <= last / 2; ++hx) {
                writer.fog(hx, hy, 1);
            }
        }
    };
    if (terrain == NavTerrain::FogOverWater) {
        fogSquare(kLakeFirst, kLakeLast);
    }
    if (terrain == NavTerrain::FogOverLand) {
        fogSquare(kFogLandFirst, kFogLandLast);
    }
    if (terrain == NavTerrain::ObjectWall) {
        for (int x = kWallFirst; x <= kWallLast; x += 2) {
            writer.object(x, kWallRow, 1);
        }
    }
}

} // namespace

NavFixtureMap makeNavFixtureMap(NavTerrain terrain)
{
    LegacyMapWriter writer(KRMapType::Small);
    drawTerrain(writer, terrain);
    const std::string bytes = writer.bytes();
    NavFixtureMap fixture;
    fixture.rsc = fixtureResources();
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    fixture.map = std::make_shared<V2MapFile>(KRMapType::Small, view, navTerrainName(terrain) + ".map", fixture.rsc, false);
    if (terrain == NavTerrain::Slope) {
        for (int y = 0; y < kNavMapSide; ++y) {
            for (int x = kSlopeFirst; x <= kSlopeLast; ++x) {
                fixture.map->setGroundLevelAt(x, y, fixture.map->getHeightAt(x + y * kNavMapSide), 40.0f);
            }
        }
    }
    return fixture;
}

std::string navTerrainName(NavTerrain terrain)
{
    switch (terrain) {
    case NavTerrain::Flat: return "flat";
    case NavTerrain::Slope: return "slope";
    case NavTerrain::Lake: return "lake";
    case NavTerrain::FogOverWater: return "fog-over-water";
    case NavTerrain::FogOverLand: return "fog-over-land";
    case NavTerrain::ObjectWall: return "object-wall";
    }
    return "?";
}

KRNavData navPipelineGrid(const std::vector<std::string>& rows, int hazardRadius)
{
    KRNavData grid;
    testing::internal::CaptureStdout();
    grid.initAndRunPipeline(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), navFlagsFrom(rows),
                            hazardRadius);
    testing::internal::GetCapturedStdout();
    return grid;
}

} // namespace krtest
