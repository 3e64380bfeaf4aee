// World-object meshes replaced by glTF models: what the rebuilt model takes from the glTF file
// (parts, faces, skin, scale), and which override model paths are loaded at all.
#include "ai/core/KRObjectFootprint.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "resources/PathResolver.h"
#include "support/GltfWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"
#include "world/KRGLTFModelLoader.h"
#include "world/KRWorldModelReplacement.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using krtest::GltfWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using testing::HasSubstr;

std::vector<std::uint8_t> picture(int width, int height, auto pixelAt)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<std::uint8_t, 4> pixel = pixelAt(x, y);
            rgba.insert(rgba.end(), pixel.begin(), pixel.end());
        }
    }
    return rgba;
}

std::uint16_t legacyTexel(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<std::uint16_t>(0x8000 | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

struct ReplacementFixture : testing::Test {
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    krtest::ModelDeviceScope models;
    std::unique_ptr<V2MapRscFile> rsc;
    std::unique_ptr<PathResolver> resolver;
    std::string log;

    void SetUp() override
    {
        KRTexture::setDevice(&device);
        fs::create_directories(folder / "game" / "models");
        fs::create_directories(folder / "elsewhere");
        LegacyRscModelWriter animated = LegacyRscModelWriter::block({4, 4, 4}, 0x7C00);
        animated.animation(10, {std::vector<std::int16_t>(8 * 3, 0), std::vector<std::int16_t>(8 * 3, 16)});
        LegacyRscWriter writer(0);
        // A hut whose walls stop bodies, then an animated block.
        writer.texture(0x03E0).model(LegacyRscModelWriter::block({80, 100, 80}, 0x001F).info(7, 0x10)).model(animated);
        const auto path = writer.writeTo(folder / "game" / "AREA.RSC");
        testing::internal::CaptureStdout();
        rsc = std::make_unique<V2MapRscFile>(device, KRMapType::V2, path.string(), (folder / "game").string(), "");
        resolver = std::make_unique<PathResolver>((folder / "game").string());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        rsc.reset();
        KRTexture::setDevice(nullptr);
    }

    // Two one-triangle meshes at nodes "trunk" (2 up) and its child "crown" (2 further up):
    // the first without a material, the second double-sided and masked, textured when given.
    GltfWriter twoMeshes(const std::vector<std::uint8_t>& rgba = {}, int side = 0)
    {
        GltfWriter writer;
        tinygltf::Material material;
        material.doubleSided = true;
        material.alphaMode = "MASK";
        if (!rgba.empty()) {
            material.pbrMetallicRoughness.baseColorTexture.index = writer.addTexture(side, side, rgba);
        }
        tinygltf::Node trunk, crown;
        trunk.name = "trunk";
        trunk.translation = {0, 2, 0};
        trunk.mesh = writer.addMesh({writer.triangle()});
        crown.name = "crown";
        crown.translation = {0, 2, 0};
        crown.mesh = writer.addMesh({writer.triangle(writer.addMaterial(material))});
        trunk.children = {1};
        writer.setScene({writer.addNode(trunk)});
        writer.addNode(crown);
        return writer;
    }

    std::shared_ptr<KRGLTFModel> load(const GltfWriter& writer)
    {
        const fs::path path = folder / "game" / "models" / "replacement.gltf";
        EXPECT_TRUE(writer.write(path));
        KRGLTFModelLoader loader(device);
        auto model = loader.load(path, 1.0f);
        EXPECT_TRUE(model) << loader.getLastError();
        return model;
    }

    bool replace(KRWorldModel& model, const KRGLTFModel& replacement, float scale)
    {
        testing::internal::CaptureStdout();
        const bool replaced = KRWorldModelReplacement::replaceMesh(model, replacement, scale, "tree.gltf");
        log = testing::internal::GetCapturedStdout();
        return replaced;
    }
};

TEST(WorldModelSkinReduction, PicturesOfAnySizeAverageOntoTheLegacySkin)
{
    struct Case {
        const char* what;
        int side;
        std::array<std::uint8_t, 4> (*pixelAt)(int, int);
        int row, column;
        std::uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"512: 2 x 2 pixels per texel", 512,
         [](int x, int y) { return std::array<std::uint8_t, 4>{std::uint8_t(x % 2 * 200), std::uint8_t(y % 2 * 80), 0, 255}; },
         3, 5, legacyTexel(100, 40, 0)},
        {"100: pixels repeat", 100,
         [](int x, int y) { return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y), 255, 255}; },
         255, 130, legacyTexel(50, 99, 255)},
        {"mean alpha 127 is transparent", 2,
         [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 127}; }, 0, 0,
         0},
        {"mean alpha 128 is opaque", 2,
         [](int, int) { return std::array<std::uint8_t, 4>{255, 255, 255, 128}; }, 200, 200, legacyTexel(255, 255, 255)},
        {"an averaged alpha of 127.5 truncates to transparent", 512,
         [](int x, int) { return std::array<std::uint8_t, 4>{255, 0, 0, std::uint8_t(x % 2 ? 128 : 127)}; }, 9, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto skin = KRWorldModelReplacement::reduceToSkin(picture(c.side, c.side, c.pixelAt), c.side, c.side);
        ASSERT_EQ(skin.size(), 65536u);
        EXPECT_EQ(skin[static_cast<std::size_t>(c.row) * 256 + c.column], c.expected);
    }
    EXPECT_EQ(KRWorldModelReplacement::reduceToSkin({}, 0, 0), std::vector<std::uint16_t>(65536, 0xFFFF));
}

