// Loading resource files written by the fixture writer: both layouts with every block as
// written, the count limits at their boundaries, hostile and truncated files, refused model
// records and unplayable sounds.
#include "ScopedTextureDevice.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "legacy/libZQ2Sound.h"
#include "audio/core/KRAudioSource.h"
#include "legacy/KRAnimation.h"
#include "support/DdsWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/core/KRWorldModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <stdexcept>

namespace {

using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using testing::HasSubstr;

struct RscFixture : testing::Test {
    krtest::TempDirectory folder;
    krtest::ScopedTextureDevice textures;
    krtest::ModelDeviceScope models;   // the world models' drawable geometry
    // Loads read the file's bytes without building images, as a program that only checks files.
    bool checkOnly = false;

    std::unique_ptr<V2MapRscFile> load(const LegacyRscWriter& writer, KRMapType type = KRMapType::V2,
                                       std::size_t dropLast = 0)
    {
        if (checkOnly) {
            std::string bytes = writer.bytes();
            bytes.resize(bytes.size() - std::min(dropLast, bytes.size()));
            const krtest::ScopedValue<bool> withoutImages(V2MapRscFile::s_buildImages, false);
            const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            return std::make_unique<V2MapRscFile>(textures.device, type, file, "AREA.RSC", folder.path().string());
        }
        const auto path = writer.writeTo(folder / "AREA.RSC", dropLast);
        return std::make_unique<V2MapRscFile>(textures.device, type, path.string(), folder.path().string());
    }

    // The message of the failure loading the file raises, and whether it was an I/O failure.
    std::pair<std::string, bool> refusal(const LegacyRscWriter& writer, KRMapType type = KRMapType::V2,
                                         std::size_t dropLast = 0)
    {
        try {
            load(writer, type, dropLast);
        } catch (const std::ios_base::failure& failure) {
            return {failure.what(), true};
        } catch (const std::runtime_error& failure) {
            return {failure.what(), false};
        }
        return {"loaded", false};
    }
};

std::vector<std::int16_t> tone(std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(i * 100);
    }
    return samples;
}

LegacyRscWriter::AmbientArea areaWithEnvironment(std::int32_t rsfxCount, std::int32_t frequency, std::uint16_t environment = 2)
{
    LegacyRscWriter::AmbientArea result;
    result.samples = tone(8);
    result.rsfxCount = rsfxCount;
    for (int row = 0; row < 16; ++row) {
        result.rows.push_back({0, 200, row == 0 ? frequency : 5, static_cast<std::uint16_t>(row == 0 ? environment : 0),
                               static_cast<std::uint16_t>(row % 2)});
    }
    return result;
}

LegacyRscWriter secondGameFile()
{
    LegacyRscWriter writer(0);
    writer.skyColours({200, 100, 50}, {90, 140, 230}, {5, 6, 7})
        .texture(0x03E0)
        .texture(0x7C00)
        .model(LegacyRscModelWriter::block({32, 64, 32}, 0x4210))
        .model(LegacyRscModelWriter::block({8, 8, 8}, 0x0010).animation(10, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}))
        .skyTexel(0, 0x1111)
        .skyTexel(1, 0x2222)
        .skyTexel(2, 0x3333)
        .fog(0x102030, 120.0f, 1, 0.5f, 300.0f)
        .randomSound(tone(10))
        .randomSound(tone(4))
        .ambientArea(areaWithEnvironment(3, 20))
        .water(1, 60, 0.75f, 0x405060)
        .water(2, 90, 0.25f, 0);
    return writer;
}

