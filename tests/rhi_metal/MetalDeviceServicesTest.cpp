// The Metal device's fallback textures, libraries, backend pipelines and occlusion slots on the
// stand-in.
#include <gmock/gmock.h>

#include <cstring>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalOcclusionQuery.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

using MetalDeviceServices = MetalFixture;

TEST_F(MetalDeviceServices, FallbackTexturesAreOnePerKindOfSlotAndReadAsZeros)
{
    ASSERT_NE(create(), nullptr);
    struct Case {
        const char* dimension;
        bool arrayed;
        bool depth;
        const char* component;
        const char* label;
        KRMtlTextureType type;
        KRMtlPixelFormat format;
        int slices;
    };
    const std::vector<Case> cases = {
        {"2D", false, false, "float", "Stand-in 2D float", KRMtlTextureType::Type2D, KRMtlPixelFormat::RGBA8Unorm, 1},
        {"2D", true, false, "float", "Stand-in 2D[] float", KRMtlTextureType::Type2DArray, KRMtlPixelFormat::RGBA8Unorm, 1},
        {"Cube", false, false, "float", "Stand-in Cube float", KRMtlTextureType::TypeCube, KRMtlPixelFormat::RGBA8Unorm, 6},
        {"Cube", true, false, "uint", "Stand-in Cube[] uint", KRMtlTextureType::TypeCubeArray, KRMtlPixelFormat::RGBA8Uint, 6},
        {"3D", true, false, "int", "Stand-in 3D[] int", KRMtlTextureType::Type3D, KRMtlPixelFormat::RGBA8Sint, 1},
        {"2D", false, true, "float", "Stand-in 2D depth float", KRMtlTextureType::Type2D, KRMtlPixelFormat::Depth32Float, 1},
        {"Cube", false, true, "float", "Stand-in Cube depth float", KRMtlTextureType::TypeCube, KRMtlPixelFormat::Depth32Float, 6},
    };
    const float zeroDepth = 0.0f;
    std::vector<std::uint8_t> zeroDepthBytes(4);
    std::memcpy(zeroDepthBytes.data(), &zeroDepth, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto texture = metal()->fallbackTextures().standIn(c.dimension, c.arrayed, c.depth, c.component);
        EXPECT_EQ(metal()->fallbackTextures().standIn(c.dimension, c.arrayed, c.depth, c.component), texture);
        auto& made = static_cast<StandInTexture&>(*texture);
        EXPECT_EQ(made.label, c.label);
        EXPECT_EQ(made.descriptor.type, c.type);
        EXPECT_EQ(made.descriptor.pixelFormat, c.format);
        EXPECT_EQ(made.descriptor.width, 1);
        EXPECT_EQ(made.descriptor.storage, c.depth ? KRMtlStorageMode::Private : KRMtlStorageMode::Shared);
        for (int slice = 0; slice < c.slices; ++slice)
            EXPECT_EQ(made.image(0, slice), c.depth ? zeroDepthBytes : std::vector<std::uint8_t>(4, 0)) << "slice " << slice;
    }
    std::vector<std::string> clears;
    for (const MetalCommandBufferRecord& record : standIn->commits()) {
        std::string line = record.label + ":";
        for (const MetalEncoderRecord& encoder : record.encoders) {
            const auto& depth = encoder.pass.depth;
            line += " " + std::to_string(depth.slice) + (depth.loadAction == KRMtlLoadAction::Clear ? " clear" : "")
                + (depth.clearDepth == 0.0 ? " 0" : "") + (depth.storeAction == KRMtlStoreAction::Store ? " store" : "");
        }
        clears.push_back(line);
    }
    EXPECT_THAT(clears, ElementsAre("Stand-in clear: 0 clear 0 store",
                                    "Stand-in clear: 0 clear 0 store 1 clear 0 store 2 clear 0 store 3 clear 0 store 4 clear 0 store 5 clear 0 store"));
}

