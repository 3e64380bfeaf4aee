// Impostor textures on a recording device: the alpha-weighted mip chain keeps a silhouette's
// coverage, transparent pictures reduce to plain means, and the bake gives every model with a far
// sprite its picture, with the programs of the configured shader folder.
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/KRImpostorBaker.h"
#include "support/RecordingDevice.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<KRRhiTexture> levelZero(krtest::RecordingDevice& device, int size,
                                        const std::function<std::array<std::uint8_t, 4>(int, int)>& texel)
{
    KRRhiTextureDesc desc;
    desc.width = desc.height = size;
    desc.mipLevels = 0;
    auto texture = device.createTexture(desc, "Impostor");
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const auto p = texel(x, y);
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    }
    texture->upload(0, 0, pixels.data(), pixels.size());
    return texture;
}

float coverageOf(const std::vector<std::uint8_t>& rgba)
{
    int covered = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        covered += rgba[i] > 127 ? 1 : 0;
    }
    return static_cast<float>(covered) / static_cast<float>(rgba.size() / 4);
}

TEST(ImpostorMips, ACrownKeepsItsCoverageInSmallLevels)
{
    krtest::RecordingDevice device;
    // A crown: a disc 40 texels across in the middle of the picture.
    const auto texture = levelZero(device, 64, [](int x, int y) {
        const bool inside = std::hypot(x - 31.5f, y - 31.5f) < 20.0f;
        return inside ? std::array<std::uint8_t, 4>{40, 120, 30, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    KRImpostorBaker::buildAlphaWeightedMips(*texture, 64);
    const auto record = device.last("Impostor");
    const float target = coverageOf(record->uploads.at({0, 0}));
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(record->uploads.count({level, 0}));
        EXPECT_NEAR(coverageOf(record->uploads.at({level, 0})), target, 0.1f);
    }
    EXPECT_EQ(record->uploads.at({6, 0}).size(), 4u);   // down to 1 × 1
    EXPECT_EQ(record->desc.sampler.maxLevel, 6);
    // Colour is the mean of the opaque texels only, also on the crown's rim.
    const auto& level1 = record->uploads.at({1, 0});
    const std::size_t rim = (16 * 32 + 6) * 4;
    EXPECT_GT(level1[rim + 3], 0);
    EXPECT_EQ(level1[rim], 40);
    EXPECT_EQ(level1[rim + 1], 120);
}

TEST(ImpostorMips, ATransparentPictureReducesToPlainMeansAndSizeOneWritesNothing)
{
    krtest::RecordingDevice device;
    const auto faint = levelZero(device, 4, [](int x, int) {
        return x < 2 ? std::array<std::uint8_t, 4>{200, 100, 50, 100} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    KRImpostorBaker::buildAlphaWeightedMips(*faint, 4);
    const auto record = device.last("Impostor");
    EXPECT_EQ(record->uploads.at({1, 0}), (std::vector<std::uint8_t>{200, 100, 50, 100, 0, 0, 0, 0,
                                                                     200, 100, 50, 100, 0, 0, 0, 0}));
    EXPECT_EQ(record->desc.sampler.maxLevel, 2);

    const auto single = levelZero(device, 1, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; });
    KRImpostorBaker::buildAlphaWeightedMips(*single, 1);
    EXPECT_EQ(device.last("Impostor")->uploads.size(), 1u);
    EXPECT_EQ(device.last("Impostor")->desc.sampler.maxLevel, 0);
}

// Two box models on a resource file; the second has no texture, so only the first is baked.
TEST(ImpostorBake, EveryModelWithAFarSpriteAndATextureGetsItsPicture)
{
    krtest::RecordingDevice device;
    KRGeometry::setShaderDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    KRTexture::setDevice(&device);
    krtest::TempDirectory dumps;
    krtest::ScopedEnvironment environment;
    environment.set("KR_DUMP_IMPOSTORS", dumps.path().string());
    {
        V2MapRscFile resources;
        std::vector<std::unique_ptr<KRWorldModel>> models;
        for (int i = 0; i < 2; ++i) {
            KRWorldModel::MeshSource source;
            for (int corner = 0; corner < 8; ++corner) {
                source.rawVertices.push_back({corner & 1 ? 8.0f : -8.0f, corner & 2 ? 32.0f : 0.0f, corner & 4 ? 8.0f : -8.0f, 0, 0});
            }
            CarFace face;
            face.v[1] = 1, face.v[2] = 3;
            source.faces = {face};
            const IndexedMeshLoader drawable(source.rawVertices, source.faces, nullptr);
            source.vertices = drawable.getVertices();
            source.indices = drawable.getIndices();
            source.sprite.assign(128 * 128, 0);
            models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
            testing::internal::CaptureStdout();
            models.back()->buildFromMesh(source);
            testing::internal::GetCapturedStdout();
        }
        models.back()->getGeometry()->texture.reset();
        resources.setWorldModels(std::move(models));

        testing::internal::CaptureStdout();
        EXPECT_EQ(KRImpostorBaker::bakeAll(device, &resources, 16, "runtime/shaders"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Impostor] Baked 1/2 billboard impostors at 16x16\n");
        const KRWorldModel& baked = *resources.getWorldModel(0);
        EXPECT_TRUE(baked.impostorReady);
        ASSERT_NE(baked.getFarGeometry()->getImpostorTexture(), nullptr);
        EXPECT_TRUE(baked.getFarGeometry()->impostorIsBGR());
        EXPECT_FALSE(resources.getWorldModel(1)->impostorReady);
        EXPECT_TRUE(std::filesystem::exists(dumps / "impostor_00.png"));
        EXPECT_FALSE(std::filesystem::exists(dumps / "impostor_01.png"));
        EXPECT_EQ(KRImpostorBaker::bakeAll(device, nullptr, 16, "runtime/shaders"), 0);
    }
    KRGeometry::clearAllCaches();
    KRTexture::setDevice(nullptr);
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRGeometry::setShaderDevice(nullptr);
}

} // namespace
