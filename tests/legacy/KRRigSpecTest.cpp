#include "legacy/KRRigSpec.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing::HasSubstr;

TEST(KRRigSpec, RefusalsSayWhy)
{
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({})", "no bones array"},
        {R"([])", "not an object"},
        {R"({"bones": {}})", "no bones array"},
        {R"({"frame": {"forward": [0, 0, 0]}, "bones": []})", "frame.forward is not a direction"},
        {R"({"frame": {"forward": [1, 2]}, "bones": []})", "frame.forward is not a direction"},
        {R"({"frame": {"frontLeg": "Left"}, "bones": []})", "frame.frontLeg is not \"left\" or \"right\""},
        {R"({"frame": {"frontLeg": 1}, "bones": []})", "frame.frontLeg is not \"left\" or \"right\""},
        {R"({"subdivide": 2, "bones": []})", "subdivide is not an object"},
        {R"({"subdivide": {"levels": 3}, "bones": []})", "subdivide.levels must be 0, 1 or 2"},
        {R"({"subdivide": {"levels": -1}, "bones": []})", "subdivide.levels must be 0, 1 or 2"},
        {R"({"bones": [{"owner": 2.0}]})", "a bone without an integer owner"},
        {R"({"bones": [5]})", "a bone without an integer owner"},
        {R"({"bones": [{"owner": 3, "joint": [1, 2]}]})", "bone 3: joint is not [x, y, z]"},
        {R"({"bones": [{"owner": 7, "blend": -0.5}]})", "bone 7: negative blend"},
        {R"({"vertexCount": "many", "bones": []})", "type must be number"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(KRRigSpec::parse(nlohmann::json::parse(c.json), &error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
    }
}

TEST(KRRigSpec, ReadsEveryFieldWithItsDefaults)
{
    const auto minimal = KRRigSpec::parse(nlohmann::json::parse(R"({"bones": []})"), nullptr);
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->bones.empty());
    EXPECT_EQ(minimal->creaseDeg, 60.0f);
    EXPECT_FALSE(minimal->hasForward);
    EXPECT_FALSE(minimal->frontLeg.has_value());

    const auto full = KRRigSpec::parse(nlohmann::json::parse(R"({
        "frame": {"forward": [0, 0, 2], "frontLeg": "left"}, "vertexCount": 24, "unknown": 1,
        "subdivide": {"levels": 2, "creaseDeg": 45},
        "bones": [{"owner": 2, "name": "neck", "joint": [1, 2, 3], "blend": 1.5, "blendRadius": 4}, {"owner": 5, "weldTo": 2}]})"),
                                       nullptr);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->forward, glm::vec3(0, 0, 1));
    EXPECT_TRUE(full->hasForward);
    EXPECT_EQ(full->frontLeg, true);
    EXPECT_EQ(full->vertexCount, 24);
    EXPECT_EQ(full->subdivideLevels, 2);
    EXPECT_EQ(full->creaseDeg, 45.0f);
    ASSERT_EQ(full->bones.size(), 2u);
    EXPECT_EQ(full->bones[0].name, "neck");
    EXPECT_EQ(full->bones[0].joint, glm::vec3(1, 2, 3));
    EXPECT_TRUE(full->bones[0].hasJoint);
    EXPECT_EQ(full->bones[0].weldTo, -1);
    EXPECT_EQ(full->bones[0].blend, 1.5f);
    EXPECT_EQ(full->bones[1].weldTo, 2);
    EXPECT_FALSE(full->bones[1].hasJoint);
}

TEST(KRRigSpec, LoadReportsUnreadableFiles)
{
    krtest::TempDirectory folder;
    std::string error;
    EXPECT_FALSE(KRRigSpec::load((folder / "none_rig.json").string(), &error));
    EXPECT_EQ(error, "cannot open " + (folder / "none_rig.json").string());
    krtest::writeFile(folder / "bad_rig.json", "{\"bones\": [");
    EXPECT_FALSE(KRRigSpec::load((folder / "bad_rig.json").string(), &error));
    EXPECT_THAT(error, HasSubstr("parse error"));
    krtest::writeFile(folder / "good_rig.json", R"({"bones": [{"owner": 1}]})");
    EXPECT_TRUE(KRRigSpec::load((folder / "good_rig.json").string(), nullptr));
}
