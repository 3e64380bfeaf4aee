#include "support/RecordingDevice.h"

#include "render/core/Frustum.h"
#include "world/KRTerrainChunk.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/KRTerrainVertex.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace {

// A chunk of the given vertex kind whose box spans x and z 8 .. 520 at height 0 .. 40.
KRTerrainChunk drawableChunk(KRRhiDevice& device, bool slim)
{
    KRTerrainChunk chunk;
    const std::uint32_t indices[3] = {0, 1, 2};
    chunk.vertexBuffer = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, 72}, nullptr, "vertices");
    chunk.indexBuffer = device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, sizeof(indices)}, indices, "indices");
    chunk.indexCount = 3;
    chunk.slim = slim;
    chunk.boundsMin = glm::vec3(8, 0, 8);
    chunk.boundsMax = glm::vec3(520, 40, 520);
    return chunk;
}

// Looking from eye along direction, 60° wide, out to 2000 units.
Frustum viewFrom(const glm::vec3& eye, const glm::vec3& direction)
{
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 2000.0f);
    return Frustum::fromMatrix(projection * glm::lookAt(eye, eye + direction, glm::vec3(0, 1, 0)));
}

TEST(KRTerrainChunkDraw, GroundStateCullsBackFacesOrForReflectionsFrontFacesWithTwoClipDistances)
{
    for (const bool clipped : {false, true}) {
        const KRRhiFixedFunction state = KRTerrainChunkDraw::groundState(clipped);
        EXPECT_TRUE(state.depth.test);
        EXPECT_TRUE(state.depth.write);
        EXPECT_EQ(state.depth.compare, KRRhiCompare::Less);
        EXPECT_FALSE(state.blend);
        EXPECT_EQ(state.writeMask, 15);
        EXPECT_TRUE(state.frontCounterClockwise);
        EXPECT_EQ(state.fill, 0);
        EXPECT_FALSE(state.alphaToCoverage);
        EXPECT_FLOAT_EQ(state.depthBias, 0.0f);
        EXPECT_EQ(state.cull, clipped ? 2 : 1);
        EXPECT_EQ(state.clipDistances, clipped ? 2 : 0);
    }
}

TEST(KRTerrainChunkDraw, DrawsOneInstanceWithTheLayoutOfTheChunksVertices)
{
    krtest::RecordingDevice device;
    krtest::RecordingProgram program;
    const KRRhiFixedFunction ground = KRTerrainChunkDraw::groundState(false);
    const KRTerrainChunk slim = drawableChunk(device, true);
    const KRTerrainChunk fat = drawableChunk(device, false);
    KRTerrainChunkDraw::draw(device, slim, program, ground);
    KRTerrainChunkDraw::draw(device, fat, program, std::nullopt);

    ASSERT_EQ(device.draws.size(), 2u);
    const auto& slimDraw = device.draws[0];
    EXPECT_EQ(slimDraw.pipeline.program, &program);
    EXPECT_EQ(slimDraw.pipeline.layout.buffers[0].stride, 24);
    EXPECT_TRUE(slimDraw.pipeline.fixedFunction == ground);
    EXPECT_EQ(slimDraw.vertexBuffers.at(0), slim.vertexBuffer.get());
    EXPECT_EQ(slimDraw.indexCount, 3);
    EXPECT_EQ(slimDraw.instanceCount, 1);
    EXPECT_EQ(device.draws[1].pipeline.layout.buffers[0].stride, 40);
    EXPECT_FALSE(device.draws[1].pipeline.fixedFunction.has_value());
}

TEST(KRTerrainChunkDraw, ChunksWithoutBuffersOrIndicesDrawNothing)
{
    krtest::RecordingDevice device;
    krtest::RecordingProgram program;
    KRTerrainChunk noIndices = drawableChunk(device, true);
    noIndices.indexCount = 0;
    KRTerrainChunk noIndexBuffer = drawableChunk(device, true);
    noIndexBuffer.indexBuffer.reset();
    KRTerrainChunk noVertexBuffer = drawableChunk(device, true);
    noVertexBuffer.vertexBuffer.reset();
    const KRTerrainChunk empty;
    for (const KRTerrainChunk* chunk :
         std::initializer_list<const KRTerrainChunk*>{&noIndices, &noIndexBuffer, &noVertexBuffer, &empty}) {
        KRTerrainChunkDraw::draw(device, *chunk, program, std::nullopt);
    }
    EXPECT_TRUE(device.draws.empty());
}

struct ViewCase {
    const char* name;
    glm::vec3 eye, direction;
    bool inView;
};

void PrintTo(const ViewCase& c, std::ostream* out)
{
    *out << c.name;
}

class ViewCases : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewCases, ChunkIsInViewInTheFrustumOrUnderTheCamera)
{
    const ViewCase& c = GetParam();
    krtest::RecordingDevice device;
    const KRTerrainChunk chunk = drawableChunk(device, true);
    EXPECT_EQ(KRTerrainChunkDraw::inView(chunk, viewFrom(c.eye, c.direction), c.eye), c.inView);
}

INSTANTIATE_TEST_SUITE_P(
    KRTerrainChunkDraw, ViewCases,
    ::testing::Values(ViewCase{"LookingAtIt", {-300, 100, 264}, {1, 0, 0}, true},
                      ViewCase{"LookingAway", {-300, 100, 264}, {-1, 0, 0}, false},
                      ViewCase{"OverItLookingAway", {300, 5000, 300}, {-1, 1, 0}, true},
                      ViewCase{"OverTheTileOfMarginLookingAway", {-7, 5000, 535}, {-1, 1, 0}, true},
                      ViewCase{"JustBeyondTheMarginLookingAway", {-9, 5000, 300}, {-1, 1, 0}, false}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

} // namespace