TEST_F(MetalDeviceServices, OcclusionSlotsAreReusedLastFreedFirstAndRunOutAt256)
{
    ASSERT_NE(create(), nullptr);
    std::vector<std::unique_ptr<KRRhiOcclusionQuery>> queries;
    for (int i = 0; i < 10; ++i)
        queries.push_back(device->createOcclusionQuery("q"));
    const auto slotOf = [](const std::unique_ptr<KRRhiOcclusionQuery>& query) { return static_cast<KRMetalOcclusionQuery&>(*query).slot(); };
    EXPECT_EQ(slotOf(queries[9]), 9u);
    queries[3].reset();
    queries[7].reset();
    queries[3] = device->createOcclusionQuery("again");
    queries[7] = device->createOcclusionQuery("again");
    EXPECT_EQ(slotOf(queries[3]), 7u);
    EXPECT_EQ(slotOf(queries[7]), 3u);
    while (queries.size() < 256)
        queries.push_back(device->createOcclusionQuery("fill"));
    try {
        device->createOcclusionQuery("one too many");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "[Metal] occlusion slots exhausted");
    }
    queries[100].reset();
    EXPECT_EQ(slotOf(device->createOcclusionQuery("freed")), 100u);
}

TEST_F(MetalDeviceServices, AnOcclusionQueryIsReadyOnceItsFrameCompletes)
{
    standIn->steering().completeOnCommit = false;
    ASSERT_NE(create(), nullptr);
    auto query = device->createOcclusionQuery("Sun");
    auto& occlusion = static_cast<KRMetalOcclusionQuery&>(*query);
    EXPECT_FALSE(occlusion.ready()) << "never ended";
    occlusion.ended(metal()->submittedSerial() + 1);
    std::uint64_t count = 1234;
    std::memcpy(static_cast<std::uint8_t*>(standIn->buffer("Occlusion counts")->contents()) + occlusion.slot() * 8, &count, 8);
    metal()->commit(nullptr);
    EXPECT_FALSE(occlusion.ready());
    standIn->complete("Frame 1");
    EXPECT_TRUE(occlusion.ready());
    EXPECT_EQ(occlusion.samplesPassed(), 1234u);
    auto elapsed = device->createElapsedQuery("GPU time");
    EXPECT_FALSE(elapsed->ready());
    EXPECT_EQ(elapsed->nanoseconds(), 0u);
}

class MetalBackendPipelines : public MetalFixture {
protected:
    void SetUp() override { injectBackendLibrary({"kr_fullscreen_vs", "kr_present_fs", "kr_copy_vs"}); }
};

TEST_F(MetalBackendPipelines, AreBuiltByFunctionNameAndARefusalIsLoggedOnce)
{
    ASSERT_NE(create(), nullptr);
    KRMetalLibraries& libraries = metal()->libraries();
    testing::internal::CaptureStdout();
    const auto present = libraries.backendPipeline("kr_fullscreen_vs", "kr_present_fs", KRMtlPixelFormat::BGRA8Unorm);
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(libraries.backendPipeline("kr_fullscreen_vs", "kr_present_fs", KRMtlPixelFormat::BGRA8Unorm), present);
    EXPECT_NE(libraries.backendPipeline("kr_fullscreen_vs", "kr_present_fs", KRMtlPixelFormat::RGBA16Float), present);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(libraries.backendPipeline("kr_copy_vs", "kr_copy_fs", KRMtlPixelFormat::BGRA8Unorm), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Metal] backend pipeline kr_copy_vs/kr_copy_fs/80: refused by the stand-in\n");
    EXPECT_EQ(standIn->librariesMade(), 1);
    std::vector<std::string> made;
    for (const KRMtlRenderPipelineDescriptor& descriptor : standIn->pipelines())
        made.push_back(descriptor.label + " " + std::to_string(static_cast<int>(descriptor.colorFormats[0])));
    EXPECT_THAT(made, ElementsAre("kr_fullscreen_vs/kr_present_fs/80 80", "kr_fullscreen_vs/kr_present_fs/115 115",
                                  "kr_copy_vs/kr_copy_fs/80 80"));
}

TEST_F(MetalBackendPipelines, ARefusedLibraryIsLoggedOnEveryRequestAndTriedAgain)
{
    standIn->steering().refuseLibraries = true;
    ASSERT_NE(create(), nullptr);
    testing::internal::CaptureStdout();
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(metal()->libraries().backendPipeline("kr_fullscreen_vs", "kr_present_fs", KRMtlPixelFormat::BGRA8Unorm), nullptr);
    const std::string line = "[Metal] the library for the Metal backend did not load: refused by the stand-in\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line);
    standIn->steering().refuseLibraries = false;
    EXPECT_NE(metal()->libraries().backendPipeline("kr_fullscreen_vs", "kr_present_fs", KRMtlPixelFormat::BGRA8Unorm), nullptr);
    EXPECT_EQ(metal()->libraries().library(nullptr, 0, "empty"), nullptr);
}

} // namespace
} // namespace krtest