TEST_F(RscFixture, SecondGameFileLoadsEveryBlockAsWritten)
{
    const auto rsc = load(secondGameFile());

    ASSERT_EQ(rsc->getTextureCount(), 2);
    EXPECT_EQ(rsc->terrainPixels()[1][0], 0x7C00);
    ASSERT_NE(rsc->getTexture(0), nullptr);   // the atlas
    EXPECT_EQ(rsc->getTextureAtlasWidth(), 2);
    EXPECT_EQ(rsc->terrainTextures().layerCount(), 2);
    ASSERT_NE(rsc->getTexture(2), nullptr);
    EXPECT_EQ(rsc->getTexture(2)->getWidth(), 128);
    EXPECT_EQ(rsc->getTexture(3), nullptr);
    EXPECT_EQ(rsc->getTexture(-1), nullptr);

    ASSERT_EQ(rsc->getWorldModelCount(), 2);
    const KRWorldModel* block = rsc->getWorldModel(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->vertices().size(), 8u);
    EXPECT_EQ(block->faces().size(), 12u);
    EXPECT_EQ(block->getObjectInfo()->radius, 32);   // doubled
    EXPECT_EQ(block->getObjectInfo()->yHi, 128);
    EXPECT_FLOAT_EQ(block->skinOpaqueShare, 1.0f);
    EXPECT_FALSE(block->isAnimated());
    const KRWorldModel* animated = rsc->getWorldModel(1);
    ASSERT_NE(animated, nullptr);
    ASSERT_TRUE(animated->isAnimated());
    EXPECT_EQ(animated->animation()->getFrameCount(), 3);
    EXPECT_EQ(animated->animation()->getKps(), 10);
    EXPECT_EQ(animated->animation()->data()[2], -3);   // z mirrored like the vertices

    EXPECT_EQ(rsc->getSkyForTimeOfDay(1)->image().pixels()[0], 0x1111);
    EXPECT_EQ(rsc->getDaySky()->image().pixels()[65535], 0x2222);
    EXPECT_EQ(rsc->getSkyForTimeOfDay(2)->image().pixels()[0], 0x3333);
    EXPECT_EQ(rsc->getSkyForTimeOfDay(0), rsc->getDaySky());
    EXPECT_EQ(rsc->getFadeColor(), glm::vec4(90, 140, 230, 1));
    EXPECT_EQ(rsc->getDawnFadeColor(), glm::vec4(200, 100, 50, 1));
    EXPECT_EQ(rsc->getSkyForTimeOfDay(2)->skyColor(), glm::vec4(5, 6, 7, 1));
    EXPECT_EQ(rsc->getDaySky()->skyColor(), glm::vec4(90, 140, 230, 1));

    ASSERT_EQ(rsc->getFogCount(), 1);
    EXPECT_EQ(rsc->getFog(0).rgb, 0x102030);
    EXPECT_FLOAT_EQ(rsc->getFog(0).altitude, 120.0f);
    EXPECT_EQ(rsc->getFog(0).danger, 1);
    EXPECT_FLOAT_EQ(rsc->getFog(0).hlimit, 300.0f);

    ASSERT_EQ(rsc->randomSounds().size(), 2u);
    const libZQ2::Sound& first = *rsc->randomSounds()[0];
    EXPECT_EQ(first.getName(), "RndAudio");
    EXPECT_EQ(first.getWaveDataInternal(), tone(10));
    EXPECT_EQ(first.getLength(), 20u);
    EXPECT_EQ(first.getFrequency(), 22050u);
    EXPECT_EQ(first.getChannels(), 1);
    ASSERT_EQ(rsc->getAmbientAreaCount(), 1);
    EXPECT_EQ(rsc->getAmbientAudio(0)->getSound()->getWaveDataInternal(), tone(8));
    EXPECT_TRUE(rsc->getAmbientAudio(0)->isNoDistance());
    EXPECT_FLOAT_EQ(rsc->getAmbientAudio(0)->getGain(), 0.75f);
    EXPECT_EQ(rsc->getAmbientEnvironment(0), 2u);
    EXPECT_EQ(rsc->getAmbientArea(0)->rsfxCount, 3);
    EXPECT_THROW(rsc->getAmbientAudio(1), std::out_of_range);

    ASSERT_EQ(rsc->getWaterCount(), 2);
    EXPECT_EQ(rsc->getWater(1).level, 90);
    EXPECT_FLOAT_EQ(rsc->getWater(0).transparency, 0.75f);
    EXPECT_EQ(rsc->getWater(0).fogColor, 0x405060);
    EXPECT_EQ(rsc->findMatchingWater({2, 90, 0.0f, 0}), 1);
}

