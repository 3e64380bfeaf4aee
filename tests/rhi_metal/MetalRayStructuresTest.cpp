// Ray-tracing structures of the Metal device on the stand-in: what each build describes, the
// instance descriptors byte for byte, double-buffering and the room a rebuild needs.
#include <gmock/gmock.h>

#include <cstring>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalBottomLevelAS.h"
#include "rhi/metal/KRMetalTopLevelAS.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

struct Descriptor {
    std::array<float, 12> transform;
    std::uint32_t options, mask, tableOffset, index, userId;
};

class MetalRayStructures : public MetalFixture {
protected:
    void SetUp() override
    {
        standIn->steering().raytracing = true;
        standIn->steering().raytracingFromRender = true;
        standIn->steering().argumentBuffersTier2 = true;
        ASSERT_NE(create(), nullptr);
        ASSERT_TRUE(device->caps().rayQueries);
        KRRhiBufferDesc desc;
        desc.size = 12 * 12;
        vertices = device->createBuffer(desc, nullptr, "Vertices");
        desc.kind = KRRhiIndexData;
        desc.size = 64;
        indices = device->createBuffer(desc, nullptr, "Indices");
    }

    void TearDown() override
    {
        vertices.reset();
        indices.reset();
        MetalFixture::TearDown();
    }

    KRRhiGeometryDesc unindexed(int vertexCount) const
    {
        KRRhiGeometryDesc geometry;
        geometry.vertices = vertices.get();
        geometry.vertexStride = 12;
        geometry.vertexCount = vertexCount;
        return geometry;
    }

    // Every build command of the prologue committed by a flush, with the encoder it sits in.
    std::vector<std::string> flushedBuilds()
    {
        metal()->flush();
        std::vector<std::string> builds;
        int encoderNumber = 0;
        for (const MetalCommandBufferRecord& buffer : standIn->commits()) {
            for (const MetalEncoderRecord& encoder : buffer.encoders) {
                ++encoderNumber;
                if (encoder.kind != "structures")
                    continue;
                for (const MetalCommand& command : encoder.commands)
                    builds.push_back(std::to_string(encoderNumber) + " " + encoder.label + ": " + command.arguments);
            }
        }
        return builds;
    }

    // The instance descriptors of the device's first frame slot, starting at the offset.
    std::vector<Descriptor> descriptorsAt(std::size_t offset, int count) const
    {
        const auto ring = standIn->buffers().front(); // slot 0's ring, the first buffer the device makes
        std::vector<Descriptor> descriptors(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            std::memcpy(&descriptors[static_cast<std::size_t>(i)], ring->bytes().data() + offset + 68 * static_cast<std::size_t>(i), 68);
        return descriptors;
    }

    std::unique_ptr<KRRhiBuffer> vertices;
    std::unique_ptr<KRRhiBuffer> indices;
};

TEST_F(MetalRayStructures, NoneAreMadeWithoutRayQueries)
{
    standIn = std::make_shared<MetalStandIn>();
    device.reset();
    ASSERT_NE(create(), nullptr);
    const KRRhiGeometryDesc geometry = unindexed(3);
    EXPECT_EQ(device->createBottomLevelAS(&geometry, 1, "Static"), nullptr);
    EXPECT_EQ(device->createDynamicBottomLevelAS(&geometry, 1, "Dynamic"), nullptr);
    EXPECT_EQ(device->createTopLevelAS(4, "Scene"), nullptr);
    EXPECT_TRUE(standIn->structures().empty());
}

TEST_F(MetalRayStructures, BottomLevelsDescribeTheirTriangles)
{
    struct Case {
        const char* name;
        std::function<void(KRRhiGeometryDesc&)> change;
        std::string described; // after "<- "
    };
    const std::vector<Case> cases = {
        {"unindexed", [](KRRhiGeometryDesc&) {}, "3 triangles (Vertices+0 stride 12, opaque)"},
        {"16-bit indices", [this](KRRhiGeometryDesc& g) { g.indices = indices.get(); g.indexCount = 7; },
         "2 triangles (Vertices+0 stride 12, Indices+0 u16, opaque)"},
        {"offsets and 32-bit indices", [this](KRRhiGeometryDesc& g) {
             g.vertexOffset = 24; g.vertexStride = 16; g.indices = indices.get(); g.indexFormat = KRRhiIndexFormat::UInt32;
             g.indexOffset = 8; g.indexCount = 6; g.opaque = false; },
         "2 triangles (Vertices+24 stride 16, Indices+8 u32)"},
    };
    std::vector<std::unique_ptr<KRRhiBottomLevelAS>> kept;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        KRRhiGeometryDesc geometry = unindexed(9);
        c.change(geometry);
        kept.push_back(device->createBottomLevelAS(&geometry, 1, c.name));
        expected.push_back(std::string("1 Ray scene builds: ") + c.name + " 0 <- " + c.described);
    }
    EXPECT_EQ(flushedBuilds(), expected);
    EXPECT_THROW(device->createBottomLevelAS(nullptr, 0, "Empty"), std::runtime_error);
}

