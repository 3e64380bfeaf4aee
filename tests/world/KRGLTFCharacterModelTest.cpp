// glTF creatures animated by whole-body morph frames, on a recording device: the morph texture's
// size and texels (short frames leave zeros, missing normals stay up), frame boxes, playing at the
// frame rate with looping, holding and cross-fades, and refused animations.
#include "support/RecordingDevice.h"

#include "rhi/KRRhiHalfFloat.h"
#include "world/KRGLTFCharacterModel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using krtest::RecordingDevice;

std::vector<std::uint16_t> halves(const std::vector<float>& rgb)
{
    std::vector<std::uint16_t> packed(rgb.size() / 3 * 4);
    KRRhiPackRGB32FToRGBA16F(rgb.data(), rgb.size() / 3, packed.data());
    return packed;
}

// The half-float texel (x, y) of an uploaded RGBA16F texture of the given width.
std::vector<std::uint16_t> texel(const krtest::TextureRecord& record, int width, int x, int y)
{
    const std::vector<std::uint8_t>& bytes = record.uploads.at({0, 0});
    std::vector<std::uint16_t> value(4);
    std::memcpy(value.data(), bytes.data() + (static_cast<std::size_t>(y) * width + x) * 8, 8);
    return value;
}

KRGLTFMorphTarget frame(std::vector<float> positions, std::vector<float> normals = {})
{
    KRGLTFMorphTarget target;
    target.positionDeltas = std::move(positions);
    target.normalDeltas = std::move(normals);
    return target;
}

// A model whose one mesh has vertexCount vertices and the frames as morph targets.
std::shared_ptr<KRGLTFModel> posedModel(RecordingDevice& device, int vertexCount, int frames)
{
    auto mesh = std::make_shared<KRGLTFMesh>(device, std::vector<Vertex>(static_cast<std::size_t>(vertexCount)),
                                             std::vector<std::uint32_t>{}, nullptr, std::vector<glm::vec4>{});
    for (int f = 0; f < frames; ++f) {
        mesh->addMorphTarget(frame(std::vector<float>(static_cast<std::size_t>(vertexCount) * 3, float(f))));
    }
    auto model = std::make_shared<KRGLTFModel>("posed");
    model->addMesh(mesh);
    return model;
}

TEST(GltfMorphTexture, SidesArePowersOfTwoOfTheVertexAndFrameCounts)
{
    const std::pair<int, int> powers[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {100, 128}};
    for (const auto& [n, power] : powers) {
        EXPECT_EQ(KRGLTFMorphTexture::nextPowerOf2(n), power) << n;
    }
    RecordingDevice device;
    const struct {
        int vertices, frames, width, height;
    } sizes[] = {{100, 24, 128, 32}, {1, 1, 1, 1}};
    for (const auto& size : sizes) {
        KRGLTFMorphTexture texture(device, "walk");
        texture.upload(std::vector<KRGLTFMorphTarget>(static_cast<std::size_t>(size.frames),
                                                      frame(std::vector<float>(std::size_t(size.vertices) * 3))),
                       size.vertices);
        EXPECT_EQ(texture.getWidth(), size.width);
        EXPECT_EQ(texture.getHeight(), size.height);
        EXPECT_EQ(device.last("MorphPositions")->desc.width, size.width);
        EXPECT_EQ(device.last("MorphPositions")->desc.format, KRRhiFormat::RGBA16F);
    }
}

TEST(GltfMorphTexture, RowsHoldEachFramesDeltasWithZerosAndUpNormalsWhereNothingWasGiven)
{
    RecordingDevice device;
    KRGLTFMorphTexture texture(device, "walk");
    // Frame 0 moves all three vertices; frame 1 only the first, and only frame 0 has normals.
    texture.upload({frame({1, 2, 3, -1, 0.5f, 0, 0, 0, -2}, {0, 0, 1, 0, 0, 1, 0, 0, 1}), frame({4, 4, 4})}, 3);
    ASSERT_TRUE(texture.getPositionTexture() && texture.getNormalTexture());
    const auto& positions = *device.last("MorphPositions");
    const auto& normals = *device.last("MorphNormals");
    EXPECT_EQ(texel(positions, 4, 1, 0), halves({-1, 0.5f, 0}));
    EXPECT_EQ(texel(positions, 4, 0, 1), halves({4, 4, 4}));
    EXPECT_EQ(texel(positions, 4, 2, 1), halves({0, 0, 0}));
    EXPECT_EQ(texel(normals, 4, 2, 0), halves({0, 0, 1}));
    EXPECT_EQ(texel(normals, 4, 0, 1), halves({0, 1, 0}));
    EXPECT_EQ(texel(normals, 4, 3, 0), halves({0, 1, 0}));
    ASSERT_EQ(texture.getFrameBounds().size(), 2u);
    EXPECT_EQ(texture.getFrameBounds()[0], (KRGLTFMorphTexture::Box{-1, 0, -2, 1, 2, 3}));
    EXPECT_EQ(texture.getFrameBounds()[1], (KRGLTFMorphTexture::Box{4, 4, 4, 4, 4, 4}));

    KRGLTFMorphTexture plain(device, "idle");
    plain.upload({frame({1, 1, 1})}, 1);
    EXPECT_EQ(plain.getNormalTexture(), nullptr);
}

