// DDS headers, level counting and the refusals of unusable files.
#include "legacy/KRDDSFile.h"
#include "support/DdsWriter.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using krtest::DdsWriter;

std::vector<std::uint8_t> asBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(KRDDSFile, ReadsTheHeaderOfEachAcceptedKind)
{
    const struct {
        const char* fourCC;
        int blockSize;
    } cases[] = {{"DXT1", 8}, {"ATI1", 8}, {"DXT5", 16}, {"ATI2", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourCC);
        const std::string block(static_cast<std::size_t>(c.blockSize), '\x11');
        KRDDSFile file;
        std::string error;
        ASSERT_TRUE(file.parse(asBytes(DdsWriter(c.fourCC, 8, 4).mipCount(4).pixelFormatFlags(0x80000004).levelsOf(block).bytes()), &error))
            << error;
        EXPECT_EQ(file.width, 8u);
        EXPECT_EQ(file.height, 4u);
        EXPECT_EQ(file.mipCount, 4);
        EXPECT_EQ(file.fourCC, c.fourCC);
        EXPECT_EQ(file.pixelFormatFlags, 0x80000004u);
        EXPECT_EQ(file.blockSize, c.blockSize);
        EXPECT_EQ(file.levels(), 4);   // 8x4, 4x2, 2x1, 1x1: one or two blocks each
        EXPECT_EQ(file.levelBytes(0), 2u * c.blockSize);
        EXPECT_EQ(file.levelBytes(3), static_cast<std::uint64_t>(c.blockSize));
    }
}

TEST(KRDDSFile, UnusableFilesAreRefusedWithTheirReason)
{
    const std::string dxt1Block(8, '\0');
    const struct {
        const char* label;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"127 bytes", DdsWriter("DXT1", 4, 4).bytes().substr(0, 127), "not a DDS file"},
        {"empty", "", "not a DDS file"},
        {"other magic", "XDS " + DdsWriter("DXT1", 4, 4).data(dxt1Block).bytes().substr(4), "not a DDS file"},
        {"BC2", DdsWriter("DXT3", 4, 4).data(std::string(16, '\0')).bytes(), "unsupported FourCC 'DXT3'"},
        {"no FourCC", DdsWriter("", 4, 4).data(dxt1Block).bytes(), std::string("unsupported FourCC '\0\0\0\0'", 25)},
        {"zero width", DdsWriter("DXT1", 0, 4).data(dxt1Block).bytes(), "zero-sized image"},
        {"zero height", DdsWriter("ATI2", 4, 0).data(dxt1Block).bytes(), "zero-sized image"},
        {"truncated level", DdsWriter("DXT1", 8, 8).data(std::string(31, '\0')).bytes(), "holds no complete level"},
        {"header only", DdsWriter("DXT5", 4, 4).bytes(), "holds no complete level"},
        {"huge size", DdsWriter("DXT5", 0xFFFFFFFFu, 0xFFFFFFFFu).data(std::string(64, '\0')).bytes(), "holds no complete level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KRDDSFile file;
        std::string error;
        EXPECT_FALSE(file.parse(asBytes(c.bytes), &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(file.parse(asBytes(c.bytes), nullptr));
    }
}

TEST(KRDDSFile, LevelsAreTheCompleteOnesUpToTheMipCount)
{
    const std::string block(8, '\0');
    const struct {
        const char* label;
        std::uint32_t side;
        std::int32_t mips;
        std::size_t dataBytes;
        int levels;
    } cases[] = {
        {"9 mips, two levels present", 256, 9, 32768 + 8192, 2},
        {"9 mips, one byte short of the second", 256, 9, 32768 + 8191, 1},
        {"full chain", 256, 9, 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8, 9},
        {"more data than the mips name", 16, 1, 1000, 1},
        {"mip count 0 counts as 1", 16, 0, 1000, 1},
        {"negative mip count counts as 1", 16, -7, 1000, 1},
        {"huge mip count stops at the data", 16, 0x7FFFFFFF, 128 + 32 + 7, 2},
        // Levels past 1 x 1 do not exist, however many the header names and the data could hold.
        {"mip count past 1x1 stops at the full chain", 4, 0x7FFFFFFF, 8 * 5, 3},
        {"a million bytes of 1x1 levels", 1, 0x7FFFFFFF, 1 << 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KRDDSFile file;
        std::string error;
        ASSERT_TRUE(file.parse(asBytes(DdsWriter("DXT1", c.side, c.side).mipCount(c.mips).data(std::string(c.dataBytes, '\0')).bytes()),
                               &error))
            << error;
        EXPECT_EQ(file.levels(), c.levels);
        EXPECT_EQ(file.levelData(c.levels - 1).size(), file.levelBytes(c.levels - 1));
        EXPECT_TRUE(file.levelData(c.levels).empty());
    }
}

TEST(KRDDSFile, LevelDataFollowsTheHeaderLevelAfterLevel)
{
    // 8x8 DXT1: level 0 has four blocks, level 1 one, level 2 one.
    const std::string level0(32, 'a'), level1(8, 'b'), level2(8, 'c');
    KRDDSFile file;
    ASSERT_TRUE(file.parse(asBytes(DdsWriter("DXT1", 8, 8).mipCount(3).data(level0 + level1 + level2).bytes()), nullptr));
    ASSERT_EQ(file.levels(), 3);
    const struct {
        int level;
        int side;
        std::string bytes;
    } cases[] = {{0, 8, level0}, {1, 4, level1}, {2, 2, level2}};
    for (const auto& c : cases) {
        const auto data = file.levelData(c.level);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.bytes) << "level " << c.level;
        EXPECT_EQ(file.levelWidth(c.level), c.side);
        EXPECT_EQ(file.levelHeight(c.level), c.side);
    }
}

TEST(KRDDSFile, ReadsFromDiskOrSaysItCouldNotOpen)
{
    krtest::TempDirectory folder;
    const auto path = DdsWriter("ATI1", 4, 4).data(std::string(8, '\x7f')).writeTo(folder / "height.dds");
    KRDDSFile file;
    std::string error;
    ASSERT_TRUE(file.read(path.string(), &error)) << error;
    EXPECT_EQ(file.fourCC, "ATI1");
    EXPECT_EQ(file.bytes.size(), 136u);
    EXPECT_FALSE(file.read((folder / "missing.dds").string(), &error));
    EXPECT_EQ(error, "could not be opened");
}

} // namespace
