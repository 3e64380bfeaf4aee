#include "legacy/KRAnimationTexture.h"

#include "platform/KRLogger.h"

#include "support/RecordingDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::Not;

namespace {

// The four half-float channels of texel (column, row) of an uploaded RGBA16F image.
std::vector<std::uint16_t> texelAt(const krtest::TextureRecord& made, int column, int row)
{
    const std::vector<std::uint8_t>& level0 = made.uploads.at({0, 0});
    const std::size_t offset = (static_cast<std::size_t>(row) * made.desc.width + column) * 8;
    std::vector<std::uint16_t> channels(4);
    std::memcpy(channels.data(), level0.data() + offset, 8);
    return channels;
}

using Texel = std::vector<std::uint16_t>;
constexpr std::uint16_t kOne = 0x3C00, kTwo = 0x4000, kMinusOne = 0xBC00;

std::string captured(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(KRAnimationTexture, SizesArePowersOfTwoAndOversizeIsOnlyWarnedAbout)
{
    struct Case {
        int vertices, frames, width, height;
        bool warns;
    };
    const Case cases[] = {
        {100, 30, 128, 32, false}, {128, 1, 128, 1, false}, {0, 0, 1, 1, false}, {-4, 3, 1, 4, false},
        {16384, 16384, 16384, 16384, false}, {20000, 2, 32768, 2, true}, {1, 16385, 1, 32768, true},
    };
    for (const Case& c : cases) {
        std::pair<int, int> size;
        const std::string log = captured([&] { size = KRAnimationTexture::calculateTextureDimensions(c.vertices, c.frames); });
        EXPECT_EQ(size, std::make_pair(c.width, c.height)) << c.vertices << " x " << c.frames;
        if (c.warns) {
            EXPECT_THAT(log, HasSubstr("[KRAnimationTexture] WARNING: Texture dimensions (" + std::to_string(c.width) + "x" +
                                       std::to_string(c.height) + ") exceed max size 16384\n"));
            EXPECT_THAT(log, HasSubstr("[KRAnimationTexture] Animation may not work correctly on this GPU!\n"));
        } else {
            EXPECT_EQ(log, "");
        }
    }
    const std::pair<int, int> powers[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}};
    for (const auto& [n, power] : powers) {
        EXPECT_EQ(KRAnimationTexture::nextPowerOf2(n), power) << n;
    }
}

TEST(KRAnimationTexture, PositionsGoToOneTexelPerVertexAndFrame)
{
    krtest::RecordingDevice device;
    KRAnimationTexture texture(device);
    texture.debugName = "Deer";
    // Three vertices, two frames; a component is 8 × the position.
    const std::vector<std::int16_t> data = {8, 0, 0, 0, 16, 0, 0, 0, -8, /**/ 16, 8, 8, -8, 0, 0, 0, 0, 0};
    const std::string log = captured([&] { texture.uploadAnimationData(data, 3, 2); });
    EXPECT_THAT(log, HasSubstr("MB to GPU (Deer)"));
    EXPECT_THAT(log, Not(HasSubstr("Uploading animation")));   // the asset detail switch is off
    ASSERT_EQ(device.textures.size(), 1u);
    const krtest::TextureRecord& made = *device.textures[0];
    EXPECT_EQ(made.label, "AnimationPositions");
    EXPECT_EQ(made.desc.format, KRRhiFormat::RGBA16F);
    EXPECT_EQ(made.desc.kind, KRRhiTexture2D);
    EXPECT_EQ(made.desc.width, 4);
    EXPECT_EQ(made.desc.height, 2);
    EXPECT_EQ(made.desc.mipLevels, 1);
    EXPECT_EQ(made.desc.sampler.minFilter, 0);
    EXPECT_EQ(made.desc.sampler.magFilter, 0);
    EXPECT_EQ(made.desc.sampler.wrapS, 0);
    EXPECT_EQ(made.desc.sampler.wrapT, 0);
    ASSERT_EQ(made.uploads.at({0, 0}).size(), 4u * 2u * 8u);
    EXPECT_EQ(texelAt(made, 0, 0), (Texel{kOne, 0, 0, 0}));
    EXPECT_EQ(texelAt(made, 1, 0), (Texel{0, kTwo, 0, 0}));
    EXPECT_EQ(texelAt(made, 2, 0), (Texel{0, 0, kMinusOne, 0}));
    EXPECT_EQ(texelAt(made, 0, 1), (Texel{kTwo, kOne, kOne, 0}));
    EXPECT_EQ(texelAt(made, 1, 1), (Texel{kMinusOne, 0, 0, 0}));
    EXPECT_EQ(texelAt(made, 3, 1), (Texel{0, 0, 0, 0}));   // outside the clip
    EXPECT_EQ(texture.width, 4);
    EXPECT_EQ(texture.height, 2);
    EXPECT_EQ(texture.vertexCount, 3);
    EXPECT_EQ(texture.frameCount, 2);

    // A second upload replaces the texture; a short data block reads as zeros.
    captured([&] { texture.uploadAnimationData({8, 8}, 2, 1); });
    ASSERT_EQ(device.textures.size(), 2u);
    EXPECT_FALSE(device.textures[0]->alive);
    EXPECT_EQ(texelAt(*device.textures[1], 0, 0), (Texel{kOne, kOne, 0, 0}));
    EXPECT_EQ(texelAt(*device.textures[1], 1, 0), (Texel{0, 0, 0, 0}));
}

TEST(KRAnimationTexture, AnOversizedClipIsStillUploadedAtItsSize)
{
    krtest::RecordingDevice device;
    KRAnimationTexture texture(device);
    const std::string log = captured([&] { texture.uploadAnimationData(std::vector<std::int16_t>(20000 * 3, 8), 20000, 1); });
    EXPECT_THAT(log, HasSubstr("exceed max size 16384"));
    ASSERT_EQ(device.textures.size(), 1u);
    EXPECT_EQ(device.textures[0]->desc.width, 32768);
    EXPECT_EQ(texelAt(*device.textures[0], 19999, 0), (Texel{kOne, kOne, kOne, 0}));
}

TEST(KRAnimationTexture, NormalsAreAreaWeightedPerFrame)
{
    krtest::RecordingDevice device;
    KRAnimationTexture texture(device);
    texture.debugName = "Quad";
    CarFace up;   // 0, 2, 1 winds to +y in frame 0
    up.v[0] = 0, up.v[1] = 2, up.v[2] = 1;
    CarFace degenerate;
    degenerate.v[0] = 0, degenerate.v[1] = 0, degenerate.v[2] = 1;
    CarFace outside;
    outside.v[0] = 0, outside.v[1] = 1, outside.v[2] = 5;
    const std::vector<CarFace> faces = {up, degenerate, outside};
    // Vertex 3 belongs to no face. In frame 1 the triangle turns to face +x.
    const std::vector<std::int16_t> data = {0, 0, 0, 8, 0, 0, 0, 0, 8, 9, 9, 9,
                                            0, 0, 0, 0, 8, 0, 0, 0, -8, 9, 9, 9};
    EXPECT_THAT(captured([&] { texture.uploadNormalData(data, faces, 4, 2); }),
                HasSubstr("[KRAnimationTexture] ERROR: uploadNormalData called before uploadAnimationData!"));
    EXPECT_TRUE(device.textures.empty());
    EXPECT_EQ(texture.getNormalTexture(), nullptr);

    captured([&] { texture.uploadAnimationData(data, 4, 2); });
    captured([&] { texture.uploadNormalData(data, faces, 4, 2); });
    ASSERT_EQ(device.textures.size(), 2u);
    const krtest::TextureRecord& normals = *device.textures[1];
    EXPECT_EQ(normals.label, "AnimationNormals");
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(texelAt(normals, v, 0), (Texel{0, kOne, 0, 0})) << v;
        EXPECT_EQ(texelAt(normals, v, 1), (Texel{kOne, 0, 0, 0})) << v;
    }
    EXPECT_EQ(texelAt(normals, 3, 0), (Texel{0, kOne, 0, 0}));   // in no face
    EXPECT_NE(texture.getNormalTexture(), nullptr);
}

