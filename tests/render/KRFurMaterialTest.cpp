#include "render/core/KRFurMaterial.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(KRFurMaterial, ParsesWithDefaultsAndClamps)
{
    EXPECT_FALSE(KRFurMaterial::parse(nlohmann::json::parse(R"({"length": 0})"), ".", nullptr));
    EXPECT_FALSE(KRFurMaterial::parse(nlohmann::json::parse("[1]"), ".", nullptr));
    const auto plain = KRFurMaterial::parse(nlohmann::json::parse(R"({"length": 4})"), ".", nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->shells, 16);
    EXPECT_EQ(plain->density, 160.0f);
    EXPECT_EQ(plain->farTiles, 28.0f);
    EXPECT_TRUE(plain->mask.empty());
    const auto tuned = KRFurMaterial::parse(
        nlohmann::json::parse(R"({"length": 4, "shells": 2.5, "nearTiles": 30, "farTiles": 20, "comb": [1, 2], "mask": "none.png"})"),
        "/nowhere", nullptr);
    ASSERT_TRUE(tuned);
    EXPECT_EQ(tuned->shells, 3);
    EXPECT_EQ(tuned->farTiles, 30.0f);
    EXPECT_EQ(tuned->comb, glm::vec3(0.0f, -0.5f, 1.0f));
    std::string note;
    KRFurMaterial::parse(nlohmann::json::parse(R"({"length": 1, "mask": "none.png"})"), "/nowhere", &note);
    EXPECT_EQ(note, "fur mask '/nowhere/none.png' could not be read (fur grows on every face)");
}

TEST(KRFurMaterial, ShellsByDistanceAndFurFaces)
{
    KRFurMaterial fur;
    fur.length = 1;
    EXPECT_EQ(fur.shellsAt(6), 16);
    EXPECT_EQ(fur.shellsAt(17), 8);
    EXPECT_EQ(fur.shellsAt(26.5f), 0);
    EXPECT_EQ(fur.shellsAt(28), 0);
    // A 2 × 1 mask: left half bare, right half furred; a face averaging exactly 0.5 grows fur.
    fur.mask = {0, 255};
    fur.maskWidth = 2;
    fur.maskHeight = 1;
    std::vector<CarFace> faces(2);
    faces[0].tu[0] = 0, faces[0].tu[1] = 10, faces[0].tu[2] = 20;         // left
    faces[1].tu[0] = 200, faces[1].tu[1] = 220, faces[1].tu[2] = 250;     // right
    faces[1].v[0] = 0, faces[1].v[1] = 1, faces[1].v[2] = 2;
    EXPECT_EQ(fur.bakeFaceFlags(faces, 3, 256, 1), 1);
    EXPECT_FALSE(faces[0].flags & kCarFaceFur);
    EXPECT_TRUE(faces[1].flags & kCarFaceFur);
}

// A mod's sidecar could name any file on the machine as a mask and have it listed for resource
// manifests; only files inside the model's folder are read or listed now.
TEST(KRFurMaterial, MaskPathsOutsideTheModelsFolderAreRefusedAndTheCoatStays)
{
    const struct {
        const char* named;
        bool refused;
    } cases[] = {{"/etc/passwd", true},          {"../other/mask.png", true}, {"masks/../../up.png", true},
                 {"masks/../mask.png", false},   {"masks/mask.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const nlohmann::json json = {{"length", 2}, {"mask", c.named}, {"matteMask", c.named}};
        std::string note;
        const auto fur = KRFurMaterial::parse(json, "/models/rex", &note);
        ASSERT_TRUE(fur);
        EXPECT_TRUE(fur->mask.empty());
        const auto files = KRFurMaterial::referencedFiles(json, "/models/rex");
        if (c.refused) {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(note, std::string("fur mask '") + c.named + "' is outside the model's folder (fur grows on every face)" +
                                "; fur matteMask '" + c.named + "' is outside the model's folder (nothing is matted)");
        } else {
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[0], std::filesystem::path("/models/rex") / std::filesystem::path(c.named).lexically_normal());
        }
    }
}
