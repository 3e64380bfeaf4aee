// Resolves between render targets and screen grabs of the Metal command list, checked by the
// commands recorded and the bytes they leave.
#include <gmock/gmock.h>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalCommandList.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

class MetalResolveAndGrab : public MetalFixture {
protected:
    struct Target {
        std::unique_ptr<KRRhiTexture> colour;
        std::unique_ptr<KRRhiTexture> depth;
        std::unique_ptr<KRRhiRenderTarget> target;
    };

    void SetUp() override { ASSERT_NE(create(), nullptr); }

    Target makeTarget(const std::string& name, int width, int height, int samples, bool withDepth, KRRhiFormat format = KRRhiFormat::RGBA8)
    {
        Target made;
        KRRhiTextureDesc desc;
        desc.format = format;
        desc.width = width;
        desc.height = height;
        desc.samples = samples;
        desc.usage = KRRhiUsageColor;
        made.colour = device->createTexture(desc, (name + " colour").c_str());
        KRRhiRenderTargetDesc targetDesc;
        targetDesc.colorCount = 1;
        targetDesc.color[0].texture = made.colour.get();
        if (withDepth) {
            desc.format = KRRhiFormat::Depth32F;
            desc.usage = KRRhiUsageDepth;
            made.depth = device->createTexture(desc, (name + " depth").c_str());
            targetDesc.depth.texture = made.depth.get();
        }
        made.target = device->createRenderTarget(targetDesc, name.c_str());
        return made;
    }

    // Fills a texture's first image with 0, 1, 2, ...
    std::vector<std::uint8_t>& pattern(const std::string& label)
    {
        auto& bytes = standIn->texture(label)->image(0, 0);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        return bytes;
    }

    std::vector<std::string> flushedCommands()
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
};

TEST_F(MetalResolveAndGrab, AMultisampledSourceIsResolvedInAPassOfItsOwn)
{
    Target source = makeTarget("Wide", 4, 2, 4, true);
    Target destination = makeTarget("Narrow", 4, 2, 1, true);
    const std::vector<std::uint8_t> colour = pattern("Wide colour");
    const std::vector<std::uint8_t> depth = pattern("Wide depth");
    device->cmd().resolve(*source.target, *destination.target, true, true);
    EXPECT_THAT(flushedCommands(), ElementsAre("render Resolve"));
    const KRMtlRenderPassDescriptor pass = standIn->lastCommit().encoders[0].pass;
    EXPECT_EQ(pass.colour[0].storeAction, KRMtlStoreAction::MultisampleResolve);
    EXPECT_EQ(pass.colour[0].loadAction, KRMtlLoadAction::Load);
    EXPECT_TRUE(pass.depth.resolveTakesSample0);
    EXPECT_EQ(standIn->texture("Narrow colour")->image(0, 0), colour);
    EXPECT_EQ(standIn->texture("Narrow depth")->image(0, 0), depth);
}