TEST_F(MetalRayStructures, InstancesShareTheirBottomLevelsAndKeepTheLow24BitsOfTheirIds)
{
    const KRRhiGeometryDesc geometry = unindexed(3);
    auto rock = device->createBottomLevelAS(&geometry, 1, "Rock");
    auto tree = device->createBottomLevelAS(&geometry, 1, "Tree");
    auto scene = device->createTopLevelAS(4, "Scene");
    glm::mat4 moved(1.0f);
    moved[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    moved[0][1] = 2.0f;
    const std::vector<KRRhiInstance> instances = {
        {rock.get(), moved, 0x12345678, 0x0f},
        {nullptr, glm::mat4(1.0f), 1, 0xff}, // skipped: no bottom level
        {tree.get(), glm::mat4(1.0f), 2, 0xff},
        {rock.get(), glm::mat4(1.0f), 3, 0x01},
        {tree.get(), glm::mat4(1.0f), 4, 0xff}, // beyond the capacity of 4
    };
    const std::uint64_t offset = (metal()->ringUsed() + 15) / 16 * 16;
    device->cmd().buildTopLevel(*scene, instances.data(), static_cast<unsigned>(instances.size()));
    EXPECT_THAT(flushedBuilds(), ElementsAre("1 Ray scene builds: Rock 0 <- 1 triangles (Vertices+0 stride 12, opaque)",
                                             "1 Ray scene builds: Tree 0 <- 1 triangles (Vertices+0 stride 12, opaque)",
                                             "2 Ray scene builds: Scene 0 <- 3 instances of [Rock 0, Tree 0] descriptors Upload ring+"
                                                 + std::to_string(offset) + " stride 68"));
    const std::vector<Descriptor> written = descriptorsAt(offset, 3);
    EXPECT_EQ(written[0].transform, (std::array<float, 12>{1, 2, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}));
    EXPECT_EQ(written[0].options, 1u);
    EXPECT_EQ(written[0].mask, 0x0fu);
    EXPECT_EQ(written[0].tableOffset, 0u);
    EXPECT_EQ(written[0].userId, 0x345678u);
    std::vector<std::uint32_t> indexes;
    for (const Descriptor& d : written)
        indexes.push_back(d.index);
    EXPECT_THAT(indexes, ElementsAre(0u, 1u, 0u));
    EXPECT_EQ(written[2].userId, 3u);
}

TEST_F(MetalRayStructures, ASceneWithoutInstancesHoldsOnlyAPlaceholderNoRayHits)
{
    const std::uint64_t offset = (metal()->ringUsed() + 15) / 16 * 16;
    KRMetalTopLevelAS& empty = metal()->emptyScene();
    EXPECT_EQ(&metal()->emptyScene(), &empty);
    EXPECT_EQ(empty.capacity(), 1u);
    EXPECT_THAT(flushedBuilds(), ElementsAre("1 Ray scene builds: Placeholder BLAS 0 <- 1 triangles (Placeholder triangle+0 stride 12, opaque)",
                                             "2 Ray scene builds: Empty ray scene 0 <- 1 instances of [Placeholder BLAS 0] descriptors Upload ring+"
                                                 + std::to_string(offset) + " stride 68"));
    const Descriptor placeholder = descriptorsAt(offset, 1)[0];
    EXPECT_EQ(placeholder.transform, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(placeholder.options, 0u);
    EXPECT_EQ(placeholder.mask, 0u);
    EXPECT_EQ(placeholder.index, 0u);
    EXPECT_EQ(placeholder.userId, 0u);
    const auto triangle = standIn->buffer("Placeholder triangle");
    EXPECT_EQ(std::count(triangle->bytes().begin(), triangle->bytes().begin() + 36, 0), 36);
}

TEST_F(MetalRayStructures, DynamicBottomLevelsAlternateAndGrowForMoreGeometry)
{
    const KRRhiGeometryDesc small = unindexed(3);
    auto dynamicLevel = device->createDynamicBottomLevelAS(&small, 1, "Grass");
    auto staticLevel = device->createBottomLevelAS(&small, 1, "Stone");
    const KRRhiGeometryDesc large = unindexed(12);
    KRRhiCommandList& cmd = device->cmd();
    cmd.buildBottomLevel(*staticLevel, &large, 1); // nothing: static levels are built once
    cmd.buildBottomLevel(*dynamicLevel, &small, 1);
    cmd.buildBottomLevel(*dynamicLevel, &large, 1);
    cmd.buildBottomLevel(*dynamicLevel, &large, 1);
    EXPECT_THAT(flushedBuilds(), ElementsAre("1 Ray scene builds: Grass 0 <- 1 triangles (Vertices+0 stride 12, opaque), fast",
                                             "1 Ray scene builds: Stone 0 <- 1 triangles (Vertices+0 stride 12, opaque)",
                                             "1 Ray scene builds: Grass 1 <- 1 triangles (Vertices+0 stride 12, opaque), fast",
                                             "1 Ray scene builds: Grass 0 <- 4 triangles (Vertices+0 stride 12, opaque), fast",
                                             "1 Ray scene builds: Grass 1 <- 4 triangles (Vertices+0 stride 12, opaque), fast"))
        << "no build writes past its structure or scratch";
    EXPECT_EQ(static_cast<KRMetalBottomLevelAS&>(*dynamicLevel).current()->size(), 256u + 64 * 4);
}

} // namespace
} // namespace krtest
