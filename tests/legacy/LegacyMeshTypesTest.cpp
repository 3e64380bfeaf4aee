#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/KRCarSubdivision.h"
#include "legacy/KRTexture.h"
#include "legacy/V23DFFile.h"
#include "legacy/libZQ2Sound.h"
#include "support/Legacy3dfWriter.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using testing::HasSubstr;

TEST(KRCarSubdivision, OneLevelOfASingleTriangle)
{
    KRCarSubdivision::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {8, 0, 0}, {0, 0, 8}};
    mesh.owners = {1, 2, 3};
    mesh.hidden = {1, 1, 0};
    KRCarSubdivision::Face face;
    face.v[0] = 0, face.v[1] = 1, face.v[2] = 2;
    face.tu[0] = 0, face.tu[1] = 3, face.tu[2] = 0;
    face.tv[0] = 0, face.tv[1] = 1, face.tv[2] = 1;
    mesh.faces = {face};
    const auto none = KRCarSubdivision::subdivide(mesh, {0, 60.0f, {}});
    EXPECT_EQ(none.positions.size(), 3u);
    EXPECT_EQ(none.creaseEdges, 0);

    const auto result = KRCarSubdivision::subdivide(mesh, {1, 60.0f, {}});
    EXPECT_EQ(result.creaseEdges, 3);
    EXPECT_EQ(result.positions.size(), 6u);
    ASSERT_EQ(result.faces.size(), 4u);
    // Every edge is a crease: a corner moves to 3/4 of itself plus 1/8 of each neighbour.
    EXPECT_EQ(result.positions[1], glm::vec3(6, 0, 1));
    // The midpoint of edge 0-1 keeps the owner and source of vertex 0 and is hidden (both ends are).
    const auto& first = result.faces[0];
    EXPECT_EQ(result.positions[first.v[1]], glm::vec3(4, 0, 0));
    EXPECT_EQ(result.owners[first.v[1]], 1);
    EXPECT_EQ(result.hidden[first.v[1]], 1);
    EXPECT_EQ(first.tu[1], 2);   // texel columns 0 and 3 meet at 2
    EXPECT_EQ(first.tv[1], 1);   // rows 0 and 1 meet at 1
    for (const auto& f : result.faces) {
        EXPECT_EQ(f.sourceFace, 0);
    }
}

TEST(KRCarSubdivision, RefusesBadFacesAndClipsWithoutASkeleton)
{
    KRCarSubdivision::AnimatedMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.owners = {0, 0, 0};
    mesh.hidden = {0, 0, 0};
    KRCarSubdivision::Face face;
    face.v[0] = 0, face.v[1] = 1, face.v[2] = 3;
    mesh.faces = {face};
    std::string message;
    EXPECT_FALSE(KRCarSubdivision::subdivideAnimated(mesh, {1, 60.0f, {}}, &message));
    EXPECT_EQ(message, "");
    mesh.faces[0].v[2] = 2;
    mesh.clips.push_back({"STILL", 1, std::vector<std::int16_t>(9, 0)});
    EXPECT_FALSE(KRCarSubdivision::subdivideAnimated(mesh, {1, 60.0f, {}}, &message));
    EXPECT_EQ(message, "no skeleton to re-pose the clips by; not subdivided");
    EXPECT_EQ(mesh.positions.size(), 3u);
}

TEST(KRCarSkeleton, NoSkeletonFromOneGroupAndSafeLookups)
{
    const std::vector<glm::vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<std::int16_t> owners(4, 3);
    KRCarSkeleton::ClipSource clip{"A", 2, [&](int, int v) { return positions[v]; }};
    KRCarSkeleton::BuildInput input;
    input.vertexCount = 4;
    input.positions = positions.data();
    input.owners = owners.data();
    input.clips = &clip;
    input.clipCount = 1;
    EXPECT_EQ(KRCarSkeleton::build(input), nullptr);

    KRCarSkeleton empty;
    EXPECT_EQ(empty.boneForVertex(-1), -1);
    EXPECT_EQ(empty.boneName(-1), "");
    EXPECT_EQ(empty.boneNamed(""), -1);
    std::vector<glm::mat4> matrices;
    EXPECT_FALSE(empty.sampleBoneTransforms(clip, 2, matrices));
}

