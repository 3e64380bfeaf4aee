// The null device: objects keep their descriptions, nothing is drawn, pipelines are cached by key.
#include <gtest/gtest.h>

#include "rhi/KRRhiPipelineKey.h"
#include "rhi/null/KRRhiNullDevice.h"

namespace {

KRRhiPipelineDesc describedPipeline(KRRhiShaderProgram* program)
{
    KRRhiPipelineDesc desc;
    desc.program = program;
    desc.layout.bufferCount = 1;
    desc.layout.buffers[0] = {16, KRRhiPerVertex};
    desc.layout.attributeCount = 1;
    desc.layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float2};
    desc.fixedFunction = KRRhiFixedFunction{};
    return desc;
}

TEST(NullDevice, PipelinesAreSharedExactlyWhenTheirKeysAgree)
{
    KRRhiNullDevice device({});
    auto program = device.createProgram({});
    const KRRhiPipelineDesc base = describedPipeline(program.get());
    const auto variant = [&](auto change) {
        KRRhiPipelineDesc desc = base;
        change(desc);
        return &device.pipeline(desc);
    };
    KRRhiPipeline* original = &device.pipeline(base);
    EXPECT_EQ(&device.pipeline(base), original);
    EXPECT_EQ(variant([](KRRhiPipelineDesc& d) { d.layout.attributes[5].offset = 99; }), original) << "beyond attributeCount";
    EXPECT_EQ(variant([](KRRhiPipelineDesc& d) { d.fixedFunction->lineWidth = 1.03f; }), original) << "same sixteenth";
    EXPECT_NE(variant([](KRRhiPipelineDesc& d) { d.fixedFunction->lineWidth = 1.07f; }), original);
    EXPECT_NE(variant([](KRRhiPipelineDesc& d) { d.fixedFunction.reset(); }), original) << "absent and default differ";
    EXPECT_NE(variant([](KRRhiPipelineDesc& d) { d.topology = KRRhiTopology::Lines; }), original);
    EXPECT_EQ(original->desc().program, program.get());
}

TEST(NullDevice, PipelinesAreKeyedByProgramSerialNotByAddress)
{
    // A new program built where a freed one lived must not meet the freed program's pipeline.
    KRRhiPipelineDesc desc = describedPipeline(reinterpret_cast<KRRhiShaderProgram*>(std::uintptr_t{0x1000}));
    EXPECT_NE(KRRhiPipelineKey::compute(desc, 1).key, KRRhiPipelineKey::compute(desc, 2).key);
    KRRhiPipelineDesc elsewhere = describedPipeline(reinterpret_cast<KRRhiShaderProgram*>(std::uintptr_t{0x2000}));
    EXPECT_EQ(KRRhiPipelineKey::compute(desc, 7).key, KRRhiPipelineKey::compute(elsewhere, 7).key);

    KRRhiNullDevice device({});
    auto first = device.createProgram({});
    KRRhiPipeline* stale = &device.pipeline(describedPipeline(first.get()));
    first.reset();
    auto second = device.createProgram({});
    EXPECT_NE(&device.pipeline(describedPipeline(second.get())), stale);
}

TEST(NullDevice, ReadsGiveZerosAndSizesFollowTheDescriptions)
{
    KRRhiNullDevice device({});
    std::vector<std::uint8_t> frame(24, 0xab);
    EXPECT_FALSE(device.swapchain().readFrame(0, 3, frame.data()));
    EXPECT_EQ(frame[0], 0xab);
    EXPECT_TRUE(device.swapchain().readFrame(2, 3, frame.data()));
    EXPECT_EQ(frame, std::vector<std::uint8_t>(24, 0));

    KRRhiTextureDesc textureDesc;
    textureDesc.width = textureDesc.height = 64;
    auto texture = device.createTexture(textureDesc, "t");
    std::vector<std::uint8_t> pixels(40, 0xcd);
    EXPECT_TRUE(texture->readbackRGBA8(5, 0, pixels.data(), pixels.size()));
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(40, 0));
    EXPECT_EQ(static_cast<KRRhiTexture*>(texture->imguiId()), texture.get());

    KRRhiRenderTargetDesc targetDesc;
    targetDesc.colorCount = 1;
    targetDesc.color[0] = {texture.get(), 1, 0};
    targetDesc.height = 100;
    auto target = device.createRenderTarget(targetDesc, "rt");
    EXPECT_EQ(target->width(), 32);
    EXPECT_EQ(target->height(), 100);

    auto buffer = device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "b");
    std::vector<std::uint8_t> data(1000);
    buffer->write(data.data(), data.size());
    EXPECT_EQ(buffer->desc().size, 1000u);
}

TEST(NullDevice, KeepsTheInterfaceDefaultsAndItsOwnRecords)
{
    KRRhiNullDevice device({});
    EXPECT_EQ(device.backend(), KRRhiBackend::null);
    EXPECT_EQ(device.caps().renderer, "null");
    EXPECT_EQ(device.caps().maxSamples, 8);
    EXPECT_TRUE(device.caps().bcTextures);
    EXPECT_FALSE(device.caps().rayQueries);
    EXPECT_EQ(device.createTopLevelAS(4, "tlas"), nullptr);
    EXPECT_EQ(device.createBottomLevelAS(nullptr, 0, "blas"), nullptr);
    EXPECT_EQ(device.createDynamicBottomLevelAS(nullptr, 0, "blas"), nullptr);
    KRRhiFullscreenQuad& quad = device.fullscreenQuad();
    EXPECT_EQ(&device.fullscreenQuad(), &quad);
    EXPECT_EQ(quad.buffer->desc().size, 96u);
    EXPECT_EQ(quad.vertexCount, 6);
    EXPECT_EQ(quad.layout.attributes[1].offset, 8);
    EXPECT_TRUE(device.createOcclusionQuery("q")->ready());

    KRRhiCommandList& cmd = device.cmd();
    cmd.setViewport(1, 2, 30, 40, 0.0f, 1.0f);
    EXPECT_EQ(cmd.boundTarget().viewport, (std::array<int, 4>{1, 2, 30, 40}));
    EXPECT_TRUE(device.swapchain().enableComposition(10, 10, 4));
    EXPECT_TRUE(device.swapchain().hasComposition());
}

} // namespace