TEST_F(ReplacementFixture, TheRebuiltModelTakesPartsFacesAndSkinFromTheGltfModelAtItsScale)
{
    const auto red = picture(4, 4, [](int, int) { return std::array<std::uint8_t, 4>{248, 0, 0, 255}; });
    const auto replacement = load(twoMeshes(red, 4));
    KRWorldModel& model = *rsc->getWorldModel(1);
    ASSERT_TRUE(model.isAnimated());
    ASSERT_TRUE(replace(model, *replacement, 0.5f));
    EXPECT_THAT(log, testing::EndsWith("[WorldModel] replaced mesh with tree.gltf: 6 vertices, 2 faces, 2 parts\n"));
    EXPECT_FALSE(model.isAnimated());
    EXPECT_EQ(model.animation(), nullptr);

    ASSERT_EQ(model.parts().size(), 2u);
    EXPECT_EQ(model.parts()[0].name, "trunk");
    EXPECT_EQ(model.parts()[1].parent, 0);
    EXPECT_EQ(model.parts()[1].pivot, glm::vec3(0, 2, 0));   // 4 up, halved
    const std::vector<CarVertex>& raw = model.vertices();
    ASSERT_EQ(raw.size(), 6u);
    EXPECT_EQ(glm::vec3(raw[4].x, raw[4].y, raw[4].z), glm::vec3(0.5f, 2.0f, 0.0f));
    EXPECT_EQ(raw[4].owner, 1);
    const auto& drawn = model.getGeometry()->GetVertices();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[4].position, glm::vec3(0.5f, 2.0f, 0.0f));

    ASSERT_EQ(model.faces().size(), 2u);
    EXPECT_EQ(model.faces()[0].flags, 0);
    EXPECT_EQ(model.faces()[1].flags, 0x0001 | 0x0004);
    EXPECT_EQ(model.faces()[1].tu[1], 256);
    EXPECT_EQ(model.faces()[1].v[2], 5);
    EXPECT_FLOAT_EQ(model.foliageShare, 0.5f);
    // The skin is the second mesh's texture, averaged onto 256 x 256 texels.
    ASSERT_NE(model.skin(), nullptr);
    EXPECT_EQ(model.skin()->pixels().at(1000), legacyTexel(248, 0, 0));
}

