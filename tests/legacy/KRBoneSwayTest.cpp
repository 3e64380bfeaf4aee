#include "legacy/KRBoneSway.h"
#include "legacy/RscSubObject.h"
#include "support/RecordingDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

std::vector<CarVertex> verticesOf(const std::vector<std::int16_t>& owners)
{
    std::vector<CarVertex> vertices(owners.size());
    for (std::size_t i = 0; i < owners.size(); ++i) {
        vertices[i].owner = owners[i];
    }
    return vertices;
}

CarFace faceFrom(int first, std::uint16_t flags)
{
    CarFace face;
    face.v[0] = first;
    face.v[1] = first;
    face.v[2] = first;
    face.flags = flags;
    return face;
}

// Faces on vertex 1 (part 1): leafy of total carry both leaf-card bits, the rest only one.
std::vector<CarFace> facesOnPartOne(int leafy, int total)
{
    std::vector<CarFace> faces;
    for (int i = 0; i < total; ++i) {
        faces.push_back(faceFrom(1, i < leafy ? 0x0005 : 0x0004));
    }
    return faces;
}

} // namespace

TEST(KRBoneSway, PartsAreClassedByNameThenByTheirFaces)
{
    struct Case {
        const char* name;
        int parent;        // of part 1
        int leafy, faces;  // faces on part 1
        int vertices;      // of part 1 (0 or 1)
        int kind;
    };
    const Case cases[] = {
        {"Oak_Leaf", 0, 0, 0, 1, KRBoneSway::Leaf},
        {"BranchLeaf", 0, 0, 0, 1, KRBoneSway::Leaf},   // leaf words come first
        {"GRASS01", -1, 0, 0, 1, KRBoneSway::Leaf},
        {"Frond", 0, 0, 0, 1, KRBoneSway::Leaf},
        {"stvol_2", 0, 0, 0, 1, KRBoneSway::Branch},
        {"Twig", -1, 0, 0, 1, KRBoneSway::Branch},
        {"Body", 0, 9, 10, 1, KRBoneSway::Trunk},
        {"Stem2", 0, 9, 10, 1, KRBoneSway::Trunk},
        {"Root", 0, 9, 10, 1, KRBoneSway::Trunk},
        {"Oak_Leaves", 0, 8, 10, 1, KRBoneSway::Leaf},  // no word matches: 80 % leafy faces
        {"Oak_Leaves", 0, 5, 10, 1, KRBoneSway::Branch}, // exactly half is not above it
        {"", 0, 2, 10, 1, KRBoneSway::Branch},
        {"", -1, 2, 10, 1, KRBoneSway::Trunk},
        {"", 0, 9, 10, 0, KRBoneSway::Trunk},           // a part without vertices
    };
    for (const Case& c : cases) {
        const std::vector<RscSubObject> parts = {{"Body", {}, -1, 0}, {c.name, {}, c.parent, 0}};
        std::vector<std::int16_t> owners = {0, 1};
        if (c.vertices == 0) {
            owners = {0, 0};
        }
        std::vector<CarFace> faces = facesOnPartOne(c.leafy, c.faces);
        if (c.vertices == 0) {
            faces.clear();
        }
        const KRBoneSway rig = KRBoneSway::build(parts, verticesOf(owners), faces);
        ASSERT_EQ(rig.parts.size(), 2u);
        EXPECT_EQ(rig.parts[1].kind, c.kind) << c.name << " " << c.leafy << "/" << c.faces;
        EXPECT_EQ(rig.pivots[1].w, static_cast<float>(c.kind));
    }
}