TEST_F(MetalResolveAndGrab, ASingleSampledSourceIsCopiedOverTheSmallerSize)
{
    struct Case {
        const char* name;
        bool colour;
        bool depth;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"both", true, true,
         {"blit Copies", "  copyTextureToTexture Big colour slice 0 level 0 at 0,0,0 size 2x2x1 -> Small colour slice 0 level 0 at 0,0,0 size 2x2x1",
          "  copyTextureToTexture Big depth slice 0 level 0 at 0,0,0 size 2x2x1 -> Small depth slice 0 level 0 at 0,0,0 size 2x2x1"}},
        {"colour only", true, false,
         {"blit Copies", "  copyTextureToTexture Big colour slice 0 level 0 at 0,0,0 size 2x2x1 -> Small colour slice 0 level 0 at 0,0,0 size 2x2x1"}},
        {"depth the destination lacks", false, true, {}},
    };
    Target source = makeTarget("Big", 4, 2, 1, true);
    Target destination = makeTarget("Small", 2, 3, 1, true);
    Target flat = makeTarget("Flat", 2, 2, 1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRRhiRenderTarget& into = c.colour ? *destination.target : *flat.target;
        const std::size_t commitsBefore = standIn->commits().size();
        device->cmd().resolve(*source.target, into, c.colour, c.depth);
        if (c.commands.empty()) {
            metal()->waitIdle();
            EXPECT_EQ(standIn->commits().size(), commitsBefore) << "nothing recorded";
        } else {
            EXPECT_EQ(flushedCommands(), c.commands);
        }
    }
    const auto& source2x2 = pattern("Big colour");
    device->cmd().resolve(*source.target, *destination.target, true, false);
    metal()->flush();
    const auto& copied = standIn->texture("Small colour")->image(0, 0);
    EXPECT_TRUE(std::equal(source2x2.begin(), source2x2.begin() + 8, copied.begin())) << "first row";
    EXPECT_TRUE(std::equal(source2x2.begin() + 16, source2x2.begin() + 24, copied.begin() + 8)) << "second row";
}

TEST_F(MetalResolveAndGrab, AGrabCopiesOnlyThePartInsideTheTarget)
{
    Target scene = makeTarget("Scene", 8, 4, 1, false);
    KRRhiTextureDesc desc;
    desc.width = desc.height = 8;
    auto grabbed = device->createTexture(desc, "Grabbed");
    KRRhiPassDesc pass;
    pass.target = scene.target.get();
    device->cmd().beginPass(pass);
    device->cmd().grabCurrentTarget(*grabbed, -2, 2, 5, 10);
    device->cmd().grabCurrentTarget(*grabbed, 8, 0, 2, 2); // wholly outside: nothing
    device->cmd().endPass();
    const std::vector<std::uint8_t> source = pattern("Scene colour");
    const std::vector<std::string> commands = flushedCommands();
    EXPECT_THAT(commands, ElementsAre("render into Scene colour", "  setViewport 0 0 8 4 0 1", "  setColourStoreAction store at 0",
                                      "blit Copies",
                                      "  copyTextureToTexture Scene colour slice 0 level 0 at 0,2,0 size 3x2x1 -> Grabbed slice 0 level 0 at 0,0,0 size 3x2x1"));
    const auto& bytes = standIn->texture("Grabbed")->image(0, 0);
    EXPECT_TRUE(std::equal(source.begin() + 2 * 32, source.begin() + 2 * 32 + 12, bytes.begin())) << "row 2 of the target";
    EXPECT_TRUE(std::equal(source.begin() + 3 * 32, source.begin() + 3 * 32 + 12, bytes.begin() + 32)) << "row 3 of the target";
}

TEST_F(MetalResolveAndGrab, AGrabIntoAnotherFormatDrawsThroughTheCopyPipeline)
{
    injectBackendLibrary({"kr_copy_vs", "kr_copy_fs"});
    Target scene = makeTarget("Scene", 8, 4, 4, false, KRRhiFormat::RGBA16F);
    KRRhiTextureDesc desc;
    desc.width = desc.height = 8;
    auto grabbed = device->createTexture(desc, "Grabbed");
    KRRhiPassDesc pass;
    pass.target = scene.target.get();
    device->cmd().beginPass(pass);
    device->cmd().grabCurrentTarget(*grabbed, 2, 1, 4, 2);
    device->cmd().endPass();
    EXPECT_THAT(flushedCommands(),
                ElementsAre("render into Scene colour", "  setViewport 0 0 8 4 0 1", "  setColourStoreAction store at 0", "render Resolve",
                            "render Screen grab", "  setRenderPipelineState kr_copy_vs/kr_copy_fs/70", "  setViewport 0 0 4 2 0 1",
                            "  setFragmentTexture Resolve copy at 0", "  setFragmentBytes 0.5 0.5 0.25 0.25 at 0", "  drawPrimitives 3 0 3"));
}

} // namespace
} // namespace krtest