TEST_F(ReplacementFixture, AnUntexturedModelKeepsTheLegacySkinAndATrianglelessOneChangesNothing)
{
    KRWorldModel& model = *rsc->getWorldModel(0);
    const std::shared_ptr<KRTexture> legacySkin = model.getGeometry()->getTexture();
    ASSERT_TRUE(replace(model, *load(twoMeshes()), 1.0f));
    EXPECT_THAT(log, HasSubstr(", RSC skin kept\n"));
    EXPECT_EQ(model.getGeometry()->getTexture(), legacySkin);
    EXPECT_EQ(model.faces()[1].tv[2], 256);

    // Triples with an index out of range are dropped whole, and so is a part-triple at the end.
    KRGLTFModel broken("broken");
    std::vector<Vertex> corners(3);
    broken.addMesh(std::make_shared<KRGLTFMesh>(device, corners, std::vector<std::uint32_t>{0, 1, 3, 2, 0},
                                                nullptr, std::vector<glm::vec4>(3)));
    KRGLTFModel nothing("nothing");
    const auto vertices = model.vertices().size();
    for (KRGLTFModel* empty : {&broken, &nothing}) {
        EXPECT_FALSE(replace(model, *empty, 1.0f));
        EXPECT_EQ(log, "[WorldModel] tree.gltf has no triangles; RSC mesh kept\n");
        EXPECT_EQ(model.vertices().size(), vertices);
    }
}

TEST_F(ReplacementFixture, OnlyModelFilesInsideTheGameFoldersAreLoaded)
{
    const fs::path game = folder / "game";
    ASSERT_TRUE(twoMeshes().write(game / "models" / "tree.gltf"));
    ASSERT_TRUE(twoMeshes().write(folder / "elsewhere" / "tree.gltf"));
    std::ofstream(game / "models" / "broken.gltf") << "not a model";
    fs::create_directory_symlink(folder / "elsewhere", game / "models" / "linked");

    struct Case {
        const char* what;
        std::int32_t index;
        std::string model;
        int replaced;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no model named", 0, "", 0, ""},
        {"a model inside the base folder", 0, (game / "models" / "tree.gltf").string(), 1,
         "[WorldModel] replaced mesh with " + (game / "models" / "tree.gltf").string()},
        {"an index the file lacks", 7, (game / "models" / "tree.gltf").string(), 0,
         "[WorldModel] object 7: no such model in the RSC, " + (game / "models" / "tree.gltf").string() +
             " not applied\n"},
        {"an absolute path outside", 0, (folder / "elsewhere" / "tree.gltf").string(), 0,
         "[WorldModel] object 0: " + (folder / "elsewhere" / "tree.gltf").string() +
             " failed to load (outside the game's folders: "},
        {"a climb out of the folder", 0, (game / "models" / ".." / ".." / "elsewhere" / "tree.gltf").string(), 0,
         "failed to load (the path climbs out of its folder); RSC mesh kept\n"},
        {"a climb that stays inside", 1, (game / "models" / ".." / "models" / "tree.gltf").string(), 0,
         "failed to load (the path climbs out of its folder); RSC mesh kept\n"},
        {"a link leading out", 0, (game / "models" / "linked" / "tree.gltf").string(), 0,
         "failed to load (outside the game's folders: "},
        {"a file that is no model", 1, (game / "models" / "broken.gltf").string(), 0,
         "[WorldModel] object 1: " + (game / "models" / "broken.gltf").string() + " failed to load ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const auto before = rsc->getWorldModel(0)->vertices().size();
        KRObjectOverride override;
        override.model = c.model;
        override.modelScale = 1.0f;
        testing::internal::CaptureStdout();
        const int replaced = KRWorldModelReplacement::applyAll(*rsc, {{c.index, override}}, *resolver);
        log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(replaced, c.replaced);
        if (c.line.empty()) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_THAT(log, HasSubstr(c.line));
        }
        EXPECT_EQ(rsc->getWorldModel(0)->vertices().size() != before, c.replaced > 0 && c.index == 0);
    }
}

TEST_F(ReplacementFixture, TheWallReachIsMeasuredAgainAfterReplacements)
{
    ASSERT_NE(rsc->getWorldModel(0)->footprint(), nullptr);
    ASSERT_GT(rsc->getMaxFootprintReach(), 0.0f);
    const fs::path path = folder / "game" / "models" / "bush.gltf";
    ASSERT_TRUE(twoMeshes().write(path));
    KRObjectOverride override;
    override.model = path.string();
    override.modelScale = 16.0f;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KRWorldModelReplacement::applyAll(*rsc, {{0, override}}, *resolver), 1);
    testing::internal::GetCapturedStdout();
    // The bush has foliage, so no walls: nothing stops bodies any more.
    EXPECT_EQ(rsc->getWorldModel(0)->footprint(), nullptr);
    EXPECT_EQ(rsc->getMaxFootprintReach(), 0.0f);
}

} // namespace