TEST_F(RscFixture, FirstGameFileHasOneSkyAndTwentyFourEmptyWaterSlots)
{
    LegacyRscWriter writer(1);
    writer.skyColours({1, 2, 3}, {40, 50, 60}, {7, 8, 9})
        .texture(0x001F)
        .model(LegacyRscModelWriter::block({16, 16, 16}, 0x7FFF))
        .skyTexel(1, 0x4444)
        .fog(0, 50.0f, 0, 1.0f, 0.0f)
        .randomSound(tone(6))
        .ambientArea(areaWithEnvironment(0, 0));
    const auto rsc = load(writer, KRMapType::V1);

    EXPECT_EQ(rsc->getTextureCount(), 1);
    ASSERT_NE(rsc->getWorldModel(0), nullptr);
    EXPECT_FALSE(rsc->getWorldModel(0)->spriteHasContent);   // no sprite bytes: 16384 black texels
    EXPECT_EQ(rsc->getDaySky()->image().pixels()[0], 0x4444);
    EXPECT_EQ(rsc->getDaySky()->skyColor(), glm::vec4(40, 50, 60, 1));
    EXPECT_EQ(rsc->getSkyForTimeOfDay(1), rsc->getDaySky());
    EXPECT_EQ(rsc->getSkyForTimeOfDay(2), rsc->getDaySky());
    EXPECT_EQ(rsc->getFadeColor(), glm::vec4(40, 50, 60, 1));
    EXPECT_EQ(rsc->getDawnFadeColor(), glm::vec4(40, 50, 60, 1));
    EXPECT_EQ(rsc->getFogCount(), 1);
    EXPECT_EQ(rsc->randomSounds().size(), 1u);

    EXPECT_EQ(rsc->getWaterCount(), 24);
    const KRWaterEntity lake{3, 70, 0.5f, 0};
    EXPECT_EQ(rsc->findMatchingWater(lake), -1);
    EXPECT_EQ(rsc->findMatchingWater(KRWaterEntity{}), -1);
    rsc->registerDynamicWater(lake);
    rsc->registerDynamicWater(lake);
    EXPECT_EQ(rsc->getWaterCount(), 25);
    EXPECT_EQ(rsc->findMatchingWater(lake), 24);
}