TEST(KRAnimation, LoopingIsDecidedByHowTheClipCloses)
{
    const std::vector<CarVertex> vertex(1);
    struct Case {
        std::vector<std::int16_t> data;
        bool loops;
    };
    const Case cases[] = {
        {{0, 0, 0, 80, 0, 0}, true},                         // 2 frames always loop
        {{0, 0, 0, 8, 0, 0, 16, 0, 0, 0, 0, 0}, true},       // ends where it began
        {{0, 0, 0, 8, 0, 0, 16, 0, 0, 8, 0, 0}, true},       // ends 8 away: within 1.5 steps of 8, plus 1
        {{0, 0, 0, 8, 0, 0, 16, 0, 0, 24, 0, 0}, false},     // ends 24 away
    };
    for (const Case& c : cases) {
        const int frames = static_cast<int>(c.data.size() / 3);
        KRAnimation clip("C", 10, frames, frames * 100);
        testing::internal::CaptureStdout();
        clip.setAnimationData(c.data, 1, {}, vertex);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(clip.loops(), c.loops) << frames;
        EXPECT_EQ(log.find("treating as one-shot") != std::string::npos, !c.loops);
    }
    KRAnimation clip("B", 10, 2, 200);
    testing::internal::CaptureStdout();
    clip.setAnimationData({0, 0, 0, 80, -8, 0}, 1, {}, vertex);
    testing::internal::GetCapturedStdout();
    const auto box = clip.getInterpolatedBounds(-5, 1000, 0.5f);
    EXPECT_NEAR(box[0], 0.0f, 1e-4f);
    EXPECT_NEAR(box[3], 10.0f, 1e-4f);
    EXPECT_NEAR(box[1], -1.0f, 1e-4f);
}

TEST(KRAnimation, FrameBoxesAreWidenedAndReadOnlyTheDataThere)
{
    using Box = KRAnimation::Box;
    const float big = std::numeric_limits<float>::max();
    KRAnimation clip("W", 10, 3, 300);
    EXPECT_EQ(clip.getInterpolatedBounds(0, 1, 0.5f), Box{});   // nothing stored yet
    testing::internal::CaptureStdout();
    // Two vertices, three frames, but the data holds only the first two frames.
    clip.setAnimationData({0, 0, -8, 8, 16, 0, 8, 8, 8, 16, 16, 16}, 2, {}, std::vector<CarVertex>(2));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[KRAnimation] Pre-computed 3 frame bounds for 'W'"));
    const Box first = clip.computeFrameBounds(0);
    const Box expected = {-1e-5f, -1e-5f, -1.0f - 1e-5f, 1.0f + 1e-5f, 2.0f + 1e-5f, 1e-5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(first[i], expected[i]) << i;
    }
    const Box both = clip.getInterpolatedBounds(0, 1, 0.9f);
    EXPECT_FLOAT_EQ(both[2], -1.0f - 1e-5f);
    EXPECT_FLOAT_EQ(both[3], 2.0f + 1e-5f);
    EXPECT_EQ(clip.computeFrameBounds(-1), Box{});
    EXPECT_EQ(clip.computeFrameBounds(3), Box{});
    clip.computeFrameBounds(2);   // past the data: read nothing

    KRAnimation bare("B", 10, 1, 100);
    testing::internal::CaptureStdout();
    bare.setAnimationData({}, 0, {}, {});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(bare.getInterpolatedBounds(0, 0, 0.0f), (Box{big, big, big, -big, -big, -big}));
}

