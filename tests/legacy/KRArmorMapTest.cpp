#include "legacy/KRArmorMap.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KRArmorMap, GreyTurnsIntoADamageScale)
{
    struct Case {
        float grey, maximum, scale;
    };
    const float neutral = 128.0f / 255.0f;
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f},
        {neutral, 3.0f, 1.0f},
        {neutral / 2.0f, 3.0f, 0.5f},
        {1.0f, 3.0f, 3.0f},
        {1.0f, 1.0f, 1.0f},
        {1.0f, 0.25f, 1.0f},          // a maximum below 1 never raises the scale
        {0.75f, 0.25f, 1.0f},
        {(1.0f + neutral) / 2.0f, 5.0f, 3.0f},
        {-4.0f, 3.0f, 0.0f},          // clamped to black
        {7.0f, 2.0f, 2.0f},           // clamped to white
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(KRArmorMap::scaleForGrey(c.grey, c.maximum), c.scale, 1e-4f) << c.grey << " up to " << c.maximum;
    }
    const std::vector<float> map = {0.0f, 1.0f};
    EXPECT_EQ(KRArmorMap::scaleAt(nullptr, 0, 3.0f), 1.0f);
    EXPECT_EQ(KRArmorMap::scaleAt(&map, -1, 3.0f), 1.0f);
    EXPECT_EQ(KRArmorMap::scaleAt(&map, 2, 3.0f), 1.0f);
    EXPECT_EQ(KRArmorMap::scaleAt(&map, 0, 3.0f), 0.0f);
    EXPECT_NEAR(KRArmorMap::scaleAt(&map, 1, 3.0f), 3.0f, 1e-5f);
}

TEST(KRArmorMap, EachFaceIsTheMeanOfFourSamples)
{
    // 3 × 3 image, pixel (row r, column c) = 10 × (3r + c).
    std::vector<std::uint8_t> grey(9);
    for (int i = 0; i < 9; ++i) {
        grey[i] = static_cast<std::uint8_t>(10 * i);
    }
    struct Case {
        const char* what;
        KRArmorMap::FaceUV face;
        float mean;   // of the four pixels read
    };
    const Case cases[] = {
        // Centroid (1/3, 1/3) reads (1, 1); the midpoints toward the corners read (0, 0), (0, 2) and (2, 0).
        {"corner triangle", {0, 0, 1, 0, 0, 1}, (40 + 0 + 20 + 60) / 4.0f},
        {"all in one pixel", {0.9f, 0.9f, 0.95f, 0.9f, 0.9f, 0.95f}, 80},
        {"outside the image reads the clamped edge", {-3, -3, -2, -3, -3, -2}, 0},
        {"beyond the far edge", {4, 4, 5, 4, 4, 5}, 80},
        {"left of the image, middle row", {-1, 0.5f, -1, 0.5f, -1, 0.5f}, 30},
        {"not a number reads the first pixel", {NAN, NAN, NAN, NAN, NAN, NAN}, 0},
        {"infinite coordinates clamp", {INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY, -INFINITY}, 20},
    };
    std::vector<KRArmorMap::FaceUV> faces;
    for (const Case& c : cases) {
        faces.push_back(c.face);
    }
    const std::vector<float> baked = KRArmorMap::bake(grey, 3, 3, faces);
    ASSERT_EQ(baked.size(), faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        EXPECT_NEAR(baked[i], cases[i].mean / 255.0f, 1e-6f) << cases[i].what;
    }
}

TEST(KRArmorMap, UnusableImagesLeaveEveryFaceNeutral)
{
    const std::vector<KRArmorMap::FaceUV> faces(3, KRArmorMap::FaceUV{0, 0, 1, 0, 0, 1});
    const std::vector<float> neutral(3, KRArmorMap::kNeutralGrey);
    EXPECT_EQ(KRArmorMap::bake(std::vector<std::uint8_t>(15, 255), 4, 4, faces), neutral);
    EXPECT_EQ(KRArmorMap::bake({}, 4, 4, faces), neutral);
    EXPECT_EQ(KRArmorMap::bake(std::vector<std::uint8_t>(16, 255), 0, 4, faces), neutral);
    EXPECT_EQ(KRArmorMap::bake(std::vector<std::uint8_t>(16, 255), 4, -4, faces), neutral);
    EXPECT_TRUE(KRArmorMap::bake(std::vector<std::uint8_t>(16, 255), 4, 4, {}).empty());
    EXPECT_NEAR(KRArmorMap::kNeutralGrey, 128.0f / 255.0f, 1e-7f);
}

TEST(KRArmorMap, LoadsAGreyImageFileOrSaysItCannot)
{
    krtest::TempDirectory folder;
    // A 2 × 1 binary PGM: black then white.
    const std::string image = std::string("P5\n2 1\n255\n") + std::string(1, '\0') + std::string(1, '\xFF');
    krtest::writeFile(folder / "armor.pgm", image);
    const std::vector<KRArmorMap::FaceUV> faces = {{0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f}, {0.8f, 0.5f, 0.9f, 0.5f, 0.8f, 0.6f}};
    std::string error;
    const auto baked = KRArmorMap::load((folder / "armor.pgm").string(), faces, &error);
    ASSERT_TRUE(baked) << error;
    EXPECT_EQ(*baked, (std::vector<float>{0.0f, 1.0f}));

    krtest::writeFile(folder / "broken.png", "not an image");
    for (const char* name : {"missing.png", "broken.png"}) {
        const std::string path = (folder / name).string();
        error.clear();
        EXPECT_FALSE(KRArmorMap::load(path, faces, &error)) << name;
        EXPECT_EQ(error, "could not read " + path);
        EXPECT_FALSE(KRArmorMap::load(path, faces, nullptr));
    }
}
