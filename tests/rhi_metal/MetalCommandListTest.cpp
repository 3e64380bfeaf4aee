// Passes of the Metal command list on the stand-in: encoders, their labels, store actions, splits,
// the screen's first clear, viewport and scissor.
#include <gmock/gmock.h>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalSwapchain.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

class MetalCommandList : public MetalFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(create(), nullptr);
        KRRhiTextureDesc colourDesc;
        colourDesc.format = KRRhiFormat::RGBA8;
        colourDesc.width = 100;
        colourDesc.height = 50;
        colourDesc.usage = KRRhiUsageColor;
        colour = device->createTexture(colourDesc, "Scene colour");
        KRRhiRenderTargetDesc desc;
        desc.colorCount = 1;
        desc.color[0].texture = colour.get();
        desc.depthFormat = KRRhiFormat::Depth32F;
        target = device->createRenderTarget(desc, "Scene");
    }

    void TearDown() override
    {
        target.reset();
        colour.reset();
        MetalFixture::TearDown();
    }

    // Every encoder of the frame committed last, with its commands.
    std::vector<std::string> committedFrame()
    {
        metal()->flush();
        std::vector<std::string> lines;
        for (const MetalEncoderRecord& encoder : standIn->lastCommit().encoders) {
            lines.push_back(encoder.kind + " " + encoder.label);
            for (const MetalCommand& command : encoder.commands)
                lines.push_back("  " + command.name + " " + command.arguments);
        }
        return lines;
    }

    KRRhiPassDesc passInto(KRRhiRenderTarget* into, const char* label = nullptr)
    {
        KRRhiPassDesc pass;
        pass.target = into;
        pass.label = label;
        return pass;
    }

    std::unique_ptr<KRRhiTexture> colour;
    std::unique_ptr<KRRhiRenderTarget> target;
};

TEST_F(MetalCommandList, OnlyEndPassAppliesThePassesDiscardsACopyInBetweenStoresEverything)
{
    KRRhiPassDesc pass = passInto(target.get(), "Scene");
    pass.color[0].store = KRRhiStoreDiscard;
    pass.depth.store = KRRhiStoreDiscard;
    KRRhiCommandList& cmd = device->cmd();
    cmd.beginPass(pass);
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    colour->uploadRegion(0, 0, 0, 0, 1, 1, pixel, sizeof pixel); // used by the pass: in order
    cmd.endPass();
    cmd.beginPass(pass);
    cmd.endPass();
    EXPECT_THAT(committedFrame(),
                ElementsAre("render Scene", "  setViewport 0 0 100 50 0 1", "  setColourStoreAction store at 0", "  setDepthStoreAction store",
                            "blit Copies", "  copyBufferToTexture Upload ring+0 pitch 4 image 4 -> Scene colour slice 0 level 0 at 0,0,0 size 1x1x1",
                            "render Scene", "  setViewport 0 0 100 50 0 1", "  setColourStoreAction don't care at 0",
                            "  setDepthStoreAction don't care"));
}

TEST_F(MetalCommandList, EncodersAreNamedByPassDebugGroupOrTarget)
{
    KRRhiCommandList& cmd = device->cmd();
    auto depthOnly = device->createTexture([] {
        KRRhiTextureDesc d;
        d.format = KRRhiFormat::Depth32F;
        d.width = d.height = 8;
        return d;
    }(), "Shadow map");
    KRRhiRenderTargetDesc shadowDesc;
    shadowDesc.depth.texture = depthOnly.get();
    auto shadow = device->createRenderTarget(shadowDesc, "Shadow");
    struct Case {
        KRRhiRenderTarget* into;
        const char* label;
        const char* group;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {target.get(), "Named", "Group", "Named"},
        {target.get(), nullptr, "Group", "Group"},
        {target.get(), nullptr, nullptr, "into Scene colour"},
        {nullptr, nullptr, nullptr, "into the screen"},
        {shadow.get(), nullptr, nullptr, "into a depth target"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.group)
            cmd.pushDebugGroup(c.group);
        cmd.beginPass(passInto(c.into, c.label));
        cmd.endPass();
        if (c.group)
            cmd.popDebugGroup();
        expected.push_back(c.expected);
    }
    metal()->flush();
    std::vector<std::string> labels;
    for (const MetalEncoderRecord& encoder : standIn->lastCommit().encoders)
        labels.push_back(encoder.label);
    EXPECT_EQ(labels, expected);
}

