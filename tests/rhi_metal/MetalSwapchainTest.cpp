// The Metal swapchain on the stand-in: the layer it sets up, its composition target, the resolve and
// present passes and reading frames back.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalSwapchain.h"
#include "rhi/metal/KRMetalTexture.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;

class MetalSwapchain : public MetalFixture {
protected:
    KRMetalSwapchain* createWithLayer(bool hdr = false, int width = 64, int height = 32)
    {
        KRRhiDeviceDesc desc;
        desc.hdr = hdr;
        desc.surface.metalLayer = standIn->layerHandle();
        desc.surface.width = width;
        desc.surface.height = height;
        if (!create(desc))
            return nullptr;
        return &static_cast<KRMetalSwapchain&>(device->swapchain());
    }

    // Encoder labels of the last committed frame, with the commands of each.
    std::vector<std::string> lastFrame() const
    {
        const auto commits = standIn->commits();
        std::vector<std::string> lines;
        for (const MetalEncoderRecord& encoder : commits.back().encoders) {
            lines.push_back(encoder.label);
            for (const MetalCommand& command : encoder.commands)
                lines.push_back("  " + command.name + " " + command.arguments);
        }
        return lines;
    }

    // The last committed frame's encoder with the label.
    MetalEncoderRecord encoder(const std::string& label) const
    {
        for (const MetalEncoderRecord& record : standIn->lastCommit().encoders) {
            if (record.label == label)
                return record;
        }
        ADD_FAILURE() << "no encoder " << label;
        return {};
    }
};

const char* const screenClear[] = {"Screen clear", "  setViewport 0 0 64 32 0 1", "  setColourStoreAction store at 0",
                                   "  setDepthStoreAction store"};