TEST_F(RscFixture, CountsAtTheirLimitsLoadAndOneMoreIsRefusedWithItsMessage)
{
    struct Case {
        const char* name;
        std::function<void(LegacyRscWriter&, int)> fill;
        int limit;
        const char* message;
    };
    const std::vector<Case> cases{
        {"fog", [](LegacyRscWriter& w, int n) { for (int i = 0; i < n; ++i) w.fog(0, 1, 0, 1, 0); }, 1024,
         "RSC file has invalid fog_count: 1025"},
        {"random", [](LegacyRscWriter& w, int n) { for (int i = 0; i < n; ++i) w.randomSound(tone(1)); }, 1024,
         "RSC file has invalid random_sounds_count: 1025"},
        {"ambient", [](LegacyRscWriter& w, int n) { for (int i = 0; i < n; ++i) w.ambientArea(areaWithEnvironment(1, 4)); }, 1024,
         "RSC file has invalid ambient_sounds_count: 1025"},
        {"water", [](LegacyRscWriter& w, int n) { for (int i = 0; i < n; ++i) w.water(i, i, 1, 0); }, 256,
         "RSC file has invalid water count: 257"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyRscWriter atLimit(0);
        c.fill(atLimit, c.limit);
        EXPECT_EQ(refusal(atLimit).first, "loaded");
        LegacyRscWriter over(0);
        c.fill(over, c.limit);
        over.count(c.name, c.limit + 1);
        EXPECT_EQ(refusal(over), std::make_pair(std::string(c.message), false));
    }
}

TEST_F(RscFixture, HostileFilesAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        LegacyRscWriter writer;
        std::size_t dropLast;
        const char* message;
        bool ioFailure;
    };
    auto with = [](std::function<void(LegacyRscWriter&)> change) {
        LegacyRscWriter writer = secondGameFile();
        change(writer);
        return writer;
    };
    const std::vector<Case> cases{
        {"texture count over the limit", with([](auto& w) { w.count("textures", 4097); }), 0,
         "RSC file has invalid header: texture_count=4097 model_count=2", false},
        {"negative texture count", with([](auto& w) { w.count("textures", -1); }), 0,
         "RSC file has invalid header: texture_count=-1 model_count=2", false},
        {"negative model count", with([](auto& w) { w.count("models", -5); }), 0,
         "RSC file has invalid header: texture_count=2 model_count=-5", false},
        {"more textures than the file holds", with([](auto& w) { w.count("textures", 4096); }), 0,
         "terrain textures", true},
        {"negative fog count", with([](auto& w) { w.count("fog", -2147483647 - 1); }), 0,
         "RSC file has invalid fog_count: -2147483648", false},
        {"negative sound length", with([](auto& w) { w.randomSoundRaw(-4, "abcd"); }), 0, "negative sound data", true},
        {"sound longer than the file", with([](auto& w) { w.randomSoundRaw(2147483647, "ab"); }), 0, "sound data",
         true},
        {"ambient sound longer than the file", with([](auto& w) { w.ambientAreaRaw(1 << 30, "", areaWithEnvironment(1, 1)); }), 0,
         "sound data", true},
        {"model vertices beyond the file",
         with([](auto& w) { w.model(LegacyRscModelWriter::block({1, 1, 1}, 1).headerCount("vertices", 60000)); }), 0,
         "world model record", true},
        {"animation frames beyond the file",
         with([](auto& w) {
             w.model(LegacyRscModelWriter::block({1, 1, 1}, 1).animation(5, {{0, 0, 0}}).headerCount("frames",
                                                                                                     2147483647));
         }),
         0, "animation frames", true},
        {"animation with a negative frame count",
         with([](auto& w) {
             w.model(LegacyRscModelWriter::block({1, 1, 1}, 1).animation(5, {{0, 0, 0}}).headerCount("frames", -9));
         }),
         0, "animation frames", true},
        {"cut inside the header", secondGameFile(), secondGameFile().bytes().size() - 6, "model count", true},
        {"cut inside the skies", secondGameFile(), 16384 + 600, "skies", true},
        {"cut inside the water", secondGameFile(), 3, "water bodies", true},
        {"cut inside an ambient table", with([](auto& w) { w.count("water", 0); }), 50, "ambient area", true},
    };
    // Reading without images keeps every check of the file.
    for (bool check : {false, true}) {
        checkOnly = check;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (check ? ", read without images" : ""));
            const auto [message, ioFailure] = refusal(c.writer, KRMapType::V2, c.dropLast);
            EXPECT_THAT(message, HasSubstr(c.message));
            EXPECT_EQ(ioFailure, c.ioFailure);
        }
    }
}