TEST_F(MetalCommandList, TheFirstScreenPassAfterAPresentClearsWhatItWouldLoad)
{
    KRRhiCommandList& cmd = device->cmd();
    KRRhiPassDesc screen = passInto(nullptr, "UI");
    screen.color[0].clear = {0.5f, 0.5f, 0.5f, 0.5f};
    cmd.beginPass(screen);
    cmd.endPass();
    cmd.beginPass(screen);
    cmd.endPass();
    device->swapchain().present(1.0f);
    KRRhiPassDesc cleared = screen;
    cleared.color[0].load = KRRhiLoadClear;
    cleared.depth.load = KRRhiLoadUndefined;
    cmd.beginPass(cleared);
    cmd.endPass();
    metal()->flush();
    std::vector<std::string> loads;
    for (const MetalCommandBufferRecord& frame : standIn->commits()) {
        for (const MetalEncoderRecord& encoder : frame.encoders) {
            const auto& c = encoder.pass.colour[0];
            loads.push_back(std::to_string(static_cast<int>(c.loadAction)) + " (" + std::to_string(c.clearColour[0]) + ", "
                            + std::to_string(c.clearColour[3]) + ") depth " + std::to_string(static_cast<int>(encoder.pass.depth.loadAction)));
        }
    }
    EXPECT_THAT(loads, ElementsAre("2 (0.000000, 1.000000) depth 2", "1 (0.500000, 0.500000) depth 1",
                                   "2 (0.500000, 0.500000) depth 0"));
}

TEST_F(MetalCommandList, ScissorsAreClippedToTheTargetAndEmptyOnesAreNotSent)
{
    struct Case {
        int x, y, width, height;
        KRMtlScissorRect clipped;
        bool sent;
    };
    const std::vector<Case> cases = {
        {-10, -10, 20, 20, {0, 0, 10, 10}, true},
        {200, 0, 10, 10, {100, 0, 0, 10}, false},
        {90, 40, 50, 50, {90, 40, 10, 10}, true},
        {10, 10, -5, 5, {10, 10, 0, 5}, false},
    };
    KRRhiCommandList& cmd = device->cmd();
    cmd.beginPass(passInto(target.get(), "Scissored"));
    std::vector<std::string> expected{"render Scissored", "  setViewport 0 0 100 50 0 1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        cmd.setScissor(c.x, c.y, c.width, c.height);
        const KRMtlScissorRect& stored = metal()->commandList().scissor();
        EXPECT_EQ(std::vector<std::uint64_t>({stored.x, stored.y, stored.width, stored.height}),
                  std::vector<std::uint64_t>({c.clipped.x, c.clipped.y, c.clipped.width, c.clipped.height}));
        if (c.sent)
            expected.push_back("  setScissorRect " + std::to_string(c.clipped.x) + " " + std::to_string(c.clipped.y) + " "
                               + std::to_string(c.clipped.width) + " " + std::to_string(c.clipped.height));
    }
    cmd.clearScissor();
    cmd.setViewport(5, 6, -7, 8, 0.25f, 0.75f);
    cmd.endPass();
    expected.insert(expected.end(), {"  setScissorRect 0 0 100 50", "  setViewport 5 6 0 8 0.25 0.75", "  setColourStoreAction store at 0",
                                     "  setDepthStoreAction store"});
    EXPECT_EQ(committedFrame(), expected);
}

