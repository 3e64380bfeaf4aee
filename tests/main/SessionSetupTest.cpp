// The session's settings from the working configuration: map files only when a map is named, the
// day cycle, and the weather with its calibration-room, rain-switch and rain-sound rules; the
// loaded world's objects with their overrides and billboard impostors.
#include "SessionDoubles.h"
#include "config/KRGameConfiguration.h"
#include "legacy/KRMapType.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "main/KRSessionRecord.h"
#include "main/KRSessionSetup.h"
#include "legacy/assets/V2MapFile.h"
#include "mods/KRModLoader.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/core/KRWorldModel.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Weather = KRGameConfiguration::WeatherConfig;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct SessionSetup : testing::Test {
    krtest::DrivenProcess driven;
    KRSessionRecord session;
    krtest::TempDirectory base;

    void SetUp() override { driven.process.config.basePath = base.path().string() + "/"; }

    std::string configure()
    {
        CaptureStdout();
        KRSessionSetup::configure(driven.process, session);
        return GetCapturedStdout();
    }
};

TEST_F(SessionSetup, MapFilesAreTakenOnlyWhenTheConfigurationNamesAMap)
{
    KRGameConfiguration& config = driven.process.config;
    config.map.mapPath = config.basePath;   // what resolving an empty name gives
    configure();
    EXPECT_EQ(session.mapPath, "");
    EXPECT_EQ(session.rscPath, "");

    config.map.map = "ISLAND.MAP";
    config.map.mapPath = config.basePath + "ISLAND.MAP";
    config.map.rscPath = config.basePath + "ISLAND.RSC";
    config.map.type = 3;
    configure();
    EXPECT_EQ(session.mapPath, config.map.mapPath);
    EXPECT_EQ(session.rscPath, config.map.rscPath);
    EXPECT_EQ(session.mapType, 3);
}

TEST_F(SessionSetup, TheDayCycleRunsWhenTheConfigurationTurnsItOn)
{
    driven.process.config.sun.dayLengthMinutes = 24.0f;
    configure();
    EXPECT_EQ(session.dayCycle, 0.0f);
    driven.process.config.dayCycles = true;
    configure();
    EXPECT_EQ(session.dayCycle, 24.0f);
}

TEST_F(SessionSetup, TheCalibrationRoomIsClearAndRainRunsDryWithRainOff)
{
    driven.process.weather.type = Weather::Snow;
    driven.process.weather.windStrength = 3.0f;
    driven.process.handOver.hdrRoom = true;
    EXPECT_EQ(configure(), "[Session] Weather for HDR calibration: forced clear\n");
    EXPECT_EQ(session.weather.type, Weather::None);
    EXPECT_EQ(session.weather.windStrength, 0.0f);
    EXPECT_FALSE(session.weather.fogEnabled);

    driven.process.handOver.hdrRoom = false;
    driven.process.weather.type = Weather::Rain;
    driven.process.config.video.rainEnabled = false;
    EXPECT_EQ(configure(), "[Weather] Rain suppressed by video.rainEnabled = false (session weather override)\n");
    EXPECT_EQ(session.weather.type, Weather::None);
}

TEST_F(SessionSetup, RainWithoutItsOwnSoundTakesTheGamesRainSoundWhenItExists)
{
    driven.process.weather.type = Weather::Rain;
    configure();
    EXPECT_EQ(session.weather.rainAmbient, "");

    krtest::writeFile(base / "game" / "audio" / "rain.wav", "RIFF");
    configure();
    EXPECT_EQ(session.weather.rainAmbient, (base / "game" / "audio" / "rain.wav").string());

    driven.process.weather.rainAmbient = "storm.wav";
    configure();
    EXPECT_EQ(session.weather.rainAmbient, "storm.wav");
}

