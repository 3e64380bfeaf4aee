#include "legacy/KRByteCursor.h"
#include "legacy/KRLegacyFileLookup.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

TEST(KRByteCursor, ReadsLittleEndianAndFailsOnceAtTheEnd)
{
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 'A', 'B', 0, 'C', 0x00, 0x00, 0x80, 0x3F};
    KRByteCursor cursor(bytes, "sample");
    EXPECT_EQ(cursor.getInt32("a"), 0x04030201);
    EXPECT_EQ(cursor.getInt16("b"), -2);
    EXPECT_EQ(cursor.getFixedString(4, 3, "name"), "AB");
    EXPECT_EQ(cursor.getFloat("f"), 1.0f);
    EXPECT_TRUE(cursor.ok());
    EXPECT_EQ(cursor.remaining(), 0u);
    EXPECT_EQ(cursor.getUint8("past the end"), 0);
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(cursor.error(), "sample: ends early while reading past the end at byte 14 (1 bytes needed, 0 left)");
    EXPECT_EQ(cursor.getInt32("later"), 0);   // the first failure is kept
    EXPECT_THAT(cursor.error(), HasSubstr("past the end"));
}

TEST(KRByteCursor, CountsAreCheckedAgainstWhatIsLeft)
{
    const std::vector<std::uint8_t> bytes(100, 0);
    struct Case {
        std::int64_t count;
        std::size_t size;
        bool ok;
        const char* message;
    };
    const Case cases[] = {{-1, 4, false, "negative faces (-1)"},
                          {25, 4, true, ""},
                          {26, 4, false, "faces of 26 needs 26 × 4 bytes, only 100 left"},
                          {0x7FFFFFFF, 64, false, "faces of 2147483647"},
                          {1000000, 0, true, ""}};
    for (const Case& c : cases) {
        KRByteCursor cursor(bytes, "f");
        EXPECT_EQ(cursor.checkCount(c.count, c.size, "faces"), c.ok) << c.count;
        EXPECT_THAT(cursor.error(), HasSubstr(c.message)) << c.count;
    }
}

TEST(KRLegacyFileLookup, FindsEveryComponentWhateverItsCase)
{
    krtest::TempDirectory folder;
    krtest::writeFile(folder / "HuntDat" / "Areas" / "AREA1.MAP", "x");
    EXPECT_EQ(KRLegacyFileLookup::find(folder / "huntdat" / "AREAS" / "area1.map"), folder / "HuntDat" / "Areas" / "AREA1.MAP");
    EXPECT_EQ(KRLegacyFileLookup::find(folder / "HuntDat" / "Areas" / "AREA1.MAP"), folder / "HuntDat" / "Areas" / "AREA1.MAP");
    EXPECT_EQ(KRLegacyFileLookup::find(folder / "huntdat" / "areas" / "area2.map"), folder / "huntdat" / "areas" / "area2.map");
    EXPECT_TRUE(KRLegacyFileLookup::exists(folder / "HUNTDAT"));
    EXPECT_FALSE(KRLegacyFileLookup::exists(folder / "nothing"));
}