// Read without images, a file yields everything else as a full load does, and nothing is made
// on the render device: no terrain textures, model skins or sprites, skies or starfield.
TEST_F(RscFixture, WithoutImagesEverythingElseLoadsAndNoTextureIsMade)
{
    std::filesystem::create_directories(folder / "GAME/Images/Sky");
    krtest::DdsWriter("DXT1", 8, 8).levelsOf(std::string(8, '\x11')).writeTo(folder / "GAME/Images/Sky/STARS_MILKYWAY.DDS");
    for (KRMapType type : {KRMapType::V2, KRMapType::V1}) {
        SCOPED_TRACE(static_cast<int>(type));
        LegacyRscWriter writer = type == KRMapType::V1 ? LegacyRscWriter(1) : secondGameFile();
        writer.texture(0x001F).model(LegacyRscModelWriter::block({16, 16, 16}, 0x7FFF)).fog(0, 50.0f, 0, 1.0f, 0.0f)
            .randomSound(tone(6)).ambientArea(areaWithEnvironment(2, 5));
        checkOnly = false;
        const auto full = load(writer, type);
        const std::size_t made = textures.device.textures.size();
        checkOnly = true;
        const auto checked = load(writer, type);
        EXPECT_EQ(textures.device.textures.size(), made);

        EXPECT_EQ(checked->getTextureCount(), full->getTextureCount());
        EXPECT_EQ(checked->terrainPixels(), full->terrainPixels());
        EXPECT_EQ(checked->getTexture(0), nullptr);
        EXPECT_EQ(checked->getDaySky(), nullptr);
        EXPECT_EQ(checked->getStarfield(), nullptr);
        ASSERT_EQ(checked->getWorldModelCount(), full->getWorldModelCount());
        for (int i = 0; i < full->getWorldModelCount(); ++i) {
            const KRWorldModel& model = *checked->getWorldModel(i);
            EXPECT_EQ(model.faces().size(), full->getWorldModel(i)->faces().size());
            EXPECT_EQ(model.getObjectInfo()->radius, full->getWorldModel(i)->getObjectInfo()->radius);
            EXPECT_EQ(model.isAnimated(), full->getWorldModel(i)->isAnimated());
            EXPECT_EQ(model.skin(), nullptr);
            EXPECT_EQ(model.sprite(), nullptr);
            EXPECT_EQ(model.getGeometry(), nullptr);
        }
        EXPECT_EQ(checked->getFogCount(), full->getFogCount());
        EXPECT_EQ(checked->getFog(0).altitude, full->getFog(0).altitude);
        ASSERT_EQ(checked->randomSounds().size(), full->randomSounds().size());
        EXPECT_EQ(checked->randomSounds().back()->getWaveDataInternal(), tone(6));
        EXPECT_EQ(checked->getAmbientAreaCount(), full->getAmbientAreaCount());
        EXPECT_EQ(checked->getWaterCount(), full->getWaterCount());
        EXPECT_EQ(checked->getWater(0).level, full->getWater(0).level);
    }
}

