#include "MapFixture.h"
#include "support/ScopedValue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>

using krtest::LegacyMapWriter;
using krtest::MapFixture;
using testing::HasSubstr;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& file)
{
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// A map with a landing, light, water, fog and a sound area, in either layout.
LegacyMapWriter sampleMap(KRMapType type)
{
    LegacyMapWriter writer(type);
    writer.fillHeight(60).height(3, 4, 77).texture(3, 4, 12, 34).landing(7, 8).light(11, 12, 50, 60, 70).ambient(5, 6, 7);
    for (int y = 1; y < 20; ++y) {
        writer.fog(0, y, 9).flags(20, y, 0x80).height(20, y, static_cast<std::uint8_t>(10 + y % 2));
    }
    if (type == KRMapType::V1) {
        writer.waterLevel(15, 16, 99);
    } else {
        writer.water(15, 16, 3);
    }
    return writer;
}

} // namespace

TEST(V2MapFileSizes, NarrowAndWideFileLengthsOfEveryType)
{
    struct Case {
        KRMapType type;
        std::size_t narrow, wide;
    };
    const Case cases[] = {
        {KRMapType::V2, 14155776, 15204352},    {KRMapType::Small, 884736, 950272},
        {KRMapType::Medium, 3538944, 3801088},  {KRMapType::Mega, 56623104, 60817408},
        {KRMapType::Mega2x, 226492416, 243269632},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(V2MapFile::narrowFileSize(c.type), c.narrow) << static_cast<int>(c.type);
        EXPECT_EQ(V2MapFile::wideFileSize(c.type), c.wide) << static_cast<int>(c.type);
    }
    EXPECT_EQ(LegacyMapWriter(KRMapType::Small).bytes().size(), 884736u);
    EXPECT_EQ(LegacyMapWriter(KRMapType::Small).wideObjects().bytes().size(), 950272u);
    EXPECT_EQ(V2MapFile::v1FileSize(), 2228224u);
    EXPECT_EQ(LegacyMapWriter(KRMapType::V1).bytes().size(), 2228224u);
}

// Every grid of the file lands in its own member, at the right cell.
TEST(V2MapFileLoad, GridsOfBothLayoutsAndEverySizeAsWritten)
{
    struct Case {
        int type;
        bool wide;
        int side;
        float scale;
    };
    const Case cases[] = {{4, false, 256, 4.0f}, {4, true, 256, 4.0f}, {5, false, 512, 4.0f}, {0, true, 1024, 4.0f},
                          {2, false, 2048, 4.0f}, {1, false, 512, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " wide " << c.wide);
        const int far = c.side - 2;
        LegacyMapWriter writer(c.type);
        writer.wideObjects(c.wide)
            .height(3, 4, 77)
            .height(far, far, 9)
            .texture(3, 4, 12, 34)
            .object(5, 6, c.wide ? 300 : 42)
            .landing(7, 8)
            .flags(9, 10, 0x23)
            .light(11, 12, 50, 60, 70)
            .objectHeight(13, 14, 15)
            .fog(2, 3, 4)
            .ambient(5, 6, 7);
        if (c.type == 1) {
            writer.waterLevel(15, 16, 99);
        } else {
            writer.water(15, 16, 3);
        }
        MapFixture fixture;
        const auto map = fixture.load(writer, c.type, c.wide);
        EXPECT_EQ(map->getWidth(), c.side);
        EXPECT_EQ(map->getHeight(), c.side);
        EXPECT_EQ(map->getHeightmapScale(), c.scale);
        EXPECT_EQ(map->getRawHeightAt(3 + 4 * c.side), 77);
        EXPECT_EQ(map->getRawHeightAt(far + far * c.side), 9);
        EXPECT_EQ(map->getObjectAt(5 + 6 * c.side), c.wide ? 300 : 42);
        EXPECT_EQ(map->getObjectAt(7 + 8 * c.side), 0xFFFE);
        EXPECT_EQ(map->getObjectAt(1 + 1 * c.side), 0xFFFF);
        EXPECT_EQ(map->getFlagsAt(9, 10), 0x23);
        EXPECT_EQ(map->lightMapDay[11 + 12 * c.side], 60);
        EXPECT_EQ(map->objectHeightMap[13 + 14 * c.side], 15);
        EXPECT_EQ(map->getFogIndexAt(4, 6), 3);
        EXPECT_EQ(map->getAmbientAudioIDAt(10, 12), 7);
        ASSERT_EQ(map->landings.size(), 1u);
        EXPECT_EQ(map->landings[0], glm::vec2(7, 8));
        if (c.type == 1) {
            EXPECT_EQ(map->v1TextureMap[3 + 4 * c.side], 12);
            EXPECT_EQ(map->v1SecondaryTextureMap[3 + 4 * c.side], 34);
            EXPECT_EQ(map->waterMap[15 + 16 * c.side], 99);
            EXPECT_TRUE(map->lightMapDusk.empty());
            EXPECT_TRUE(map->lightMapNight.empty());
            EXPECT_TRUE(map->placeGroundLevels.empty());
            EXPECT_TRUE(map->walkableFlags.empty());
        } else {
            EXPECT_EQ(map->getTextureIDAt(3 + 4 * c.side), 12);
            EXPECT_EQ(map->getSecondaryTextureIDAt(3 + 4 * c.side), 34);
            EXPECT_EQ(map->lightMapDusk[11 + 12 * c.side], 50);
            EXPECT_EQ(map->lightMapNight[11 + 12 * c.side], 70);
            EXPECT_EQ(map->getWaterAt(15 + 16 * c.side), 3);
            EXPECT_TRUE(map->hasWaterAt(15, 16));
            EXPECT_EQ(map->placeGroundLevels.size(), static_cast<std::size_t>(c.side * c.side));
        }
    }
}

