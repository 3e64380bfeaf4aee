// Painted foliage weights: which vertices a weights image paints, with what, and how a world
// model lays them on its drawable vertices.
#include "support/ModelDeviceScope.h"
#include "WorldModelShapes.h"
#include "world/core/KRFoliageWeights.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <array>
#include <optional>

#include <gtest/gtest.h>

namespace {

using Part = KRFoliageWeights::Part;

// A 2 x 2 image: (0, 0) opaque blue, (1, 0) transparent red, (0, 1) red at alpha 127, (1, 1)
// grey at alpha 128.
constexpr std::array<std::uint8_t, 16> kImage = {0, 0, 255, 255,   255, 0, 0, 0,
                                                 255, 0, 0, 127,   102, 51, 255, 128};

struct BakeCase {
    const char* what;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    int width;
    std::vector<std::optional<Part>> expected;   // none: unpainted
};

TEST(FoliageWeights, BakePaintsVerticesFromTheOpaqueTexelsUnderThem)
{
    const glm::vec3 o(0.0f), far(10.0f);
    const Part blue{0.0f, 0.0f, 8.0f, true};
    const Part grey{0.4f * 1.9f, 0.2f, 8.0f, true};
    const std::vector<BakeCase> cases = {
        {"a shared position takes its one painted sample", {o, o, far}, {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.1f}}, 2,
         {blue, blue, std::nullopt}},
        {"alpha 127 paints nothing, 128 paints", {o, far}, {{0.1f, 0.9f}, {0.9f, 0.9f}}, 2, {std::nullopt, grey}},
        {"(1, 1) and beyond read the last texel", {o, far}, {{1.0f, 1.0f}, {7.0f, -3.0f}}, 2, {grey, std::nullopt}},
        {"a position mean over two samples", {o, o}, {{0.1f, 0.1f}, {0.9f, 0.9f}}, 2,
         {Part{0.2f * 1.9f, 0.1f, 8.0f, true}, Part{0.2f * 1.9f, 0.1f, 8.0f, true}}},
        {"a texture coordinate short", {o, far}, {{0.1f, 0.1f}}, 2, {std::nullopt, std::nullopt}},
        {"an empty image", {o}, {{0.1f, 0.1f}}, 0, {std::nullopt}},
    };
    for (const BakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = KRFoliageWeights::bake(c.positions, c.uvs, kImage.data(), c.width, 2);
        ASSERT_EQ(parts.size(), c.positions.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part want = c.expected[i].value_or(Part{});
            EXPECT_EQ(parts[i].painted, want.painted) << "vertex " << i;
            EXPECT_NEAR(parts[i].sway, want.sway, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(parts[i].give, want.give, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(parts[i].need, want.need, 1e-5f) << "vertex " << i;
        }
    }
    EXPECT_EQ(KRFoliageWeights::bake({o, far}, {{0.1f, 0.1f}, {0.1f, 0.1f}}, nullptr, 2, 2).size(), 2u);
}

TEST(FoliageWeights, PositionsWithinAThousandthOfTheExtentPaintAlike)
{
    // Extent 1000: a cell of 1, so 0.4 rounds onto the origin's key and 0.6 does not.
    const std::vector<glm::vec3> positions = {{0, 0, 0}, {0.4f, 0, 0}, {0.6f, 0, 0}, {1000, 0, 0}};
    const std::vector<glm::vec2> uvs = {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.1f}};
    const auto parts = KRFoliageWeights::bake(positions, uvs, kImage.data(), 2, 2);
    EXPECT_TRUE(parts[0].painted);
    EXPECT_TRUE(parts[1].painted);
    EXPECT_FALSE(parts[2].painted);
}

TEST(FoliageWeights, AWorldModelPaintsItsDrawableVertices)
{
    krtest::ModelDeviceScope devices;
    KRWorldModel model{KRWorldModel::ObjectInfo{}};
    KRWorldModel::MeshSource source = krtest::ShapeBuilder().box({0, 0, 0}, {16, 16, 16}).source();
    testing::internal::CaptureStdout();
    model.buildFromMesh(source);
    testing::internal::GetCapturedStdout();
    // The box's vertices have texture coordinates (0, 0): the opaque blue texel paints them all.
    const int vertices = static_cast<int>(model.getGeometry()->GetVertices().size());
    EXPECT_EQ(model.applyFoliageWeights(kImage.data(), 2, 2), vertices);
    EXPECT_EQ(model.getGeometry()->GetVertices()[0].foliagePart, glm::vec2(0.0f, 8.0f));
    EXPECT_EQ(model.applyFoliageWeights(nullptr, 2, 2), 0);

    KRWorldModel bare{KRWorldModel::ObjectInfo{}};
    EXPECT_EQ(bare.applyFoliageWeights(kImage.data(), 2, 2), 0);
}

} // namespace