TEST_F(RscFixture, MissingFileIsNamed)
{
    EXPECT_THROW(
        {
            try {
                V2MapRscFile(textures.device, KRMapType::V2, (folder / "NONE.RSC").string(), folder.path().string());
            } catch (const std::runtime_error& error) {
                EXPECT_THAT(error.what(), HasSubstr("File not found: "));
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(RscFixture, RefusedModelRecordIsSkippedAndTheRestLoads)
{
    LegacyRscModelWriter noFaces;
    noFaces.vertex({0, 0, 0}).texture(1);
    LegacyRscWriter writer = secondGameFile();
    writer.model(noFaces)
        .model(LegacyRscModelWriter::block({4, 4, 4}, 1).animation(0, {{0, 0, 0}, {1, 1, 1}}))
        .model(LegacyRscModelWriter::block({4, 4, 4}, 1).parts(5000))
        .model(LegacyRscModelWriter::block({6, 6, 6}, 2));
    testing::internal::CaptureStdout();
    const auto rsc = load(writer);
    const std::string log = testing::internal::GetCapturedStdout();

    ASSERT_EQ(rsc->getWorldModelCount(), 6);
    EXPECT_EQ(rsc->getWorldModel(2), nullptr);
    EXPECT_EQ(rsc->getWorldModel(3), nullptr);
    EXPECT_EQ(rsc->getWorldModel(4), nullptr);
    ASSERT_NE(rsc->getWorldModel(5), nullptr);
    EXPECT_EQ(rsc->getWorldModel(5)->getObjectInfo()->radius, 6);
    EXPECT_THAT(log, HasSubstr("[RSC] Object index 2 skipped: World model has no vertices or faces"));
    EXPECT_THAT(log, HasSubstr("[RSC] Object index 3 skipped: World model has invalid animation data: kps=0 frames=2 vcount=1"));
    EXPECT_THAT(log, HasSubstr("World model has invalid data: vcount=8 fcount=12 objects=5000 tsize=131072"));
    EXPECT_EQ(rsc->getWaterCount(), 2);
}

TEST_F(RscFixture, ModelRecordWithANegativeVertexCountIsRefusedAsHuge)
{
    LegacyRscWriter writer = secondGameFile();
    writer.model(LegacyRscModelWriter::block({4, 4, 4}, 1).headerCount("vertices", -1));
    const auto [message, ioFailure] = refusal(writer);
    EXPECT_THAT(message, HasSubstr("world model record"));
    EXPECT_TRUE(ioFailure);
}

TEST_F(RscFixture, SparseFoliageModelGetsALimitedRenderDistance)
{
    LegacyRscModelWriter leaves;
    leaves.box({0, 0, 0}, {4, 4, 4}, 0, LegacyRscModelWriter::kFoliageFace).texture(256, 0x0000);
    LegacyRscWriter writer(0);
    writer.model(leaves).model(LegacyRscModelWriter::block({4, 4, 4}, 3));
    testing::internal::CaptureStdout();
    const auto rsc = load(writer);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FLOAT_EQ(rsc->getWorldModel(0)->foliageShare, 1.0f);
    EXPECT_FLOAT_EQ(rsc->getWorldModel(0)->maxRenderDistance, 12.0f);
    EXPECT_FLOAT_EQ(rsc->getWorldModel(1)->maxRenderDistance, -1.0f);
    EXPECT_THAT(log, HasSubstr("[RSC] Object index 0 has very low opaque coverage (0%) — auto-limiting render "
                               "distance to 12 tiles"));
}

TEST_F(RscFixture, UnplayableSoundsBecomeSilentStubs)
{
    LegacyRscWriter writer(0);
    writer.randomSoundRaw(0, "").randomSoundRaw(1, "x").randomSound(tone(3)).ambientAreaRaw(0, "", areaWithEnvironment(1, 5));
    testing::internal::CaptureStdout();
    const auto rsc = load(writer);
    const std::string log = testing::internal::GetCapturedStdout();

    for (int i : {0, 1}) {
        const libZQ2::Sound& stub = *rsc->randomSounds()[static_cast<std::size_t>(i)];
        EXPECT_EQ(stub.getWaveDataInternal(), std::vector<std::int16_t>{0});
        EXPECT_EQ(stub.getLength(), 2u);
    }
    EXPECT_EQ(rsc->randomSounds()[2]->getWaveDataInternal(), tone(3));
    EXPECT_EQ(rsc->getAmbientAudio(0)->getSound()->getLength(), 2u);
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] random sound 0 carries 0 bytes of sample data, which cannot play; a "
                               "silent stub stands in"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] random sound 1 carries 1 bytes"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] ambient sound 0 carries 0 bytes"));
}

TEST_F(RscFixture, StarfieldLoadsFromTheGameFolderWithRepeatingWrap)
{
    std::filesystem::create_directories(folder / "GAME/Images/Sky");
    krtest::DdsWriter("DXT1", 8, 8).mipCount(4).levelsOf(std::string(8, '\x11')).writeTo(folder / "GAME/Images/Sky/STARS_MILKYWAY.DDS");
    const auto rsc = load(secondGameFile());

    ASSERT_NE(rsc->getStarfield(), nullptr);
    EXPECT_EQ(rsc->getStarfield()->desc().sampler.wrapS, 0);
    EXPECT_EQ(rsc->getStarfield()->desc().sampler.wrapT, 0);
    EXPECT_EQ(rsc->getStarfield()->desc().width, 8);

    std::filesystem::remove_all(folder / "GAME");
    EXPECT_EQ(load(secondGameFile())->getStarfield(), nullptr);
}

TEST_F(RscFixture, ReaderRefusesADeviceTexturesDoNotUploadTo)
{
    const auto path = secondGameFile().writeTo(folder / "AREA.RSC");
    krtest::RecordingDevice other;
    EXPECT_THROW(V2MapRscFile(other, KRMapType::V2, path.string(), folder.path().string()), std::invalid_argument);
}

} // namespace