TEST(KRAnimationTexture, BindingSetsTheUnitAndBindsOnlyTexturesThatExist)
{
    krtest::RecordingDevice device;
    KRAnimationTexture texture(device);
    krtest::RecordingProgram program;
    texture.bind(program, "uAnimPositions", 3);
    texture.bindNormals(program, "uAnimNormals", 4);
    ASSERT_EQ(program.calls.size(), 1u);
    EXPECT_EQ(program.calls[0].what, "int");
    EXPECT_EQ(program.calls[0].name, "uAnimPositions");
    EXPECT_EQ(program.calls[0].values, std::vector<float>{3});

    captured([&] { texture.uploadAnimationData({0, 0, 0, 0, 8, 0, 8, 0, 0}, 3, 1); });
    captured([&] { texture.uploadNormalData({0, 0, 0, 0, 8, 0, 8, 0, 0}, {}, 3, 1); });
    program.calls.clear();
    texture.bind(program, "uAnimPositions", 3);
    texture.bindNormals(program, "uAnimNormals", 4);
    ASSERT_EQ(program.calls.size(), 4u);
    EXPECT_EQ(program.calls[1].what, "texture");
    EXPECT_EQ(program.calls[1].texture, texture.getPositionTexture());
    EXPECT_EQ(program.calls[2].name, "uAnimNormals");
    EXPECT_EQ(program.calls[2].values, std::vector<float>{4});
    EXPECT_EQ(program.calls[3].texture, texture.getNormalTexture());
}

TEST(KRAnimationTexture, TheAssetSwitchAddsUploadLines)
{
    KRLogDetail detail;
    detail.assets = true;
    KRLogger::instance().configure("", "", "", "", detail);
    krtest::RecordingDevice device;
    KRAnimationTexture texture(device);
    texture.debugName = "Doe";
    const std::string log = captured([&] {
        texture.uploadAnimationData({0, 0, 0}, 1, 1);
        texture.uploadNormalData({0, 0, 0}, {}, 1, 1);
    });
    KRLogger::instance().configure("", "", "", "", KRLogDetail{});
    EXPECT_THAT(log, HasSubstr("[KRAnimationTexture] Uploading animation: Doe (1 verts, 1 frames) -> 1x1 texture\n"));
    EXPECT_THAT(log, HasSubstr("[KRAnimationTexture] Computing normals for: Doe (1 verts, 1 frames, 0 faces)\n"));
    EXPECT_THAT(log, HasSubstr("[KRAnimationTexture] Uploaded normal texture: "));
}