TEST_F(SessionSetup, WorldObjectsTakeTheirOverridesThenImpostorsBakedWithTheConfiguredShaderFolder)
{
    krtest::RecordingDevice device;
    KRTexture::setDevice(&device);
    KRGeometry::setShaderDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    {
        krtest::LegacyRscWriter writer(0);
        writer.texture(0x03E0).model(krtest::LegacyRscModelWriter::block({8, 8, 8}, 0x7C00));
        const auto path = writer.writeTo(base / "AREA.RSC");
        CaptureStdout();
        session.rsc = std::make_shared<V2MapRscFile>(device, KRMapType::V2, path.string(), base.path().string(), "");
        GetCapturedStdout();
        driven.process.config.modelWind = KRGeometrySettings{base.path().string() + "/install/"};
        driven.process.config.map.objectOverrides[0].hidden = true;

        // A program from the configured folder that fails to build leaves every model without its picture.
        device.refuseProgramsNaming = base.path().string() + "/install/shaders/impostor_bake.fs";
        CaptureStdout();
        KRSessionSetup::prepareWorldObjects(device, driven.process, session);
        EXPECT_THAT(GetCapturedStdout(), testing::HasSubstr("[Impostor] Shader unavailable, skipping bake: "));
        const KRWorldModel& model = *session.rsc->getWorldModel(0);
        EXPECT_TRUE(model.hidden);
        EXPECT_FALSE(model.impostorReady);

        device.refuseProgramsNaming.clear();
        CaptureStdout();
        KRSessionSetup::prepareWorldObjects(device, driven.process, session);
        EXPECT_THAT(GetCapturedStdout(), testing::HasSubstr("[Impostor] Baked 1/1 billboard impostors at 256x256\n"));
        EXPECT_TRUE(model.impostorReady);
        session.rsc.reset();
    }
    KRGeometry::clearAllCaches();
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRGeometry::setShaderDevice(nullptr);
    KRTexture::setDevice(nullptr);
}

} // namespace

namespace {

struct TerrainModSetup : testing::Test {
    krtest::DrivenProcess driven;
    KRSessionRecord session;
    krtest::TempDirectory folder;

    void SetUp() override
    {
        session.mapPath = (folder / "ISLAND.MAP").string();
        session.rsc = std::make_shared<V2MapRscFile>();
        const std::string bytes = krtest::LegacyMapWriter(KRMapType::Small).fillHeight(20).bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        session.map = std::make_shared<V2MapFile>(KRMapType::Small, std::span<const std::uint8_t>(data, bytes.size()),
                                                  "ISLAND.MAP", session.rsc, false);
    }
};

TEST_F(TerrainModSetup, TheMapsFileAndTheModsPatchAreWrittenIntoTheMapWithTheirWater)
{
    krtest::writeFile(folder / "ISLAND.json", R"({"version": 5,
        "modifications": [{"x": 1, "z": 1, "delta": 3, "original": 20}],
        "waterModifications": [{"x": 2, "z": 2, "waterIndex": 4, "originalIndex": 0}]})");
    driven.process.modLoader = std::make_unique<KRModLoader>();
    driven.process.modLoader->content.mapTerrainModifications[KRModLoader::mapKeyForFile(session.mapPath)] =
        nlohmann::json::parse(R"({"version": 5, "modifications": [{"x": 1, "z": 1, "delta": 2}]})");
    CaptureStdout();
    KRSessionSetup::applyTerrainModifications(driven.process, session);
    GetCapturedStdout();
    ASSERT_NE(driven.process.gameModeModSystem, nullptr);
    EXPECT_EQ(session.map->getRawHeightAt(1 + 256), 25) << "the file's delta and the patch's add up";
    EXPECT_EQ(session.map->getWaterAt(2 + 2 * 256), 4);
}

TEST_F(TerrainModSetup, WithoutFileOrPatchNoOverlayIsMade)
{
    KRSessionSetup::applyTerrainModifications(driven.process, session);
    EXPECT_EQ(driven.process.gameModeModSystem, nullptr);
    EXPECT_EQ(session.map->getRawHeightAt(1 + 256), 20);
}

} // namespace