TEST(GltfCharacterModel, PlaysAtItsFrameRateLoopingOrHoldingTheLastFrame)
{
    RecordingDevice device;
    KRGLTFCharacterModel creature(device);
    ASSERT_TRUE(creature.addAnimation("walk", posedModel(device, 4, 10), 10, nullptr));
    ASSERT_TRUE(creature.addAnimation("stand", posedModel(device, 4, 3), 0, nullptr));
    ASSERT_TRUE(creature.addAnimation("blink", posedModel(device, 4, 1), 3, nullptr));
    EXPECT_EQ(creature.getAnimationDurationMs("blink"), 333);
    EXPECT_FLOAT_EQ(creature.getAnimationDuration("walk"), 1.0f);
    EXPECT_EQ(creature.getVertexCount(), 4);

    ASSERT_TRUE(creature.setAnimation("walk"));
    const struct {
        float dt;
        bool loop;
        int a, b;
        float blend;
    } steps[] = {
        {0.25f, true, 2, 3, 0.5f},   // 2.5 frames in
        {0.7f, true, 9, 0, 0.5f},    // 9.5: the last frame blends into the first
        {0.3f, true, 2, 3, 0.5f},    // 1.25 s wraps to 0.25 s
        {0.7f, false, 9, 9, 0.5f},   // 0.95 s holding: no frame after the last
        {0.5f, false, 9, 9, 0.0f},   // past the end: the last frame alone
    };
    for (const auto& step : steps) {
        creature.updateAnimation(step.dt, step.loop);
        EXPECT_EQ(creature.frameA, step.a);
        EXPECT_EQ(creature.frameB, step.b);
        EXPECT_NEAR(creature.blend, step.blend, 1e-4f);
    }

    ASSERT_TRUE(creature.setAnimation("stand"));
    creature.updateAnimation(1.0f, true);
    EXPECT_EQ(creature.frameA, 0);
    EXPECT_EQ(creature.blend, 0.0f);
}

TEST(GltfCharacterModel, CrossFadesFreezeThePreviousFramesAndEndAfterTheirDuration)
{
    RecordingDevice device;
    KRGLTFCharacterModel creature(device);
    ASSERT_TRUE(creature.addAnimation("walk", posedModel(device, 2, 10), 10, nullptr));
    ASSERT_TRUE(creature.addAnimation("run", posedModel(device, 2, 8), 16, nullptr));
    creature.setAnimation("walk");
    creature.updateAnimation(0.35f, true);
    ASSERT_TRUE(creature.crossFadeTo("run", 0.2f));
    EXPECT_EQ(creature.getPreviousMorphTexture()->getFrameCount(), 10);
    EXPECT_EQ(creature.getCurrentMorphTexture()->getFrameCount(), 8);
    EXPECT_EQ(creature.crossFadeBlend, 1.0f);
    creature.updateAnimation(0.05f, true);
    EXPECT_NEAR(creature.crossFadeBlend, 0.75f, 1e-5f);
    EXPECT_EQ(creature.prevFrameA, 3);
    EXPECT_EQ(creature.prevFrameB, 4);
    EXPECT_NEAR(creature.prevBlend, 0.5f, 1e-4f);
    creature.updateAnimation(0.15f, true);
    EXPECT_EQ(creature.crossFadeBlend, 0.0f);
    EXPECT_EQ(creature.getPreviousMorphTexture(), nullptr);
    EXPECT_FALSE(creature.crossFadeTo("swim", 0.2f));
}

TEST(GltfCharacterModel, RefusesModelsWithoutMorphFramesAndReplacesANameGivenTwice)
{
    RecordingDevice device;
    KRGLTFCharacterModel creature(device);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(creature.addAnimation("walk", nullptr, 10, nullptr));
    EXPECT_FALSE(creature.addAnimation("walk", posedModel(device, 3, 0), 10, nullptr));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Cannot add animation 'walk': model is empty"), std::string::npos);
    EXPECT_NE(printed.find("Cannot add animation 'walk': mesh has no morph targets"), std::string::npos);
    EXPECT_FALSE(creature.hasAnimation("walk"));
    EXPECT_FALSE(creature.getFrameBounds("walk"));

    ASSERT_TRUE(creature.addAnimation("walk", posedModel(device, 3, 4), 10, nullptr));
    ASSERT_TRUE(creature.addAnimation("walk", posedModel(device, 5, 2), 10, nullptr));
    EXPECT_EQ(creature.getAnimationNames(), std::vector<std::string>{"walk"});
    EXPECT_EQ(creature.getFrameBounds("walk")->size(), 2u);
    EXPECT_EQ(creature.getVertexCount(), 3); // the first accepted mesh stays the body
}

} // namespace