TEST_F(MetalCommandList, ARebindLoadsEveryAttachmentAndKeepsTheViewport)
{
    KRRhiCommandList& cmd = device->cmd();
    KRRhiPassDesc pass = passInto(target.get(), "Scene");
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].store = KRRhiStoreDiscard;
    cmd.beginPass(pass);
    cmd.setViewport(10, 20, 30, 40, 0.0f, 1.0f);
    const KRRhiBoundTarget bound = cmd.boundTarget();
    EXPECT_EQ(bound.target, target.get());
    EXPECT_EQ(bound.viewport, (std::array<int, 4>{10, 20, 30, 40}));
    EXPECT_FALSE(bound.multisampled);
    cmd.endPass();
    cmd.rebindTarget(bound);
    cmd.endPass();
    metal()->flush();
    const MetalEncoderRecord rebound = standIn->lastCommit().encoders.back();
    EXPECT_EQ(rebound.pass.colour[0].loadAction, KRMtlLoadAction::Load);
    EXPECT_EQ(rebound.pass.depth.loadAction, KRMtlLoadAction::Load);
    EXPECT_THAT(rebound.commands, ::testing::Contains(::testing::Field(&MetalCommand::arguments, "10 20 30 40 0 1")));
    EXPECT_THAT(rebound.commands, ::testing::Contains(::testing::Field(&MetalCommand::arguments, "store at 0"))) << "store ops reset";
}

TEST_F(MetalCommandList, OcclusionQueriesCountInEveryEncoderOpenedWhileTheyRun)
{
    KRRhiCommandList& cmd = device->cmd();
    auto unused = device->createOcclusionQuery("slot 0");
    auto query = device->createOcclusionQuery("Sun");
    cmd.beginPass(passInto(target.get(), "Scene"));
    cmd.beginOcclusionQuery(*query);
    const std::uint8_t pixel[4] = {};
    colour->uploadRegion(0, 0, 0, 0, 1, 1, pixel, sizeof pixel); // splits the pass
    cmd.rebindTarget(cmd.boundTarget());
    cmd.endOcclusionQuery();
    cmd.endOcclusionQuery(); // none running: only switches counting off
    cmd.endPass();
    cmd.beginOcclusionQuery(*query); // after the pass: opens an encoder on its target, loading everything
    EXPECT_FALSE(query->ready());
    const std::vector<std::string> frame = committedFrame();
    EXPECT_THAT(frame, ElementsAre("render Scene", "  setViewport 0 0 100 50 0 1", "  setVisibilityResultMode counting at 8",
                                   "  setColourStoreAction store at 0", "  setDepthStoreAction store",
                                   "blit Copies", "  copyBufferToTexture Upload ring+0 pitch 4 image 4 -> Scene colour slice 0 level 0 at 0,0,0 size 1x1x1",
                                   "render Scene", "  setViewport 0 0 100 50 0 1", "  setVisibilityResultMode counting at 8",
                                   "  setVisibilityResultMode disabled at 0", "  setVisibilityResultMode disabled at 0",
                                   "  setColourStoreAction store at 0", "  setDepthStoreAction store",
                                   "render into Scene colour", "  setViewport 0 0 100 50 0 1", "  setVisibilityResultMode counting at 8",
                                   "  setColourStoreAction store at 0", "  setDepthStoreAction store"));
    EXPECT_TRUE(query->ready()) << "ended in the frame that completed";
    EXPECT_EQ(standIn->lastCommit().encoders.back().pass.colour[0].loadAction, KRMtlLoadAction::Load);
    cmd.endOcclusionQuery();
}

TEST_F(MetalCommandList, DestroyingTheTargetEndsItsEncoder)
{
    KRRhiCommandList& cmd = device->cmd();
    cmd.beginPass(passInto(target.get(), "Short lived"));
    target.reset();
    metal()->flush();
    const MetalEncoderRecord encoder = standIn->lastCommit().encoders.back();
    EXPECT_TRUE(encoder.ended);
    EXPECT_EQ(encoder.label, "Short lived");
}

} // namespace
} // namespace krtest