TEST(KRBoneSway, VerticesParentsAndCycles)
{
    const std::vector<RscSubObject> parts = {
        {"Trunk", {1.9f, -2.7f, 3.0f}, -1, 0},
        {"A", {}, 2, 0},    // A and B name each other
        {"B", {}, 1, 0},
        {"Self", {}, 3, 0}, // names itself
        {"Far", {}, 17, 0}, // names no part
        {"Kid", {}, 2, 0},
    };
    std::vector<CarFace> faces = {faceFrom(0, 5), faceFrom(-1, 5), faceFrom(99, 5)};
    const KRBoneSway rig = KRBoneSway::build(parts, verticesOf({0, 1, -1, 6, 5, 5}), faces);
    ASSERT_EQ(rig.parts.size(), 6u);
    EXPECT_EQ(rig.parents, (std::vector<std::int32_t>{-1, -1, 1, -1, -1, 2}));
    EXPECT_EQ(rig.vertexPart, (std::vector<std::int32_t>{0, 1, 0, 0, 5, 5}));
    EXPECT_EQ(rig.parts[0].vertexCount, 3);
    EXPECT_FLOAT_EQ(rig.parts[0].leafShare, 1.0f);   // only the face on a valid vertex counts
    EXPECT_EQ(rig.boneOfVertex(4), 5);
    EXPECT_EQ(rig.boneOfVertex(-1), 0);
    EXPECT_EQ(rig.boneOfVertex(6), 0);
    EXPECT_EQ(rig.summary(), "6 parts: trunk 4, branch 2, leaf 0, 2 hung from a parent");
    EXPECT_THAT(rig.describe(), testing::StartsWith("    [0] Trunk  trunk  parent -1  verts 3  pivot (1, -2, 3)\n"
                                                    "    [1] A  branch  parent -1  verts 1  pivot (0, 0, 0)\n"));
}

TEST(KRBoneSway, TooFewOrTooManyPartsGiveAnEmptyRig)
{
    const std::vector<CarVertex> vertices = verticesOf({0, 1});
    const std::vector<RscSubObject> one = {{"Trunk", {}, -1, 0}};
    const std::vector<RscSubObject> many(65, RscSubObject{"Leaf", {}, 0, 0});
    const std::vector<RscSubObject> most(64, RscSubObject{"Leaf", {}, 0, 0});
    EXPECT_TRUE(KRBoneSway::build(one, vertices, {}).empty());
    EXPECT_TRUE(KRBoneSway::build(many, vertices, {}).empty());
    EXPECT_TRUE(KRBoneSway::build(most, {}, {}).empty());
    EXPECT_EQ(KRBoneSway::build(most, vertices, {}).parts.size(), 64u);

    const KRBoneSway empty = KRBoneSway::build(one, vertices, {});
    EXPECT_EQ(empty.boneOfVertex(1), 0);
    krtest::RecordingProgram program;
    empty.uploadTo(program);
    ASSERT_EQ(program.calls.size(), 1u);
    EXPECT_EQ(program.calls[0].name, "uBoneCount");
    EXPECT_EQ(program.calls[0].values, std::vector<float>{0});
    EXPECT_EQ(empty.summary(), "0 parts: trunk 0, branch 0, leaf 0, 0 hung from a parent");
}

TEST(KRBoneSway, UploadsCountPivotsAndParents)
{
    const std::vector<RscSubObject> parts = {{"Trunk", {1, 2, 3}, -1, 0}, {"Leaf", {4, 5, 6}, 0, 0}};
    const KRBoneSway rig = KRBoneSway::build(parts, verticesOf({0, 1}), {});
    krtest::RecordingProgram program;
    rig.uploadTo(program);
    ASSERT_EQ(program.calls.size(), 3u);
    EXPECT_EQ(program.calls[0].what, "int");
    EXPECT_EQ(program.calls[0].values, std::vector<float>{2});
    EXPECT_EQ(program.calls[1].what, "vec4[]");
    EXPECT_EQ(program.calls[1].name, "uBonePivot");
    EXPECT_EQ(program.calls[1].values, (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 2}));
    EXPECT_EQ(program.calls[2].what, "int[]");
    EXPECT_EQ(program.calls[2].name, "uBoneParent");
    EXPECT_EQ(program.calls[2].values, (std::vector<float>{-1, 0}));
}
