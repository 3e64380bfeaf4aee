// Ground fog zones of a map: the zone table, the smoothed weights the CPU keeps, the zone under
// a world position and how deep the camera stands in it.
#include "TerrainMapFixture.h"

#include "world/KRTerrainFog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <stb_image_write.h>

namespace {

using krtest::LegacyMapWriter;

RscFogZone zoneRecord(std::int32_t rgb, float altitude)
{
    RscFogZone zone;
    zone.rgb = rgb;
    zone.altitude = altitude;
    zone.transparency = 0.25f;
    zone.hlimit = 300.0f;
    return zone;
}

struct TerrainFogTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    krtest::RecordingDevice& device = fixture.device;
};

std::uint16_t halfAt(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    return static_cast<std::uint16_t>(bytes.at(index * 2) | (bytes.at(index * 2 + 1) << 8));
}

TEST_F(TerrainFogTest, ZonesZeroAndFiveOnlyMakeSixWithTheGapsAtTheirResetValues)
{
    std::vector<RscFogZone> records(6, zoneRecord(0, 0.0f));
    records[5] = zoneRecord(0x336699, 50.0f);
    fixture.resources->setFogZones(records);
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).fog(1, 1, 1).fog(10, 10, 6).height(21, 21, 10));
    KRTerrainFog fog(device, *map, fixture.resources);
    fog.createFogMapTexture();

    ASSERT_EQ(fog.numFogZones(), 6);
    for (int gap = 1; gap <= 4; ++gap) {
        const KRTerrainFog::Zone& zone = fog.zones()[static_cast<std::size_t>(gap)];
        EXPECT_EQ(zone.color, glm::vec3(1.0f));
        EXPECT_EQ(zone.limit, 10000.0f);
        EXPECT_EQ(zone.maxOpacity, 0.0f);
    }
    const KRTerrainFog::Zone& five = fog.zones()[5];
    EXPECT_NEAR(five.color.r, 0x99 / 255.0f, 1e-6f);
    EXPECT_NEAR(five.color.b, 0x33 / 255.0f, 1e-6f);
    EXPECT_EQ(five.altitude, 4.0f * 50.0f) << "second-game ceiling: height scale x altitude";
    EXPECT_EQ(five.groundLevel, 40.0f) << "terrain height of cell (21, 21)";
    EXPECT_EQ(five.maxOpacity, 1.0f);

    const std::size_t layer = static_cast<std::size_t>(fog.fogMapWidth() * fog.fogMapHeight());
    ASSERT_EQ(fog.fogWeightsCPU().size(), layer * 6);
    EXPECT_TRUE(std::all_of(fog.fogWeightsCPU().begin() + static_cast<std::ptrdiff_t>(layer),
                            fog.fogWeightsCPU().begin() + static_cast<std::ptrdiff_t>(layer * 5),
                            [](float w) { return w == 0.0f; }));
    // One fog cell blurred by a 9-tap box twice: 1/81 at the cell itself.
    const std::size_t at = 1 + 1 * static_cast<std::size_t>(fog.fogMapWidth());
    EXPECT_NEAR(fog.fogWeightsCPU()[at], 1.0f / 81.0f, 1e-6f);

    const auto weights = device.last("Terrain fog weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->desc.kind, KRRhiTexture2DArray);
    EXPECT_EQ(weights->desc.depth, 6);
    EXPECT_EQ(halfAt(weights->uploads.at({0, 0}), at), 0x2252) << "1/81 as a half float";
    EXPECT_EQ(halfAt(weights->uploads.at({0, 5}), 10 + 10 * static_cast<std::size_t>(fog.fogMapWidth())), 0x2252);
    for (int gap = 1; gap <= 4; ++gap) {
        const auto& layer = weights->uploads.at({0, gap});
        EXPECT_TRUE(std::all_of(layer.begin(), layer.end(), [](std::uint8_t b) { return b == 0; })) << gap;
    }
    const auto fogMap = device.last("Terrain fog map");
    EXPECT_EQ(fogMap->uploads.at({0, 0}).at(at), 1);
    EXPECT_EQ(fogMap->desc.format, KRRhiFormat::R8);
}

TEST_F(TerrainFogTest, AMapWithoutFogHasNoZonesAndADummyWeightTexture)
{
    const auto map = fixture.loadFlat();
    KRTerrainFog fog(device, *map, fixture.resources);
    fog.createFogMapTexture();

    EXPECT_EQ(fog.numFogZones(), 0);
    EXPECT_TRUE(fog.fogWeightsCPU().empty());
    ASSERT_NE(fog.fogWeights(), nullptr);
    EXPECT_EQ(fog.fogWeights()->desc().width, 1);
    EXPECT_EQ(fog.fogWeights()->desc().format, KRRhiFormat::R16F);
    EXPECT_EQ(device.last("Terrain fog weights (none)")->uploads.at({0, 0}), std::vector<std::uint8_t>(2, 0));
}