TEST_F(MetalSwapchain, SetsTheLayerUpForTheOutputAndSaysHow)
{
    struct Case {
        const char* name;
        bool layer;
        bool hdr;
        bool preferred;
        bool wants;
        std::string log;
        KRMtlPixelFormat format;
        const char* colourSpace;
        const char* edr;
    };
    const std::vector<Case> cases = {
        {"SDR", true, false, true, true, "[Metal] presenting through CAMetalLayer (BGRA8, sRGB)\n", KRMtlPixelFormat::BGRA8Unorm,
         "kCGColorSpaceSRGB", ""},
        {"HDR", true, true, true, true,
         "[Metal] EDR via preferredDynamicRange = CADynamicRangeHigh\n[Metal] presenting through CAMetalLayer (RGBA16Float, extended sRGB)\n",
         KRMtlPixelFormat::RGBA16Float, "kCGColorSpaceExtendedSRGB", "preferredDynamicRange"},
        {"HDR on an older layer", true, true, false, true,
         "[Metal] EDR via wantsExtendedDynamicRangeContent\n[Metal] presenting through CAMetalLayer (RGBA16Float, extended sRGB)\n",
         KRMtlPixelFormat::RGBA16Float, "kCGColorSpaceExtendedSRGB", "wantsExtendedDynamicRangeContent"},
        {"HDR without EDR", true, true, false, false,
         "[Metal] no EDR opt-in available on this macOS; values above white will clip\n"
         "[Metal] presenting through CAMetalLayer (RGBA16Float, extended sRGB, no EDR)\n",
         KRMtlPixelFormat::RGBA16Float, "kCGColorSpaceExtendedSRGB", ""},
        {"no layer", false, true, true, true, "[Metal] the surface carries no layer\n", KRMtlPixelFormat::BGRA8Unorm, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        standIn->steering().knowsPreferredDynamicRange = c.preferred;
        standIn->steering().knowsExtendedDynamicRangeContent = c.wants;
        device.reset();
        KRRhiDeviceDesc desc;
        desc.hdr = c.hdr;
        desc.surface.metalLayer = c.layer ? standIn->layerHandle() : nullptr;
        desc.surface.width = 0;
        desc.surface.height = 600;
        ASSERT_NE(create(desc), nullptr);
        EXPECT_THAT(creationLog, ::testing::EndsWith(c.log));
        const MetalLayerRecord layer = standIn->layerRecord();
        EXPECT_EQ(layer.pixelFormat, c.format);
        EXPECT_EQ(layer.colourSpace, c.colourSpace);
        EXPECT_EQ(layer.edr, c.edr);
        EXPECT_EQ(layer.deviceSet, c.layer);
        EXPECT_EQ(layer.opaque, c.layer);
        EXPECT_EQ(layer.framebufferOnly, c.layer);
        EXPECT_EQ(layer.drawableWidth, c.layer ? 1 : 0);
        EXPECT_EQ(layer.drawableHeight, c.layer ? 600 : 0);
        EXPECT_EQ(layer.maximumDrawableCount, c.layer ? 3 : 0);
    }
}

TEST_F(MetalSwapchain, RebuildsTheCompositionOnlyWhenItsSizeOrSamplesChange)
{
    standIn->steering().sampleCounts = {1, 2, 4};
    KRMetalSwapchain* swapchain = createWithLayer();
    ASSERT_NE(swapchain, nullptr);
    const auto compositionSize = [&] {
        const auto colour = standIn->texture("Composition colour");
        return std::to_string(colour->descriptor.width) + "x" + std::to_string(colour->descriptor.height) + " samples "
            + std::to_string(colour->descriptor.sampleCount);
    };
    EXPECT_FALSE(swapchain->hasComposition());
    swapchain->resize(64, 32);
    ASSERT_TRUE(swapchain->hasComposition()) << "the same size builds one when there is none";
    EXPECT_EQ(compositionSize(), "64x32 samples 1");
    KRRhiRenderTarget* built = &swapchain->composition();
    swapchain->resize(64, 32);
    EXPECT_EQ(&swapchain->composition(), built) << "nothing changes";
    swapchain->resize(0, 0);
    EXPECT_EQ(compositionSize(), "1x1 samples 1");
    EXPECT_EQ(standIn->layerRecord().drawableWidth, 1);
    ASSERT_TRUE(swapchain->enableComposition(100, 50, 8));
    EXPECT_EQ(compositionSize(), "100x50 samples 4") << "clamped to what the device can do";
    EXPECT_EQ(swapchain->samples(), 4);
    const KRMtlTextureDescriptor depth = standIn->texture("Composition depth")->descriptor;
    EXPECT_EQ(depth.pixelFormat, KRMtlPixelFormat::Depth32Float);
    EXPECT_EQ(depth.type, KRMtlTextureType::Type2DMultisample);
    EXPECT_EQ(swapchain->composition().width(), 100);
    EXPECT_EQ(swapchain->composition().passFormats().samples, 4);
    EXPECT_EQ(swapchain->composition().passFormats().depth, KRMtlPixelFormat::Depth32Float);
}

TEST_F(MetalSwapchain, PresentsTheCompositionThroughTheBackendPipeline)
{
    injectBackendLibrary({"kr_fullscreen_vs", "kr_present_fs"});
    KRMetalSwapchain* swapchain = createWithLayer(true);
    ASSERT_NE(swapchain, nullptr);
    swapchain->enableComposition(64, 32, 1);
    swapchain->present(1.5f);
    EXPECT_THAT(lastFrame(), ElementsAre(screenClear[0], screenClear[1], screenClear[2], screenClear[3], "Present",
                                         "  setRenderPipelineState kr_fullscreen_vs/kr_present_fs/115",
                                         "  setFragmentTexture Composition colour at 0", "  setFragmentBytes 1.5 1 at 0",
                                         "  drawPrimitives 3 0 3"));
    EXPECT_TRUE(standIn->lastCommit().presentedDrawable);
    const KRMtlRenderPassDescriptor::Colour target = encoder("Present").pass.colour[0];
    EXPECT_EQ(static_cast<StandInTexture&>(*target.texture).label, "Drawable 1");
    EXPECT_EQ(target.loadAction, KRMtlLoadAction::DontCare);
    EXPECT_EQ(target.storeAction, KRMtlStoreAction::Store);
}

TEST_F(MetalSwapchain, PresentsAMultisampledCompositionFromItsResolvedCopy)
{
    injectBackendLibrary({"kr_fullscreen_vs", "kr_present_fs"});
    KRMetalSwapchain* swapchain = createWithLayer();
    ASSERT_NE(swapchain, nullptr);
    swapchain->enableComposition(2, 1, 4);
    KRRhiPassDesc drawn;
    drawn.label = "Sky";
    device->cmd().beginPass(drawn);
    device->cmd().endPass();
    metal()->flush();
    auto& colour = standIn->texture("Composition colour")->image(0, 0);
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = static_cast<std::uint8_t>(i);
    swapchain->present(1.0f);
    EXPECT_THAT(lastFrame(), ElementsAre("Resolve", "Present", "  setRenderPipelineState kr_fullscreen_vs/kr_present_fs/80",
                                         "  setFragmentTexture Resolve copy at 0", "  setFragmentBytes 1 0 at 0", "  drawPrimitives 3 0 3"));
    const KRMtlRenderPassDescriptor::Colour resolve = encoder("Resolve").pass.colour[0];
    EXPECT_EQ(resolve.loadAction, KRMtlLoadAction::Load);
    EXPECT_EQ(resolve.storeAction, KRMtlStoreAction::StoreAndMultisampleResolve);
    const auto copy = standIn->texture("Resolve copy");
    EXPECT_EQ(copy->descriptor.sampleCount, 1);
    EXPECT_EQ(copy->image(0, 0), colour) << "resolved by the pass";
    swapchain->present(1.0f);
    EXPECT_EQ(standIn->texture("Resolve copy"), copy) << "kept while the size and format hold";
}

TEST_F(MetalSwapchain, WithoutPipelineOrDrawableTheFrameIsCommittedButNotShown)
{
    struct Case {
        const char* name;
        bool library;
        bool drawables;
        int drawablesTaken;
    };
    const std::vector<Case> cases = {
        {"no backend library", false, true, 0},
        {"no drawable", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        standIn->steering().refuseDrawables = !c.drawables;
        if (c.library)
            injectBackendLibrary({"kr_fullscreen_vs", "kr_present_fs"});
        device.reset();
        KRMetalSwapchain* swapchain = createWithLayer();
        ASSERT_NE(swapchain, nullptr);
        swapchain->enableComposition(4, 4, 1);
        testing::internal::CaptureStdout();
        swapchain->present(1.0f);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(standIn->commits().size(), 1u);
        EXPECT_FALSE(standIn->lastCommit().presentedDrawable);
        EXPECT_THAT(lastFrame(), ElementsAre("Screen clear", "  setViewport 0 0 4 4 0 1", "  setColourStoreAction store at 0",
                                             "  setDepthStoreAction store"));
        EXPECT_EQ(standIn->layerRecord().drawablesGiven, c.drawablesTaken);
        EXPECT_EQ(metal()->framesEnded(), 1u);
    }
}

TEST_F(MetalSwapchain, ReadsTheFrameBackAtItsOwnSizeOnly)
{
    KRMetalSwapchain* swapchain = createWithLayer();
    ASSERT_NE(swapchain, nullptr);
    std::vector<std::uint8_t> rgba(8, 0xee);
    EXPECT_FALSE(swapchain->readFrame(2, 1, rgba.data())) << "no composition yet";
    swapchain->enableComposition(2, 1, 4);
    const std::vector<std::uint16_t> halves{0x3c00, 0x3800, 0x0000, 0x3c00, 0x0000, 0x0000, 0x3c00, 0x3c00}; // (1, .5, 0, 1) (0, 0, 1, 1)
    auto& colour = standIn->texture("Composition colour")->image(0, 0);
    std::memcpy(colour.data(), halves.data(), colour.size());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(swapchain->readFrame(4, 4, rgba.data()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Metal] readFrame: 4x4 asked of a 2x1 frame\n");
    EXPECT_FALSE(swapchain->readFrame(0, 1, rgba.data()));
    ASSERT_TRUE(swapchain->readFrame(2, 1, rgba.data()));
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 128, 0, 255, 0, 0, 255, 255}));
}

