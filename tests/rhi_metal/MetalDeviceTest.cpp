// The Metal device on the stand-in: creation and its refusals, capabilities, frame pacing with
// completions from another thread, the upload ring, GPU capture, failed command buffers and the
// pipeline cache.
#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <thread>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "support/ScopedEnvironment.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using MetalDevice = MetalFixture;

TEST_F(MetalDevice, IsMadeOnlyWhenTheSystemTheDeviceAndItsQueueAndRingsAreThere)
{
    struct Case {
        const char* name;
        std::function<void(MetalSteering&)> steer;
        bool made;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"macOS 13", [](MetalSteering& s) { s.osMajorVersion = 13; }, true,
         {"[Metal] no ray queries (ray tracing from render and Tier 2 argument buffers needed)\n",
          "[Metal] Stand-in GPU (Metal 3, Apple GPU family 7+)\n", "[Metal] the surface carries no layer\n"}},
        {"macOS 12", [](MetalSteering& s) { s.osMajorVersion = 12; }, false,
         {"[Metal] the Metal renderer needs macOS 13 or later\n", "[RHI] renderer \"metal\" is not in this build\n"}},
        {"no device", [](MetalSteering& s) { s.devicePresent = false; }, false,
         {"[Metal] no Metal device\n", "[RHI] renderer \"metal\" is not in this build\n"}},
        {"no queue", [](MetalSteering& s) { s.queuePresent = false; }, false,
         {"[RHI] the Metal device could not be created: [Metal] no command queue\n"}},
        {"no ring", [](MetalSteering& s) { s.refuseBufferLength = KRMetalDevice::ringBytes; }, false,
         {"[RHI] the Metal device could not be created: [Metal] upload ring\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        c.steer(standIn->steering());
        device.reset();
        create();
        EXPECT_EQ(device != nullptr, c.made);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line;
        EXPECT_EQ(creationLog, expected);
        if (c.made) {
            EXPECT_EQ(device->backend(), KRRhiBackend::metal);
        }
    }
}

TEST_F(MetalDevice, WithoutAnInstalledImplementationMetalIsNeitherAvailableNorMade)
{
    KRMetalInstall(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KRRhiBackendAvailable(KRRhiBackend::metal));
    KRRhiDeviceDesc desc;
    desc.backend = KRRhiBackend::metal;
    EXPECT_EQ(KRRhiCreateDevice(desc), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[RHI] renderer \"metal\" is not in this build\n");
}

TEST_F(MetalDevice, CapabilitiesFollowTheDevicesAnswers)
{
    struct Case {
        const char* name;
        std::function<void(MetalSteering&)> steer;
        int maxSamples;
        bool rayQueries;
        const char* version;
    };
    const std::vector<Case> cases = {
        {"defaults", [](MetalSteering&) {}, 4, false, "Metal 3, Apple GPU family 7+"},
        {"eight samples", [](MetalSteering& s) { s.sampleCounts = {1, 2, 4, 8}; }, 8, false, "Metal 3, Apple GPU family 7+"},
        {"single sample", [](MetalSteering& s) { s.sampleCounts = {1}; s.familyApple7 = false; }, 1, false, "Metal 3"},
        {"ray tracing", [](MetalSteering& s) { s.raytracing = true; s.raytracingFromRender = true; s.argumentBuffersTier2 = true; }, 4, true,
         "Metal 3, Apple GPU family 7+"},
        {"no answer on render", [](MetalSteering& s) { s.raytracing = true; s.argumentBuffersTier2 = true; }, 4, false,
         "Metal 3, Apple GPU family 7+"},
        {"tier 1", [](MetalSteering& s) { s.raytracing = true; s.raytracingFromRender = true; }, 4, false, "Metal 3, Apple GPU family 7+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        c.steer(standIn->steering());
        device.reset();
        ASSERT_NE(create(), nullptr);
        const KRRhiCaps& caps = device->caps();
        EXPECT_EQ(caps.maxSamples, c.maxSamples);
        EXPECT_EQ(caps.rayQueries, c.rayQueries);
        EXPECT_EQ(caps.version, c.version);
        EXPECT_EQ(caps.vendor, "Apple");
        EXPECT_EQ(caps.maxTextureSize, 16384);
        EXPECT_TRUE(caps.tessellation);
        EXPECT_EQ(caps.maxTessLevel, 64);
        EXPECT_THAT(creationLog, HasSubstr(c.rayQueries ? "[Metal] ray queries available\n" : "[Metal] no ray queries"));
    }
}

TEST_F(MetalDevice, MakesItsQueueRingsAndFixedBuffersAtCreation)
{
    ASSERT_NE(create(), nullptr);
    EXPECT_EQ(standIn->queuesMade(), 1);
    std::vector<std::string> labels;
    for (const auto& buffer : standIn->buffers())
        labels.push_back(buffer->label + " " + std::to_string(buffer->length()) + (buffer->options.writeCombined ? " write-combined" : ""));
    EXPECT_THAT(labels, ElementsAre("Upload ring 50331648 write-combined", "Upload ring 50331648 write-combined", "Zero buffer 256",
                                    "Occlusion counts 2048"));
    for (const char* zeroed : {"Zero buffer", "Occlusion counts"}) {
        const auto bytes = standIn->buffer(zeroed)->bytes();
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(bytes.size())) << zeroed;
    }
}

// The rendering thread ends frames while another thread completes them: the first endFrame waits for
// nothing, the second until frame 1 completes, the third until frame 2 completes.
TEST_F(MetalDevice, EndFrameKeepsAtMostTwoFramesInFlight)
{
    standIn->steering().completeOnCommit = false;
    ASSERT_NE(create(), nullptr);
    std::vector<std::size_t> completedWhenReturned;
    std::thread rendering([&] {
        for (int frame = 0; frame < 3; ++frame) {
            metal()->endFrame(nullptr);
            completedWhenReturned.push_back(standIn->completedCount());
        }
    });
    std::thread completing([&] {
        // Frame N completes only once frame N + 1 was committed: had endFrame waited for it, the
        // commit would never come (and the bound in waitForCommits would fail the test).
        for (std::size_t frame = 1; frame <= 2; ++frame) {
            ASSERT_TRUE(standIn->waitForCommits(frame + 1));
            standIn->complete("Frame " + std::to_string(frame));
        }
    });
    completing.join();
    rendering.join();
    EXPECT_THAT(completedWhenReturned, ElementsAre(0u, 1u, 2u));
    EXPECT_THAT(standIn->commitLabels(), ElementsAre("Frame 1", "Frame 2", "Frame 3"));
    EXPECT_EQ(metal()->completedSerial(), 2u);
    standIn->steering().completeOnCommit = true;
    standIn->completeAll();
}

TEST_F(MetalDevice, WaitIdleCommitsOnlyWhenWorkIsPending)
{
    ASSERT_NE(create(), nullptr);
    device->waitIdle();
    EXPECT_TRUE(standIn->commits().empty());
    metal()->commandBuffer();
    device->waitIdle();
    EXPECT_THAT(standIn->commitLabels(), ElementsAre("Frame 1"));
}

TEST_F(MetalDevice, UploadsBumpTheRingAndGoElsewhereWhenTheyDoNotFit)
{
    ASSERT_NE(create(), nullptr);
    constexpr std::uint64_t mib = 1024 * 1024;
    struct Step {
        std::uint64_t length;
        std::uint64_t alignment;
        bool large;
        std::uint64_t offset;
        std::uint64_t usedAfter;
    };
    const std::vector<Step> steps = {
        {10 * mib, 16, false, 0, 10 * mib},
        {40 * mib, 16, true, 0, 10 * mib},
        {1, 16, false, 10 * mib, 10 * mib + 1},
        {0, 256, false, 10 * mib + 256, 10 * mib + 256},
        {38 * mib - 256, 1, false, 10 * mib + 256, 48 * mib},
        {1, 1, true, 0, 48 * mib},
    };
    const auto ring = standIn->buffer("Upload ring");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.length);
        const KRMetalDevice::UploadSlice slice = metal()->upload(step.length, step.alignment);
        auto& buffer = static_cast<StandInBuffer&>(*slice.buffer);
        EXPECT_EQ(buffer.label, step.large ? "Large upload" : "Upload ring");
        EXPECT_EQ(buffer.length(), step.large ? std::max<std::uint64_t>(step.length, 16) : KRMetalDevice::ringBytes);
        EXPECT_EQ(slice.offset, step.offset);
        EXPECT_EQ(slice.address, static_cast<std::uint8_t*>(buffer.bytes().data()) + step.offset);
        EXPECT_EQ(metal()->ringUsed(), step.usedAfter);
    }
}

