// A tree's billboard picture baked on a real OpenGL device and read back: the silhouette is
// opaque where the model covers, transparent around it, black and transparent skin texels stay
// holes, the small mips keep the picture's share of opaque texels, and the dump folder receives
// each model's picture under its index.
#include "GLTestContext.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/KRImpostorBaker.h"
#include "rhi/KRRhiDevice.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

using Image = std::vector<std::uint8_t>;

constexpr int kSize = 64;
constexpr std::uint16_t kGreen = 0x8000 | (4 << 10) | (24 << 5) | 4;
constexpr std::uint16_t kBlack = 0x8000;   // opaque bit, no colour: the legacy colour key

// The skin: green, with transparent texels in the left quarter and a black square in the middle.
std::vector<std::uint16_t> treeSkin()
{
    std::vector<std::uint16_t> skin(256 * 256, kGreen);
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            const bool middle = row >= 96 && row < 160 && column >= 96 && column < 160;
            skin[static_cast<std::size_t>(row) * 256 + column] = column < 64 ? 0 : middle ? kBlack : kGreen;
        }
    }
    return skin;
}

struct TreeBuilder {
    KRWorldModel::MeshSource source;

    // A quad in the plane z = 0 over x0..x1, y0..y1; texel coordinates across the whole skin, or
    // fixed at one green texel.
    void quad(float x0, float x1, float y0, float y1, bool wholeSkin)
    {
        const auto first = static_cast<std::int32_t>(source.rawVertices.size());
        for (const glm::vec2 corner : {glm::vec2(x0, y0), glm::vec2(x1, y0), glm::vec2(x1, y1), glm::vec2(x0, y1)}) {
            source.rawVertices.push_back({corner.x, corner.y, 0.0f, 0, 0});
        }
        const auto texel = [&](int k) {
            const CarVertex& v = source.rawVertices[static_cast<std::size_t>(first + k)];
            return wholeSkin ? glm::ivec2(static_cast<int>((v.x - x0) / (x1 - x0) * 256),
                                          static_cast<int>((y1 - v.y) / (y1 - y0) * 256))
                             : glm::ivec2(200, 200);
        };
        for (const auto& corners : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
            CarFace face;
            for (int k = 0; k < 3; ++k) {
                face.v[k] = first + corners[k];
                face.tu[k] = texel(corners[k]).x;
                face.tv[k] = texel(corners[k]).y;
            }
            source.faces.push_back(face);
        }
    }

    std::unique_ptr<KRWorldModel> build(bool textured)
    {
        // A trunk 4 wide and 16 high under a crown 32 wide and 16 high.
        quad(-2, 2, 0, 16, false);
        quad(-16, 16, 16, 32, true);
        const IndexedMeshLoader drawable(source.rawVertices, source.faces, nullptr);
        source.vertices = drawable.getVertices();
        source.indices = drawable.getIndices();
        source.skin = treeSkin();
        source.sprite.assign(128 * 128, 0);
        auto model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        testing::internal::CaptureStdout();
        model->buildFromMesh(source);
        testing::internal::GetCapturedStdout();
        if (!textured) {
            model->getGeometry()->texture.reset();
        }
        return model;
    }
};

Image level(KRRhiTexture& texture, int mip)
{
    const int side = kSize >> mip;
    Image pixels(static_cast<std::size_t>(side) * side * 4, 0);
    EXPECT_TRUE(texture.readbackRGBA8(mip, 0, pixels.data(), pixels.size()));
    return pixels;
}

float opaqueShare(const Image& rgba)
{
    int opaque = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        opaque += rgba[i] > 127 ? 1 : 0;
    }
    return static_cast<float>(opaque) / static_cast<float>(rgba.size() / 4);
}

class ImpostorBakeRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(8, 8, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRTexture::setDevice(&m_gl->device());
        KRGeometry::setShaderDevice(&m_gl->device());
        KRSimpleGeometry::setShaderDevice(&m_gl->device());
        KRGeometry::configure({});
        environment.set("KR_DUMP_IMPOSTORS", dumps.path().string());
    }
    void TearDown() override
    {
        if (!m_gl) return;
        resources.reset();
        KRGeometry::clearAllCaches();
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    // Models 0 to 2 without a texture (never baked), the tree at index 3.
    KRRhiTexture& bakeTree()
    {
        std::vector<std::unique_ptr<KRWorldModel>> models;
        for (int i = 0; i < 4; ++i) {
            models.push_back(TreeBuilder().build(i == 3));
        }
        resources = std::make_unique<V2MapRscFile>();
        resources->setWorldModels(std::move(models));
        testing::internal::CaptureStdout();
        const int baked = KRImpostorBaker::bakeAll(m_gl->device(), resources.get(), kSize, "shaders");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(baked, 1) << log;
        KRRhiTexture* picture = resources->getWorldModel(3)->getFarGeometry()->getImpostorTexture();
        EXPECT_NE(picture, nullptr);
        return *picture;
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::TempDirectory dumps;
    krtest::ScopedEnvironment environment;
    std::unique_ptr<V2MapRscFile> resources;
};

TEST_F(ImpostorBakeRender, ThePictureShowsTheSilhouetteWithItsHoles)
{
    const Image picture = level(bakeTree(), 0);
    // Column c shows x = -16 + (c + 0.5) / 2; row r shows y = 32 - (r + 0.5) / 2 (the top first).
    struct Probe {
        const char* what;
        int column, row;
        bool opaque;
    };
    const std::vector<Probe> probes = {
        {"the crown", 50, 8, true},
        {"the trunk", 32, 48, true},
        {"beside the trunk", 8, 48, false},
        {"transparent skin texels", 8, 16, false},
        {"black skin texels", 32, 16, false},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        const std::uint8_t* p = &picture[(static_cast<std::size_t>(probe.row) * kSize + probe.column) * 4];
        if (probe.opaque) {
            EXPECT_EQ(p[3], 255);
            EXPECT_GT(p[1], 150);   // the skin's green, unlit
            EXPECT_LT(p[0], 60);
        } else {
            EXPECT_EQ(std::vector<int>(p, p + 4), std::vector<int>(4, 0));
        }
    }
}

TEST_F(ImpostorBakeRender, SmallMipsKeepThePicturesOpaqueShare)
{
    KRRhiTexture& texture = bakeTree();
    const float share = opaqueShare(level(texture, 0));
    ASSERT_GT(share, 0.2f);
    // Within a few texels of the smaller levels (a texel of 8 x 8 is 1/64 of the picture).
    for (const auto& [mip, tolerance] : {std::pair(1, 0.03f), std::pair(2, 0.05f), std::pair(3, 0.1f)}) {
        SCOPED_TRACE(mip);
        EXPECT_NEAR(opaqueShare(level(texture, mip)), share, tolerance);
    }
}

TEST_F(ImpostorBakeRender, TheDumpHoldsEachBakedPictureUnderItsModelIndex)
{
    const Image picture = level(bakeTree(), 0);
    EXPECT_FALSE(std::filesystem::exists(dumps / "impostor_00.png"));
    int width = 0, height = 0, channels = 0;
    stbi_uc* dumped = stbi_load((dumps / "impostor_03.png").string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(dumped, nullptr);
    EXPECT_EQ(Image(dumped, dumped + static_cast<std::size_t>(width) * height * 4), picture);
    EXPECT_EQ(width, kSize);
    stbi_image_free(dumped);
}

} // namespace