TEST(libZQ2Sound, WaveDataIsChecked)
{
    libZQ2::Sound sound;
    EXPECT_THROW(sound.setWaveData(16, 1, 8, 22050, {1, 2, 3}), std::invalid_argument);
    EXPECT_NO_THROW(sound.setWaveData(16, 1, 8, 22050, {1, 2, 3, 4}));
    EXPECT_EQ(sound.getLength(), 8u);
    try {
        sound.setWaveData(40, 1, 8, 22050, {1, 2, 3, 4});
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "bitdepth is invalid.");
    }
    EXPECT_NO_THROW(sound.setWaveData(39, 1, 8, 22050, {1, 2, 3, 4}));
    EXPECT_THROW(sound.setWaveData(16, 0, 8, 22050, {1, 2, 3, 4}), std::invalid_argument);
}

TEST(KRTexture, TransparencyIsMeasuredAndPaddedFromOpaqueNeighbours)
{
    std::vector<std::uint16_t> pixels(16 * 16, 0x7C00);   // red, opaque once alpha is processed
    pixels[5 * 16 + 5] = 0;                               // a hole among 8 opaque neighbours
    for (int x = 0; x < 16; ++x) {
        pixels[15 * 16 + x] = 0;                          // a transparent bottom row
    }
    testing::internal::CaptureStdout();
    KRTexture texture(pixels, pixels.size(), 16, 16, true, true, 1);
    KRTexture blank(std::vector<std::uint16_t>(64, 0), 64, 8, 8, false, true, 1);
    KRTexture shortData(std::vector<std::uint16_t>(10, 1), 10, 4, 4, false, false, 1);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("raw_data (10 pixels) smaller than 4x4 (16). Padding."));
    EXPECT_NEAR(texture.opaqueShare(), (256.0f - 17.0f) / 256.0f, 1e-6f);
    EXPECT_EQ(texture.pixels()[5 * 16 + 5], 0);          // the hole stays black and transparent
    EXPECT_EQ(texture.pixels()[15 * 16 + 3], 0x7C00);    // the edge takes its neighbour's colour, still transparent
    EXPECT_TRUE(texture.isPixelTransparent({3.5f / 16, 15.5f / 16}));
    EXPECT_TRUE(texture.isPixelTransparent({1.0f + 3.5f / 16, -1.0f + 15.5f / 16}));
    EXPECT_FALSE(texture.isPixelTransparent({0.5f, 0.5f}));
    EXPECT_EQ(blank.opaqueShare(), 0.0f);
    EXPECT_EQ(shortData.pixels().size(), 16u);
}

TEST(V23DFFile, ReadsAndReportsAProp)
{
    krtest::TempDirectory folder;
    krtest::Legacy3dfWriter prop;
    prop.vertex({1, 2, 3}, 4).vertex({0, 0, 0}).vertex({0, 1, 0}).face(0, 1, 2, 0x10).bones(2).texture(2);
    const auto path = prop.writeTo(folder / "PROP.3DF");
    testing::internal::CaptureStdout();
    V23DFFile file(path.string());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(file.vertexCount, 3);
    EXPECT_EQ(file.faces.size(), 1u);
    // It reads the corners as 16-bit values and the texels as bytes: index 1 lands in the third slot.
    EXPECT_EQ(file.faces[0].v[2], 1);
    EXPECT_EQ(file.vertices[0].owner, 4);
    EXPECT_EQ(file.bones.size(), 96u);
    EXPECT_EQ(file.texture.size(), 1024u);
    EXPECT_THAT(log, HasSubstr("Structure sizes: Vertex=16 Face=64 Bone=48 Header=16"));
    EXPECT_THAT(log, HasSubstr("3DF Header - Vertices: 3, Faces: 1, Bones: 2, Texture Size: 1024"));
    EXPECT_THAT(log, HasSubstr("Vertex 0: (1, 2, 3) bone=4 hide=0"));
    EXPECT_THAT(log, HasSubstr("Loaded 3DF texture: 256x2"));
    try {
        V23DFFile missing((folder / "NONE.3DF").string());
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to open 3DF file: " + (folder / "NONE.3DF").string());
    }
    const auto cut = prop.writeTo(folder / "CUT.3DF", 100);
    testing::internal::CaptureStdout();
    EXPECT_THROW(V23DFFile{cut.string()}, std::ios_base::failure);
    testing::internal::GetCapturedStdout();
}