TEST_F(MetalDevice, CaptureSpansTheFrameAfterTheNamedEndFrame)
{
    struct Case {
        const char* name;
        bool supported;
        bool starts;
        std::vector<std::string> startedAfterFrame; // paths started, one entry per endFrame
        int stops;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"captured", true, true, {"", "", "/captures/frame-3.gputrace", "/captures/frame-3.gputrace", "/captures/frame-3.gputrace"}, 1,
         "[Metal] capturing frame 3 to /captures/frame-3.gputrace\n[Metal] capture of frame 3 written\n"},
        {"refused", true, false, {"", "", "", "", ""}, 0,
         "[Metal] could not capture frame 3 to /captures/frame-3.gputrace: refused by the stand-in\n"},
        {"not enabled", false, true, {"", "", "", "", ""}, 0, "[Metal] KR_RHI_CAPTURE needs MTL_CAPTURE_ENABLED=1 in the launch environment\n"},
    };
    ScopedEnvironment environment;
    environment.set("KR_RHI_CAPTURE", "3");
    environment.set("KR_RHI_CAPTURE_DIR", "/captures");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        standIn->steering().captureSupported = c.supported;
        standIn->steering().captureStarts = c.starts;
        device.reset();
        ASSERT_NE(create(), nullptr);
        testing::internal::CaptureStdout();
        for (const std::string& started : c.startedAfterFrame) {
            device->swapchain().present(1.0f);
            const auto capture = standIn->capture();
            EXPECT_EQ(capture.started.empty() ? "" : capture.started.back(), started);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(standIn->capture().stops, c.stops);
    }
}