TEST(V2MapFileLoad, FileLengthOverridesAWrongWideHint)
{
    struct Case {
        bool writtenWide, hint;
        const char* line;
    };
    const Case cases[] = {
        {false, true, "is a narrow object index (884736 bytes); ignoring the wide hint"},
        {true, false, "is a wide object index (950272 bytes); reading it as one"},
    };
    for (const Case& c : cases) {
        MapFixture fixture;
        LegacyMapWriter writer(KRMapType::Small);
        writer.wideObjects(c.writtenWide).object(20, 20, 0x7F).height(30, 30, 200);
        testing::internal::CaptureStdout();
        const auto map = fixture.load(writer, KRMapType::Small, c.hint);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, HasSubstr(c.line));
        EXPECT_THAT(log, HasSubstr(std::string("wideObjectIndex=") + (c.writtenWide ? "1" : "0")));
        EXPECT_EQ(map->getObjectAt(20 + 20 * 256), 0x7F);
        EXPECT_EQ(map->getRawHeightAt(30 + 30 * 256), 200);
    }
}

TEST(V2MapFileLoad, NarrowObjectBytesWidenAndMissingTexturesBecomeOne)
{
    MapFixture fixture;
    LegacyMapWriter writer(KRMapType::Small);
    writer.object(10, 10, 0xFE).object(11, 10, 0xFF).object(12, 10, 0x7F).texture(13, 10, 0xFFFF, 0xFFFF);
    const auto map = fixture.load(writer, KRMapType::Small);
    EXPECT_EQ(map->getObjectAt(10 + 10 * 256), 0xFFFE);
    EXPECT_EQ(map->getObjectAt(11 + 10 * 256), 0xFFFF);
    EXPECT_EQ(map->getObjectAt(12 + 10 * 256), 0x007F);
    EXPECT_EQ(map->getTextureIDAt(13 + 10 * 256), 1);
    EXPECT_EQ(map->getSecondaryTextureIDAt(13 + 10 * 256), 1);
}

TEST(V2MapFileLoad, FindsTheFileWhateverItsLetterCase)
{
    MapFixture fixture;
    LegacyMapWriter writer(KRMapType::Small);
    writer.height(1, 1, 5);
    writer.writeTo(fixture.folder / "HuntDat" / "AREA1.MAP");
    V2MapFile map(KRMapType::Small, (fixture.folder / "huntdat" / "area1.map").string(), fixture.resources, false);
    EXPECT_EQ(map.getRawHeightAt(1 + 256), 5);
}

TEST(V2MapFileLoad, RefusesMissingShortAndUnknownFilesWithAMessage)
{
    MapFixture fixture;
    EXPECT_THROW(
        {
            try {
                V2MapFile map(KRMapType::Small, (fixture.folder / "NONE.MAP").string(), fixture.resources, false);
            } catch (const std::runtime_error& error) {
                EXPECT_THAT(error.what(), HasSubstr("File not found: "));
                throw;
            }
        },
        std::runtime_error);

    for (int type : {int(KRMapType::Small), int(KRMapType::V1)}) {
        const auto path = LegacyMapWriter(type).writeTo(fixture.folder / "SHORT.MAP", 1);
        testing::internal::CaptureStdout();
        try {
            V2MapFile map(static_cast<KRMapType>(type), path.string(), fixture.resources, false);
            ADD_FAILURE() << "a short file loaded";
        } catch (const std::ios_base::failure& error) {
            EXPECT_THAT(error.what(), HasSubstr("ends early"));
        }
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("I/O error: "));
    }

    // A length that matches neither layout is read as the hint says; extra bytes are left unread.
    const auto inflated = LegacyMapWriter(KRMapType::Small).height(2, 2, 8).writeTo(fixture.folder / "LONG.MAP", 0, 17);
    V2MapFile map(KRMapType::Small, inflated.string(), fixture.resources, false);
    EXPECT_EQ(map.getRawHeightAt(2 + 2 * 256), 8);

    EXPECT_THROW(V2MapFile(static_cast<KRMapType>(9), inflated.string(), fixture.resources, false), std::runtime_error);
}

