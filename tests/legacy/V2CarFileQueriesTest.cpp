#include "audio/core/KRAudioSource.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/libZQ2Sound.h"
#include "support/LegacyCarWriter.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using krtest::LegacyCarWriter;
using krtest::TempDirectory;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A triangle model with clips in file order "WALK", "IDLE", "B", "RUN", "A" and three sounds.
std::unique_ptr<V2CarFile> clipModel(const TempDirectory& folder)
{
    LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    const std::vector<std::vector<glm::vec3>> frames(2, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    writer.animation("WALK", 10, frames, 0).animation("IDLE", 20, frames).animation("B", 5, frames, 2);
    writer.animation("RUN", 4, frames).animation("A", 8, frames);
    writer.sound("Roar", {1, 2}).sound("roar2", {3}).sound("Step", {4});
    testing::internal::CaptureStdout();
    auto model = std::make_unique<V2CarFile>(writer.writeTo(folder / "CLIPS.CAR").string());
    testing::internal::GetCapturedStdout();
    return model;
}

// A 2 × 2 grey (P5) or colour (P6) image that stb_image reads.
void writePnm(const std::filesystem::path& path, bool colour, const std::string& pixels)
{
    krtest::writeFile(path, std::string(colour ? "P6" : "P5") + "\n2 2\n255\n" + pixels);
}

} // namespace

TEST(V2CarFileClips, IndexReferencesNameFileClipsInFileOrder)
{
    TempDirectory folder;
    const auto model = clipModel(folder);
    struct Case {
        const char* name;
        const char* clip;   // expected clip name; "" for none
    };
    const Case cases[] = {
        {"urn:index:0", "WALK"},          {"urn:index:4", "A"},   {"urn:index:5", ""},         {"urn:index:1000001", ""},
        {"urn:index:", ""},               {"urn:index:1a", ""},   {"urn:index:0001", "IDLE"},  {"IDLE", "IDLE"},
        {"idle", ""},
    };
    for (const Case& c : cases) {
        const auto clip = model->findAnimation(c.name);
        EXPECT_EQ(clip ? clip->getName() : std::string(), c.clip) << c.name;
    }
    EXPECT_EQ(model->clipNameFor("urn:index:1"), "IDLE");
    EXPECT_EQ(model->clipNameFor("urn:index:9"), "");
    EXPECT_EQ(model->clipNameFor("urn:index:1000001"), "urn:index:1000001");
    int index = -7;
    EXPECT_TRUE(V2CarFile::parseIndexReference("urn:index:1000000", index));
    EXPECT_EQ(index, 1000000);
    EXPECT_FALSE(V2CarFile::parseIndexReference("urn:index:1000001", index));
    EXPECT_FALSE(V2CarFile::parseIndexReference("urn:index:-1", index));
    EXPECT_EQ(index, 1000000);
}

TEST(V2CarFileClips, FirstAnimationNamesAndDurations)
{
    TempDirectory folder;
    const auto model = clipModel(folder);
    EXPECT_EQ(model->getFirstAnimation().lock()->getName(), "A");   // lowest in byte order
    EXPECT_THAT(model->getAnimationNames(), ElementsAre("A", "B", "IDLE", "RUN", "WALK"));
    EXPECT_EQ(model->getAnimationDurationMs("RUN"), 500);
    EXPECT_EQ(model->getAnimationDurationMs("urn:index:1"), 100);
    EXPECT_EQ(model->getAnimationDurationMs("NONE"), 0);
    EXPECT_TRUE(model->getAnimationByName("B").lock());
    EXPECT_TRUE(model->hasAnimation("urn:index:2"));
}

TEST(V2CarFileSounds, ExactNamesBeforeCaseInsensitiveOnes)
{
    TempDirectory folder;
    const auto model = clipModel(folder);
    EXPECT_EQ(model->getSoundByName("Roar"), model->audioSources[0]);
    EXPECT_EQ(model->getSoundByName("ROAR"), model->audioSources[0]);
    EXPECT_EQ(model->getSoundByName("Roar2"), model->audioSources[1]);
    EXPECT_FALSE(model->getSoundByName("Howl"));
    const auto created = model->createSoundByName("step");
    ASSERT_TRUE(created);
    EXPECT_NE(created, model->audioSources[2]);
    EXPECT_EQ(created->getPriority(), KRAudioSource::Normal);
    EXPECT_EQ(model->createSoundForAnimation("B")->getPriority(), KRAudioSource::Low);
    EXPECT_EQ(model->getSoundForAnimation("B"), model->audioSources[2]);
    EXPECT_EQ(model->getSoundNameAt(1), "roar2");
    EXPECT_EQ(model->getSoundNameAt(3), "");
    EXPECT_THAT(model->getSoundNames(), ElementsAre("Roar", "Step", "roar2"));
}

TEST(V2CarFileSurfaces, ArmourImagesAreReadOnceAndTheFirstBecomesTheMeshArmour)
{
    TempDirectory folder;
    const auto model = clipModel(folder);
    writePnm(folder / "white.pgm", false, std::string(4, '\xFF'));
    writePnm(folder / "black.pgm", false, std::string(4, '\0'));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(model->armorGreys((folder / "missing.png").string()));
    EXPECT_FALSE(model->armorGreys((folder / "missing.png").string()));
    EXPECT_FALSE(model->meshArmor());
    const auto white = model->armorGreys((folder / "white.pgm").string());
    const auto black = model->armorGreys((folder / "black.pgm").string());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(white);
    ASSERT_TRUE(black);
    EXPECT_THAT(*white, ElementsAre(1.0f));
    EXPECT_THAT(*black, ElementsAre(0.0f));
    EXPECT_EQ(model->meshArmor(), white);
    EXPECT_EQ(model->armorGreys((folder / "black.pgm").string()), black);
    EXPECT_THAT(log, HasSubstr("[V2CarFile] Armor map for TestModel: could not read "));
    EXPECT_EQ(log.find("could not read"), log.rfind("could not read"));   // reported once
    EXPECT_THAT(log, HasSubstr("read over 1 faces of TestModel"));
}

TEST(V2CarFileSurfaces, FaceColoursComeFromAnImageOrEveryFaceTakesTheFallback)
{
    TempDirectory folder;
    const auto model = clipModel(folder);
    writePnm(folder / "keys.ppm", true, std::string("\x10\x20\x30", 3) + std::string("\x10\x20\x30", 3) + std::string(6, '\x01'));
    testing::internal::CaptureStdout();
    const auto keys = model->faceColours((folder / "keys.ppm").string());
    const auto none = model->faceColours((folder / "nothing.ppm").string());
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(keys);
    EXPECT_THAT(*keys, ElementsAre(0x102030u));
    EXPECT_FALSE(none);
    EXPECT_THAT(log, HasSubstr("; every face takes \"*\""));
}