TEST_F(MetalDevice, AFailedFrameIsLoggedAndStillCompletes)
{
    const KRMtlError error{"GPU hang", {{"Copies", KRMtlEncoderErrorState::Faulted},
                                        {"Shadows", KRMtlEncoderErrorState::Completed},
                                        {"Sky", KRMtlEncoderErrorState::Affected},
                                        {"", KRMtlEncoderErrorState::Pending},
                                        {"Odd", KRMtlEncoderErrorState::Unknown}}};
    const std::string failed = "[Metal] command buffer 1 failed: GPU hang\n";
    const std::string encoders = "[Metal]   encoder \"Copies\": faulted\n[Metal]   encoder \"Sky\": affected\n"
                                 "[Metal]   encoder \"?\": did not start\n[Metal]   encoder \"Odd\": unknown\n";
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        standIn = std::make_shared<MetalStandIn>();
        standIn->steering().completeOnCommit = false;
        device.reset();
        KRRhiDeviceDesc desc;
        desc.debug = debug;
        ASSERT_NE(create(desc), nullptr);
        metal()->commit(nullptr);
        testing::internal::CaptureStdout();
        std::thread([&] { standIn->complete("Frame 1", KRMtlCommandBufferStatus::Error, error); }).join();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), debug ? failed + encoders : failed);
        EXPECT_EQ(metal()->completedSerial(), 1u);
        EXPECT_EQ(standIn->commits().at(0).encoderExecutionStatus, debug);
        standIn->steering().completeOnCommit = true;
    }
}

TEST_F(MetalDevice, AFailedPrologueIsLoggedWithEveryUnfinishedEncoderAndLeavesPacingAlone)
{
    standIn->steering().completeOnCommit = false;
    ASSERT_NE(create(), nullptr);
    metal()->prologueBlit();
    metal()->commit(nullptr);
    EXPECT_THAT(standIn->commitLabels(), ElementsAre("Prologue 1", "Frame 1"));
    testing::internal::CaptureStdout();
    standIn->complete("Prologue 1", KRMtlCommandBufferStatus::Error,
                      {"", {{"Uploads", KRMtlEncoderErrorState::Faulted}, {"Done", KRMtlEncoderErrorState::Completed}}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Metal] the prologue of command buffer 1 failed: unknown\n[Metal]   encoder \"Uploads\": 4\n");
    EXPECT_EQ(metal()->completedSerial(), 0u);
    standIn->completeAll();
    EXPECT_EQ(metal()->completedSerial(), 1u);
}

TEST_F(MetalDevice, PipelinesAreSharedWhileTheLineWidthKeepsItsSixteenth)
{
    ASSERT_NE(create(), nullptr);
    const auto withLineWidth = [&](float width) {
        KRRhiPipelineDesc desc;
        desc.layout = KRRhiFullscreenQuadLayout();
        desc.fixedFunction = KRRhiFixedFunction{};
        desc.fixedFunction->lineWidth = width;
        return &device->pipeline(desc);
    };
    EXPECT_EQ(withLineWidth(1.0f), withLineWidth(1.0f));
    EXPECT_EQ(withLineWidth(1.0f), withLineWidth(1.05f));
    EXPECT_NE(withLineWidth(1.0f), withLineWidth(1.0625f));
}

TEST_F(MetalDevice, TheFullscreenQuadIsOneStaticBufferOfItsSixVertices)
{
    ASSERT_NE(create(), nullptr);
    KRRhiFullscreenQuad& quad = device->fullscreenQuad();
    EXPECT_EQ(&device->fullscreenQuad(), &quad);
    EXPECT_EQ(quad.vertexCount, 6);
    EXPECT_EQ(quad.layout.attributeCount, 2);
    const auto buffer = standIn->buffer("Fullscreen quad");
    ASSERT_NE(buffer, nullptr);
    const auto& vertices = KRRhiFullscreenQuadVertices();
    EXPECT_EQ(std::memcmp(buffer->bytes().data(), vertices.data(), sizeof vertices), 0);
}

TEST_F(MetalDevice, TheCountingStandInKeepsNoRecords)
{
    standIn->steering().counting = true;
    ASSERT_NE(create(), nullptr);
    auto texture = device->createTexture({}, "Counted");
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    for (int frame = 0; frame < 3; ++frame) {
        texture->upload(0, 0, pixel, sizeof pixel);
        device->swapchain().present(1.0f);
    }
    EXPECT_TRUE(standIn->commits().empty());
    EXPECT_TRUE(standIn->commandBuffers().empty());
    EXPECT_TRUE(standIn->textures().empty());
    EXPECT_TRUE(standIn->buffers().empty());
    EXPECT_EQ(metal()->completedSerial(), 3u);
    // Per frame: a prologue blit encoder and its copy; made once: four buffers, the texture and its sampler.
    EXPECT_EQ(standIn->calls(), 3u * 2 + 6);
}

} // namespace
} // namespace krtest