TEST_F(MetalSwapchain, AFrameThatDrewNothingIsOpaqueBlack)
{
    injectBackendLibrary({"kr_fullscreen_vs", "kr_present_fs"});
    KRMetalSwapchain* swapchain = createWithLayer();
    ASSERT_NE(swapchain, nullptr);
    swapchain->enableComposition(2, 1, 1);
    swapchain->present(1.0f);
    const KRMtlRenderPassDescriptor clear = encoder("Screen clear").pass;
    EXPECT_EQ(clear.colour[0].loadAction, KRMtlLoadAction::Clear);
    EXPECT_EQ(clear.depth.loadAction, KRMtlLoadAction::Clear);
    EXPECT_EQ(clear.depth.clearDepth, 1.0);
    std::vector<std::uint8_t> rgba(8, 0xee);
    ASSERT_TRUE(swapchain->readFrame(2, 1, rgba.data()));
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
    swapchain->present(1.0f);
    EXPECT_EQ(encoder("Screen clear").pass.colour[0].loadAction, KRMtlLoadAction::Clear) << "after every present";
}

TEST_F(MetalSwapchain, VSyncGoesToTheLayerWithALine)
{
    KRMetalSwapchain* swapchain = createWithLayer();
    ASSERT_NE(swapchain, nullptr);
    testing::internal::CaptureStdout();
    swapchain->setVSync(false);
    EXPECT_EQ(standIn->layerRecord().displaySync, false);
    swapchain->setVSync(true);
    EXPECT_EQ(standIn->layerRecord().displaySync, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Video] VSync disabled\n[Video] VSync enabled\n");
}

} // namespace
} // namespace krtest
