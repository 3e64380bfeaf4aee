#include "combat/core/KRImpactSoundMap.h"

#include <gtest/gtest.h>

TEST(KRImpactSoundMap, ColourKeys)
{
    EXPECT_EQ(KRImpactSoundMap::parseColour("#7F3A10"), 0x7F3A10u);
    EXPECT_EQ(KRImpactSoundMap::parseColour("7f3a10"), 0x7F3A10u);
    for (const char* bad : {"7F3A1", "#7F3A100", "7G3A10", "", "#"}) {
        EXPECT_FALSE(KRImpactSoundMap::parseColour(bad)) << bad;
    }
}

TEST(KRImpactSoundMap, MajorityOfFourSamplesPerFace)
{
    // A 4 × 1 image: columns A, A, B, C; the face's samples fall on columns 1, 0, 2 and 3 …
    const std::vector<std::uint8_t> rgb = {10, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0};
    const KRArmorMap::FaceUV spread{0.0f, 0.5f, 0.6f, 0.5f, 1.0f, 0.5f};
    // Centroid (0.533) → column 2; midpoints → columns 1, 2, 3.
    const auto keys = KRImpactSoundMap::bake(rgb, 4, 1, {spread});
    EXPECT_EQ(keys[0], 0x140000u);
    const KRArmorMap::FaceUV allApart{0.0f, 0.0f, 0.75f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(KRImpactSoundMap::bake(rgb, 4, 1, {allApart})[0], 0x140000u);
    EXPECT_EQ(KRImpactSoundMap::bake(std::vector<std::uint8_t>(11), 2, 2, {spread})[0], KRImpactSoundMap::kNoColour);
    EXPECT_EQ(KRImpactSoundMap::bake(rgb, 0, 0, {spread})[0], KRImpactSoundMap::kNoColour);
}

TEST(KRImpactSoundMap, SoundsOfTheFirstNearColourThenTheFallback)
{
    KRImpactSoundMap::Table table;
    table.entries = {{0x283848, {}}, {0x283848, {"bone.wav"}}, {0x000000, {"hide.wav"}}};
    table.fallback = {"any.wav"};
    EXPECT_EQ(*KRImpactSoundMap::soundsFor(table, 0x102030), std::vector<std::string>{"bone.wav"});
    KRImpactSoundMap::Table farther = table;
    farther.entries = {{0x293848, {"bone.wav"}}};
    EXPECT_EQ(*KRImpactSoundMap::soundsFor(farther, 0x102030), std::vector<std::string>{"any.wav"});   // red differs by 25
    EXPECT_EQ(*KRImpactSoundMap::soundsFor(table, KRImpactSoundMap::kNoColour), std::vector<std::string>{"any.wav"});
    table.fallback.clear();
    EXPECT_EQ(KRImpactSoundMap::soundsFor(table, 0x808080), nullptr);
}
