#include "world/core/IndexedMeshLoader.h"

#include <gtest/gtest.h>

namespace {

CarFace faceOf(int a, int b, int c, std::uint16_t flags)
{
    CarFace face;
    face.v[0] = a, face.v[1] = b, face.v[2] = c;
    face.tu[0] = 128, face.tv[0] = 64;
    face.flags = flags;
    return face;
}

} // namespace

TEST(IndexedMeshLoader, OneVertexPerCornerWithSmoothedNormalsAndPackedFlags)
{
    const std::vector<CarVertex> vertices = {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {5, 5, 5, 0, 0}};
    struct Case {
        std::uint16_t flags;
        float faceValue;
    };
    const Case cases[] = {{0x0000, 1.0f}, {0x0011, 17.0f}, {0x4000, 1.0f}, {0x0040, 64.99f}};
    for (const Case& c : cases) {
        CarFace face = faceOf(0, 1, 2, c.flags);
        face.rest[52 - 38] = 200;
        const IndexedMeshLoader loader(vertices, {face, faceOf(3, 3, 3, 0)}, nullptr);
        const auto out = loader.getVertices();
        ASSERT_EQ(out.size(), 6u);
        EXPECT_EQ(loader.getIndices()[4], 4u);
        EXPECT_EQ(out[0].normal, glm::vec3(0, -1, 0));
        EXPECT_EQ(out[3].normal, glm::vec3(0, 1, 0));   // only a degenerate face touches vertex 3
        EXPECT_FLOAT_EQ(out[0].faceValue, c.faceValue) << c.flags;
        EXPECT_EQ(out[0].uv, glm::vec2(0.5f, 0.25f));
        EXPECT_TRUE(out[0].hidden);
        EXPECT_EQ(out[2].owner, 2u);
        EXPECT_EQ(out[0].flags >> 16, c.flags & 0x4000 ? 200u : 0u);
    }
}

TEST(IndexedMeshLoader, ArmourBytesAndBadIndices)
{
    const std::vector<CarVertex> vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}};
    const std::vector<float> armour = {-0.5f, 0.0f, 0.5f, 1.0f, 7.0f};
    const std::uint32_t expected[] = {1, 1, 128, 255, 255};
    std::vector<CarFace> faces(5, faceOf(0, 1, 2, 0));
    const auto out = IndexedMeshLoader(vertices, faces, &armour).getVertices();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i * 3].flags >> 24, expected[i]) << armour[i];
    }
    EXPECT_EQ(IndexedMeshLoader(vertices, faces, nullptr).getVertices()[0].flags >> 24, 0u);
    EXPECT_THROW(IndexedMeshLoader(vertices, {faceOf(0, 1, 3, 0)}, nullptr), std::out_of_range);
    EXPECT_THROW(IndexedMeshLoader(vertices, {faceOf(-1, 1, 2, 0)}, nullptr), std::out_of_range);
}