TEST_F(TerrainFogTest, ZoneUnderAWorldPositionTruncatesTowardZero)
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int j = 4; j < 8; ++j) {
        writer.fog(0, j, 3).fog(1, j, 3);   // two fog columns, so the border scrub keeps them
    }
    const auto map = fixture.load(writer);
    KRTerrainFog fog(device, *map, fixture.resources);
    fog.createFogMapTexture();

    const float z = 5 * 32.0f + 8.0f;
    EXPECT_EQ(fog.getFogIndexAtWorldPos(-5.0f, z), 2) << "x = -5 lies in column 0";
    EXPECT_EQ(fog.getFogIndexAtWorldPos(-17.0f, z), -1);
    EXPECT_EQ(fog.getFogIndexAtWorldPos(40.0f, z), 2) << "column 2 is fog cell 1";
    EXPECT_EQ(fog.getFogIndexAtWorldPos(70.0f, z), -1) << "column 4 is fog cell 2";
    EXPECT_EQ(fog.getFogIndexAtWorldPos(16.0f * 256.0f, z), -1);
}

TEST_F(TerrainFogTest, CameraDepthIsOneDeepInsideAZoneAndZeroOutsideOrWithFogOff)
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int j = 0; j < 30; ++j) {
        for (int i = 0; i < 30; ++i) {
            writer.fog(i, j, 1);
        }
    }
    fixture.resources->setFogZones({zoneRecord(0xFFFFFF, 20.0f)});
    const auto map = fixture.load(writer);
    KRTerrainFog fog(device, *map, fixture.resources);
    fog.createFogMapTexture();
    fog.fogEnabled = true;

    fog.precomputeCameraFogData({15 * 32.0f, 100.0f, 15 * 32.0f});
    EXPECT_EQ(fog.cameraFogIndex(), 0);
    EXPECT_FLOAT_EQ(fog.cameraZoneDepth(), 1.0f);

    fog.precomputeCameraFogData({30 * 32.0f + 8.0f, 100.0f, 15 * 32.0f});
    EXPECT_EQ(fog.cameraFogIndex(), -1);
    EXPECT_EQ(fog.cameraZoneDepth(), 0.0f);

    fog.fogEnabled = false;
    fog.precomputeCameraFogData({15 * 32.0f, 100.0f, 15 * 32.0f});
    EXPECT_EQ(fog.cameraFogIndex(), -1);
    EXPECT_EQ(fog.cameraZoneDepth(), 0.0f);
    EXPECT_EQ(fog.sampleFogWeightCPU(3, 0.0f, 0.0f), 0.0f) << "a zone without a layer";
}

TEST_F(TerrainFogTest, FirstGameCeilingAddsFortyEightBeforeScaling)
{
    fixture.resources->setFogZones({zoneRecord(0, 30.0f)});
    const std::string bytes = LegacyMapWriter(1).fog(2, 2, 1).bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    V2MapFile map(KRMapType::V1, std::span<const std::uint8_t>(data, bytes.size()), "V1.MAP", fixture.resources, false);
    KRTerrainFog fog(device, map, fixture.resources);
    fog.createFogMapTexture();

    ASSERT_GE(fog.numFogZones(), 1);
    EXPECT_EQ(fog.zones()[0].altitude, 2.0f * (30.0f + 48.0f));
}

void writePng(const std::filesystem::path& path, int width, int height, std::uint8_t value)
{
    const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), value);
    stbi_write_png(path.string().c_str(), width, height, 4, pixels.data(), width * 4);
}

TEST_F(TerrainFogTest, NoiseImagesMakeTheFieldsArrayOnlyWhenTheirSizesMatch)
{
    const auto map = fixture.loadFlat();
    KRTerrainFog fog(device, *map, fixture.resources);
    const auto noise = fixture.folder / "fog_noise.png";
    const auto flow = fixture.folder / "fog_flow.png";
    const auto smallFlow = fixture.folder / "fog_flow_small.png";
    writePng(noise, 16, 16, 10);
    writePng(flow, 16, 16, 20);
    writePng(smallFlow, 8, 8, 20);

    EXPECT_FALSE(fog.loadFogNoiseTextures((fixture.folder / "missing.png").string(), flow.string()));
    EXPECT_FALSE(fog.fogNoiseLoaded());

    ASSERT_TRUE(fog.loadFogNoiseTextures(noise.string(), flow.string()));
    EXPECT_TRUE(fog.fogNoiseLoaded());
    ASSERT_NE(fog.fogFieldsArray(), nullptr);
    const auto fields = device.last("Terrain fog fields");
    EXPECT_EQ(fields->desc.depth, 2);
    EXPECT_EQ(fields->uploads.at({0, 1}).front(), 20) << "flow in layer 1";
    EXPECT_EQ(fields->mipGenerations, 1);

    ASSERT_TRUE(fog.loadFogNoiseTextures(noise.string(), smallFlow.string()));
    EXPECT_EQ(fog.fogFieldsArray(), nullptr) << "sizes differ: no fields array";
    EXPECT_TRUE(fog.fogNoiseLoaded());
}

} // namespace