TEST(V2MapFileLoad, NeedsItsResourceFileWhilePostProcessing)
{
    MapFixture fixture;
    const auto path = LegacyMapWriter(KRMapType::Small).writeTo(fixture.folder / "A.MAP");
    std::weak_ptr<V2MapRscFile> gone;
    testing::internal::CaptureStdout();
    try {
        V2MapFile map(KRMapType::Small, path.string(), gone, false);
        ADD_FAILURE() << "loaded without a resource file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Lost reference to RSC file during map build!");
    }
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Cannot aquire reference to RSC for postProcess!"));
}

// The bytes of a file read as the file does, post-processing included; short bytes are refused.
TEST(V2MapFileLoad, BytesOfAFileReadAsTheFile)
{
    for (KRMapType type : {KRMapType::Small, KRMapType::V1}) {
        SCOPED_TRACE(static_cast<int>(type));
        MapFixture fixture;
        const LegacyMapWriter writer = sampleMap(type);
        testing::internal::CaptureStdout();
        const auto fromFile = fixture.load(writer, type);
        const std::string file = writer.bytes();
        const V2MapFile fromBytes(type, bytesOf(file), "AREA.MAP", fixture.resources, false);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fromBytes.heightMap, fromFile->heightMap);
        EXPECT_EQ(fromBytes.textureMap, fromFile->textureMap);
        EXPECT_EQ(fromBytes.v1TextureMap, fromFile->v1TextureMap);
        EXPECT_EQ(fromBytes.objectMap, fromFile->objectMap);
        EXPECT_EQ(fromBytes.flagMap, fromFile->flagMap);
        EXPECT_EQ(fromBytes.v1FlagMap, fromFile->v1FlagMap);
        EXPECT_EQ(fromBytes.waterMap, fromFile->waterMap);
        EXPECT_EQ(fromBytes.v1WaterLevelMap, fromFile->v1WaterLevelMap);
        EXPECT_EQ(fromBytes.fogMap, fromFile->fogMap);
        EXPECT_EQ(fromBytes.ambientMap, fromFile->ambientMap);
        EXPECT_EQ(fromBytes.landings, fromFile->landings);
        EXPECT_EQ(fromBytes.baselineLightDay, fromFile->baselineLightDay);
        EXPECT_EQ(fromBytes.baselineLightDusk, fromFile->baselineLightDusk);
        EXPECT_EQ(fromBytes.lightMapDay, fromFile->lightMapDay);

        testing::internal::CaptureStdout();
        try {
            V2MapFile cut(type, bytesOf(file).first(file.size() - 1), "AREA.MAP", fixture.resources, false);
            ADD_FAILURE() << "short bytes loaded";
        } catch (const std::ios_base::failure& error) {
            EXPECT_THAT(error.what(), HasSubstr("AREA.MAP"));
        }
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("I/O error: "));
    }
}

// Without post-processing the grids stay as read: the fog border stripe is kept, and there are
// no landings, light baselines or first-game water levels (so the shadow bake does nothing).
TEST(V2MapFileLoad, WithoutPostProcessingTheGridsStayAsRead)
{
    const krtest::ScopedValue<bool> raw(V2MapFile::s_postProcess, false);
    for (KRMapType type : {KRMapType::Small, KRMapType::V1}) {
        SCOPED_TRACE(static_cast<int>(type));
        MapFixture fixture;
        const std::string file = sampleMap(type).bytes();
        testing::internal::CaptureStdout();
        V2MapFile map(type, bytesOf(file), "AREA.MAP", fixture.resources, false);
        map.applyClassicObjectShadows(*fixture.resources);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, testing::Not(HasSubstr("[Map] Fog map:")));
        EXPECT_THAT(log, HasSubstr("No baseline brightness snapshot; skipping bake."));
        EXPECT_EQ(map.getFogIndexAt(0, 10), 8);
        EXPECT_EQ(map.getObjectAt(7 + 8 * map.side), 0xFFFE);
        EXPECT_TRUE(map.landings.empty());
        EXPECT_TRUE(map.baselineLightDay.empty());
        EXPECT_TRUE(map.v1WaterLevelMap.empty());
        EXPECT_EQ(map.lightMapDay[11 + 12 * map.side], 60);
    }
}
