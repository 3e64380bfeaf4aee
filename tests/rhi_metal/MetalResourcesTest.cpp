// Buffers, textures, render targets, samplers and depth states of the Metal device, checked against
// the stand-in's records and the bytes its resources hold.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "MetalFixture.h"
#include "rhi/metal/KRMetalBuffer.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalStateCache.h"
#include "rhi/metal/KRMetalTexture.h"

namespace krtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using MetalResources = MetalFixture;

template <typename Value>
std::vector<std::uint8_t> bytesOf(std::initializer_list<Value> values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(Value));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

KRRhiTextureDesc textureDesc(KRRhiFormat format, int width, int height)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    return desc;
}

// The commands of every encoder of the command buffer, as "encoder label: command arguments".
std::vector<std::string> commandsOf(const MetalCommandBufferRecord& record)
{
    std::vector<std::string> lines;
    for (const MetalEncoderRecord& encoder : record.encoders) {
        for (const MetalCommand& command : encoder.commands)
            lines.push_back(encoder.label + ": " + command.name + " " + command.arguments);
    }
    return lines;
}

TEST_F(MetalResources, TexturesAreMadeWithTheirLevelsTypeAndUsage)
{
    ASSERT_NE(create(), nullptr);
    struct Case {
        const char* name;
        int kind;
        KRRhiFormat format;
        int width, height, depth, mipLevels, samples, usage;
        KRMtlTextureType type;
        int levels, depthOut, layers;
        bool renderTarget;
    };
    const std::vector<Case> cases = {
        {"full chain", KRRhiTexture2D, KRRhiFormat::RGBA8, 256, 128, 1, 0, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 9, 1, 1, true},
        {"3D chain", KRRhiTexture3D, KRRhiFormat::RGBA8, 16, 16, 64, 0, 1, KRRhiUsageSampled, KRMtlTextureType::Type3D, 7, 64, 1, false},
        {"multisampled", KRRhiTexture2D, KRRhiFormat::RGBA16F, 64, 64, 1, 0, 4, KRRhiUsageColor, KRMtlTextureType::Type2DMultisample, 1, 1, 1, true},
        {"multisampled array", KRRhiTexture2DArray, KRRhiFormat::RGBA8, 8, 8, 3, 5, 2, KRRhiUsageSampled,
         KRMtlTextureType::Type2DMultisampleArray, 1, 1, 3, true},
        {"asked levels", KRRhiTexture2D, KRRhiFormat::RGBA8, 64, 64, 1, 3, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 3, 1, 1, true},
        {"negative levels", KRRhiTexture2D, KRRhiFormat::RGBA8, 64, 64, 1, -2, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 1, 1, 1, true},
        {"array", KRRhiTexture2DArray, KRRhiFormat::R8, 4, 4, 6, 1, 1, KRRhiUsageSampled, KRMtlTextureType::Type2DArray, 1, 1, 6, true},
        {"cube", KRRhiTextureCube, KRRhiFormat::RGBA8, 4, 4, 1, 1, 1, KRRhiUsageSampled, KRMtlTextureType::TypeCube, 1, 1, 1, true},
        {"compressed", KRRhiTexture2D, KRRhiFormat::BC1, 8, 8, 1, 1, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 1, 1, 1, false},
        {"compressed target", KRRhiTexture2D, KRRhiFormat::BC3, 8, 8, 1, 1, 1, KRRhiUsageColor, KRMtlTextureType::Type2D, 1, 1, 1, true},
        {"depth", KRRhiTexture2D, KRRhiFormat::Depth24Stencil8, 0, -3, 1, 1, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 1, 1, 1, true},
        {"unknown kind", 9, KRRhiFormat::RGBA8, 4, 4, 1, 1, 1, KRRhiUsageSampled, KRMtlTextureType::Type2D, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRRhiTextureDesc desc = textureDesc(c.format, c.width, c.height);
        desc.kind = c.kind;
        desc.depth = c.depth;
        desc.mipLevels = c.mipLevels;
        desc.samples = c.samples;
        desc.usage = c.usage;
        auto texture = device->createTexture(desc, c.name);
        const KRMtlTextureDescriptor& made = standIn->texture(c.name)->descriptor;
        EXPECT_EQ(made.type, c.type);
        EXPECT_EQ(made.mipmapLevelCount, c.levels);
        EXPECT_EQ(static_cast<KRMetalTexture&>(*texture).mipCount(), c.levels);
        EXPECT_EQ(made.depth, c.depthOut);
        EXPECT_EQ(made.arrayLength, c.layers);
        EXPECT_EQ(made.width, std::max(1, c.width));
        EXPECT_EQ(made.height, std::max(1, c.height));
        EXPECT_EQ(made.sampleCount, std::max(1, c.samples));
        EXPECT_EQ(made.storage, KRMtlStorageMode::Private);
        EXPECT_EQ(made.usage, c.renderTarget ? KRMtlUsageShaderRead | KRMtlUsageRenderTarget : KRMtlUsageShaderRead);
        EXPECT_EQ(texture->desc().format, c.format);
    }
}

TEST_F(MetalResources, ARefusedTextureIsLoggedAndThrown)
{
    standIn->steering().refuseTexture = [](const KRMtlTextureDescriptor& d) { return d.pixelFormat == KRMtlPixelFormat::RGBA32Float; };
    ASSERT_NE(create(), nullptr);
    KRRhiTextureDesc desc = textureDesc(KRRhiFormat::RGB32F, 32, 16);
    desc.kind = KRRhiTexture2DArray;
    desc.depth = 4;
    desc.mipLevels = 0;
    testing::internal::CaptureStdout();
    try {
        device->createTexture(desc, "Sky cube");
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "[Metal] texture refused: Sky cube");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Metal] texture Sky cube: format 125 32x16x1 layers 4 mips 6 samples 1 was refused\n");
}

TEST_F(MetalResources, ReadBackConvertsEachFormatToRGBA8)
{
    ASSERT_NE(create(), nullptr);
    struct Case {
        const char* name;
        KRRhiFormat format;
        int width;
        std::vector<std::uint8_t> source;
        std::vector<std::uint8_t> stored; // the texture's bytes after the upload
        std::vector<std::uint8_t> rgba;
    };
    const std::vector<Case> cases = {
        {"RGB8", KRRhiFormat::RGB8, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255},
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
        {"SRGB8 stays encoded", KRRhiFormat::SRGB8, 1, {200, 100, 50}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {"RGBA8", KRRhiFormat::RGBA8, 1, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {"R8", KRRhiFormat::R8, 2, {17, 34}, {17, 34}, {17, 0, 0, 255, 34, 0, 0, 255}},
        {"RG8", KRRhiFormat::RG8, 1, {17, 34}, {17, 34}, {17, 34, 0, 255}},
        {"RGBA32F clamped", KRRhiFormat::RGBA32F, 1, bytesOf({-0.5f, 0.25f, 1.5f, 1.0f}), bytesOf({-0.5f, 0.25f, 1.5f, 1.0f}),
         {0, 64, 255, 255}},
        {"RGB32F", KRRhiFormat::RGB32F, 1, bytesOf({0.5f, 0.0f, 2.0f}), bytesOf({0.5f, 0.0f, 2.0f, 1.0f}), {128, 0, 255, 255}},
        // Half floats 1.0, 0.5, 0.0 and -2.0.
        {"RGBA16F", KRRhiFormat::RGBA16F, 1, bytesOf<std::uint16_t>({0x3c00, 0x3800, 0x0000, 0xc000}),
         bytesOf<std::uint16_t>({0x3c00, 0x3800, 0x0000, 0xc000}), {255, 128, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = device->createTexture(textureDesc(c.format, c.width, 1), c.name);
        texture->upload(0, 0, c.source.data(), c.source.size());
        std::vector<std::uint8_t> rgba(c.rgba.size(), 0xee);
        ASSERT_TRUE(texture->readbackRGBA8(0, 0, rgba.data(), rgba.size()));
        EXPECT_EQ(standIn->texture(c.name)->image(0, 0), c.stored);
        EXPECT_EQ(rgba, c.rgba);
    }
}

TEST_F(MetalResources, ReadBackRefusesWhatItCannotConvertAndWritesNothing)
{
    ASSERT_NE(create(), nullptr);
    struct Case {
        const char* name;
        KRRhiFormat format;
        int samples;
        std::size_t capacity;
    };
    const std::vector<Case> cases = {
        {"integer", KRRhiFormat::RGBA8UI, 1, 64},
        {"depth", KRRhiFormat::Depth32F, 1, 64},
        {"compressed", KRRhiFormat::BC1, 1, 64},
        {"multisampled", KRRhiFormat::RGBA8, 4, 64},
        {"too small", KRRhiFormat::RGBA8, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRRhiTextureDesc desc = textureDesc(c.format, 2, 2);
        desc.samples = c.samples;
        auto texture = device->createTexture(desc, c.name);
        std::vector<std::uint8_t> destination(64, 0xee);
        EXPECT_FALSE(texture->readbackRGBA8(0, 0, destination.data(), c.capacity));
        EXPECT_EQ(std::count(destination.begin(), destination.end(), 0xee), 64);
    }
    EXPECT_TRUE(standIn->commits().empty());
}

TEST_F(MetalResources, ReadingBackBlocksOnAFlushOfTheCopy)
{
    ASSERT_NE(create(), nullptr);
    KRRhiTextureDesc desc = textureDesc(KRRhiFormat::RGBA8, 4, 2);
    desc.mipLevels = 0;
    auto texture = device->createTexture(desc, "Level one");
    const std::vector<std::uint8_t> level1{1, 2, 3, 4, 5, 6, 7, 8};
    texture->upload(1, 0, level1.data(), level1.size());
    std::vector<std::uint8_t> rgba(8);
    ASSERT_TRUE(texture->readbackRGBA8(1, 0, rgba.data(), rgba.size()));
    EXPECT_EQ(rgba, level1);
    const auto commits = standIn->commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].label, "Prologue 1");
    EXPECT_THAT(commandsOf(commits[0]), ElementsAre("Uploads: copyBufferToTexture Upload ring+0 pitch 8 image 8 -> Level one slice 0 level 1 at 0,0,0 size 2x1x1"));
    EXPECT_EQ(commits[1].label, "Frame 1");
    EXPECT_THAT(commandsOf(commits[1]), ElementsAre("Copies: copyTextureToBuffer Level one slice 0 level 1 at 0,0,0 size 2x1x1 -> +0 pitch 8 image 8"));
    EXPECT_EQ(metal()->completedSerial(), 1u);
}

TEST_F(MetalResources, UploadsStageConvertedRowsAndCopyThemBeforeOrWithTheFrame)
{
    ASSERT_NE(create(), nullptr);
    KRRhiTextureDesc bc1 = textureDesc(KRRhiFormat::BC1, 12, 12); // three blocks a row
    auto compressed = device->createTexture(bc1, "Bark");
    std::vector<std::uint8_t> blocks(32);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<std::uint8_t>(i + 1);
    compressed->uploadRegion(0, 0, 0, 0, 5, 5, blocks.data(), blocks.size());

    KRRhiTextureDesc volume = textureDesc(KRRhiFormat::R8, 2, 2);
    volume.kind = KRRhiTexture3D;
    volume.depth = 4;
    auto fog = device->createTexture(volume, "Fog");
    const std::vector<std::uint8_t> slice{1, 2, 3, 4};
    fog->upload(0, 2, slice.data(), slice.size());

    auto usedTexture = device->createTexture(textureDesc(KRRhiFormat::RGBA8, 1, 1), "Used");
    auto& used = static_cast<KRMetalTexture&>(*usedTexture);
    used.markUsed();
    const std::vector<std::uint8_t> pixel{5, 6, 7, 8};
    used.upload(0, 0, pixel.data(), pixel.size());
    used.uploadRegion(0, 0, 0, 0, 0, 1, pixel.data(), pixel.size()); // empty: nothing
    used.upload(0, 0, nullptr, 0);                                  // no data: nothing
    metal()->flush();

    const auto commits = standIn->commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].label, "Prologue 1");
    EXPECT_THAT(commandsOf(commits[0]),
                ElementsAre("Uploads: copyBufferToTexture Upload ring+0 pitch 16 image 32 -> Bark slice 0 level 0 at 0,0,0 size 5x5x1",
                            "Uploads: copyBufferToTexture Upload ring+256 pitch 2 image 4 -> Fog slice 0 level 0 at 0,0,2 size 2x2x1"));
    EXPECT_THAT(commandsOf(commits[1]),
                ElementsAre("Copies: copyBufferToTexture Upload ring+512 pitch 4 image 4 -> Used slice 0 level 0 at 0,0,0 size 1x1x1"));
    const auto& barkBlocks = standIn->texture("Bark")->image(0, 0);
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 16, barkBlocks.begin())) << "first row of blocks";
    EXPECT_TRUE(std::equal(blocks.begin() + 16, blocks.end(), barkBlocks.begin() + 24)) << "second row of blocks";
    const auto& fogBytes = standIn->texture("Fog")->image(0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(fogBytes.begin() + 8, fogBytes.begin() + 12), slice);
    EXPECT_EQ(standIn->texture("Used")->image(0, 0), pixel);
    EXPECT_FALSE(used.usedThisFrame()) << "the mark expires with the commit";
}

TEST_F(MetalResources, MipsAreGeneratedOnlyWhereTheGPUCanFilter)
{
    struct Case {
        const char* name;
        KRRhiFormat format;
        int mipLevels;
        std::optional<bool> filtering;
        bool generated;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"RGBA8", KRRhiFormat::RGBA8, 0, true, true, ""},
        {"single level", KRRhiFormat::RGBA8, 1, true, false, ""},
        {"compressed", KRRhiFormat::BC3, 0, true, false, ""},
        {"integer", KRRhiFormat::RGBA8UI, 0, true, false, ""},
        {"depth", KRRhiFormat::Depth32F, 0, true, false, ""},
        {"float with filtering", KRRhiFormat::RGBA32F, 0, true, true, ""},
        {"float without filtering", KRRhiFormat::R32F, 0, false, false,
         "[Metal] float without filtering: this GPU cannot filter 32-bit floats, so its mips stay empty\n"},
        {"float without an answer", KRRhiFormat::RGB32F, 0, std::nullopt, false,
         "[Metal] float without an answer: this GPU cannot filter 32-bit floats, so its mips stay empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standIn = std::make_shared<MetalStandIn>();
        standIn->steering().float32Filtering = c.filtering;
        device.reset();
        ASSERT_NE(create(), nullptr);
        KRRhiTextureDesc desc = textureDesc(c.format, 16, 16);
        desc.mipLevels = c.mipLevels;
        auto texture = device->createTexture(desc, c.name);
        testing::internal::CaptureStdout();
        texture->generateMips();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log);
        metal()->flush();
        const auto commits = standIn->commits();
        EXPECT_EQ(!commits.empty() && commandsOf(commits[0]) == std::vector<std::string>{"Uploads: generateMipmaps " + std::string(c.name)},
                  c.generated);
    }
}

TEST_F(MetalResources, DynamicBuffersArePatchedInPlaceUntilACommitThenRestaged)
{
    ASSERT_NE(create(), nullptr);
    KRRhiBufferDesc desc;
    desc.usage = KRRhiBufferDynamic;
    desc.size = 8;
    const std::vector<std::uint8_t> initial{1, 2, 3, 4, 5, 6, 7, 8};
    auto created = device->createBuffer(desc, initial.data(), "Bones");
    auto& buffer = static_cast<KRMetalBuffer&>(*created);
    const auto stagedBytes = [](const KRMetalBuffer::Binding& binding) {
        const auto* start = static_cast<std::uint8_t*>(binding.buffer->contents()) + binding.offset;
        return std::vector<std::uint8_t>(start, start + 8);
    };

    const KRMetalBuffer::Binding first = buffer.binding();
    EXPECT_EQ(stagedBytes(first), initial);
    const std::uint64_t usedAfterStaging = metal()->ringUsed();
    const std::vector<std::uint8_t> patch{0xaa, 0xbb};
    buffer.writeRange(2, patch.data(), patch.size());
    buffer.writeRange(7, patch.data(), patch.size()); // past the end: nothing
    const KRMetalBuffer::Binding patched = buffer.binding();
    EXPECT_EQ(patched.buffer, first.buffer);
    EXPECT_EQ(patched.offset, first.offset);
    EXPECT_EQ(metal()->ringUsed(), usedAfterStaging) << "patched in place";
    EXPECT_EQ(stagedBytes(patched), (std::vector<std::uint8_t>{1, 2, 0xaa, 0xbb, 5, 6, 7, 8}));

    metal()->endFrame(nullptr);
    const KRMetalBuffer::Binding restaged = buffer.binding();
    EXPECT_NE(restaged.buffer, first.buffer) << "the next frame's ring";
    EXPECT_EQ(stagedBytes(restaged), (std::vector<std::uint8_t>{1, 2, 0xaa, 0xbb, 5, 6, 7, 8}));
    EXPECT_EQ(stagedBytes(first), (std::vector<std::uint8_t>{1, 2, 0xaa, 0xbb, 5, 6, 7, 8})) << "the committed copy is left alone";
    EXPECT_EQ(buffer.binding().offset, restaged.offset) << "staged once per commit";

    metal()->endFrame(nullptr);
    buffer.writeRange(0, patch.data(), patch.size());
    const KRMetalBuffer::Binding written = buffer.binding();
    EXPECT_EQ(stagedBytes(written), (std::vector<std::uint8_t>{0xaa, 0xbb, 0xaa, 0xbb, 5, 6, 7, 8}));
    EXPECT_EQ(stagedBytes(restaged), (std::vector<std::uint8_t>{1, 2, 0xaa, 0xbb, 5, 6, 7, 8})) << "a range after a commit restages";
}

TEST_F(MetalResources, StaticBuffersGetANewMetalBufferOnEveryWrite)
{
    ASSERT_NE(create(), nullptr);
    KRRhiBufferDesc desc;
    desc.size = 4;
    const std::vector<std::uint8_t> initial{1, 2, 3, 4};
    auto created = device->createBuffer(desc, initial.data(), "Terrain");
    auto& buffer = static_cast<KRMetalBuffer&>(*created);
    const auto contents = [](const KRMetalBuffer::Binding& binding) {
        const auto bytes = static_cast<StandInBuffer&>(*binding.buffer).bytes();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4);
    };
    const KRMetalBuffer::Binding original = buffer.binding();
    EXPECT_EQ(original.buffer->length(), 16u) << "at least 16 bytes";
    EXPECT_EQ(contents(original), initial);
    const std::uint8_t patch = 9;
    buffer.writeRange(1, &patch, 1);
    buffer.writeRange(4, &patch, 1); // past the end: nothing
    const KRMetalBuffer::Binding copied = buffer.binding();
    EXPECT_NE(copied.buffer, original.buffer);
    EXPECT_EQ(contents(original), initial) << "work already recorded keeps the old contents";
    EXPECT_EQ(contents(copied), (std::vector<std::uint8_t>{1, 9, 3, 4}));
    buffer.write(nullptr, 40);
    EXPECT_EQ(buffer.binding().buffer->length(), 40u);
    EXPECT_EQ(buffer.size(), 40u);

    KRRhiBufferDesc empty;
    auto none = device->createBuffer(empty, nullptr, "Empty");
    EXPECT_EQ(static_cast<KRMetalBuffer&>(*none).binding().buffer, nullptr);
}

TEST_F(MetalResources, SamplersAreTranslatedAndSharedByDescription)
{
    ASSERT_NE(create(), nullptr);
    struct Case {
        const char* name;
        std::function<void(KRRhiSamplerDesc&)> change;
        std::function<void(KRMtlSamplerDescriptor&)> expect;
    };
    const std::vector<Case> cases = {
        {"anisotropy below one", [](KRRhiSamplerDesc& d) { d.maxAnisotropy = 0.5f; }, [](KRMtlSamplerDescriptor& e) { e.maxAnisotropy = 1; }},
        {"anisotropy above sixteen", [](KRRhiSamplerDesc& d) { d.maxAnisotropy = 32.0f; }, [](KRMtlSamplerDescriptor& e) { e.maxAnisotropy = 16; }},
        {"wraps", [](KRRhiSamplerDesc& d) { d.wrapS = 2; d.wrapT = 3; d.wrapR = 7; },
         [](KRMtlSamplerDescriptor& e) { e.sAddress = KRMtlAddressMode::MirrorRepeat; e.tAddress = KRMtlAddressMode::ClampToBorderColor; e.rAddress = KRMtlAddressMode::Repeat; }},
        {"nearest with linear mips and white border", [](KRRhiSamplerDesc& d) { d.minFilter = 0; d.magFilter = 0; d.mipFilter = 2; d.borderColor = 2; },
         [](KRMtlSamplerDescriptor& e) { e.minFilter = e.magFilter = KRMtlSamplerFilter::Nearest; e.mipFilter = KRMtlMipFilter::Linear; e.borderColor = KRMtlBorderColor::OpaqueWhite; }},
        {"comparison and a last level", [](KRRhiSamplerDesc& d) { d.compare = true; d.maxLevel = 0; d.mipFilter = 1; },
         [](KRMtlSamplerDescriptor& e) { e.compare = KRMtlCompareFunction::LessEqual; e.lodMaxClamp = 0.0f; e.mipFilter = KRMtlMipFilter::Nearest; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRRhiSamplerDesc desc;
        c.change(desc);
        KRMtlSamplerDescriptor expected;
        expected.minFilter = expected.magFilter = KRMtlSamplerFilter::Linear;
        expected.sAddress = expected.tAddress = KRMtlAddressMode::ClampToEdge;
        expected.rAddress = KRMtlAddressMode::Repeat;
        expected.supportArgumentBuffers = true;
        c.expect(expected);
        const std::size_t before = standIn->samplers().size();
        const auto sampler = metal()->states().samplerFor(desc);
        EXPECT_EQ(metal()->states().samplerFor(desc), sampler);
        ASSERT_EQ(standIn->samplers().size(), before + 1);
        const KRMtlSamplerDescriptor made = standIn->samplers().back();
        EXPECT_EQ(made.minFilter, expected.minFilter);
        EXPECT_EQ(made.magFilter, expected.magFilter);
        EXPECT_EQ(made.mipFilter, expected.mipFilter);
        EXPECT_EQ(made.sAddress, expected.sAddress);
        EXPECT_EQ(made.tAddress, expected.tAddress);
        EXPECT_EQ(made.rAddress, expected.rAddress);
        EXPECT_EQ(made.borderColor, expected.borderColor);
        EXPECT_EQ(made.maxAnisotropy, expected.maxAnisotropy);
        EXPECT_EQ(made.compare, expected.compare);
        EXPECT_EQ(made.lodMaxClamp, expected.lodMaxClamp);
        EXPECT_TRUE(made.supportArgumentBuffers);
    }
    KRRhiSamplerDesc quarter;
    quarter.maxAnisotropy = 1.1f;
    KRRhiSamplerDesc plain;
    EXPECT_EQ(metal()->states().samplerFor(quarter), metal()->states().samplerFor(plain)) << "anisotropy keyed in quarters";
}

TEST_F(MetalResources, DepthStatesAreSharedByWhatTheTargetCanUse)
{
    ASSERT_NE(create(), nullptr);
    KRMetalStateCache& states = metal()->states();
    const KRRhiDepthState tested{true, true, KRRhiCompare::Greater};
    const KRRhiDepthState untested{false, false, KRRhiCompare::Equal};
    const auto testedWithoutDepth = states.depthStencilState(tested, false);
    EXPECT_EQ(states.depthStencilState(untested, false), testedWithoutDepth);
    const auto testedWithDepth = states.depthStencilState(tested, true);
    EXPECT_NE(states.depthStencilState(untested, true), testedWithDepth);
    EXPECT_EQ(states.depthStencilState(tested, true), testedWithDepth);
    std::vector<std::string> made;
    for (const KRMtlDepthStencilDescriptor& d : standIn->depthStencilStates())
        made.push_back(std::to_string(static_cast<int>(d.depthCompare)) + (d.depthWrite ? " write" : ""));
    EXPECT_THAT(made, ElementsAre("7", "4 write", "7"));
}

TEST_F(MetalResources, RenderTargetsTakeTheirSizeFormatsAndDepthFromTheAttachments)
{
    ASSERT_NE(create(), nullptr);
    KRRhiTextureDesc colourDesc = textureDesc(KRRhiFormat::RGBA16F, 512, 256);
    colourDesc.mipLevels = 0;
    colourDesc.usage = KRRhiUsageColor;
    auto colour = device->createTexture(colourDesc, "Scene");
    KRRhiRenderTargetDesc desc;
    desc.colorCount = 1;
    desc.color[0] = {colour.get(), 2, 0};
    desc.depthFormat = KRRhiFormat::Depth24Stencil8;
    auto created = device->createRenderTarget(desc, "Bloom");
    ASSERT_NE(created, nullptr);
    auto& target = static_cast<KRMetalRenderTarget&>(*created);
    EXPECT_EQ(target.width(), 128);
    EXPECT_EQ(target.height(), 64);
    EXPECT_EQ(target.passFormats().colour[0], KRMtlPixelFormat::RGBA16Float);
    EXPECT_EQ(target.passFormats().depth, KRMtlPixelFormat::Depth32Float_Stencil8);
    EXPECT_EQ(target.passFormats().stencil, KRMtlPixelFormat::Depth32Float_Stencil8);
    const auto depth = standIn->texture("Bloom depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->descriptor.width, 128);
    EXPECT_EQ(depth->descriptor.usage, KRMtlUsageRenderTarget);

    std::array<KRRhiColorOp, KRRhiRenderTargetDesc::maxColor> ops{};
    ops[0].load = KRRhiLoadClear;
    ops[0].clear = {0.25f, 0.5f, 0.75f, 1.0f};
    KRRhiDepthOp depthOp;
    depthOp.load = KRRhiLoadUndefined;
    depthOp.clearStencil = 3;
    const KRMtlRenderPassDescriptor pass = target.passDescriptor(ops, depthOp);
    EXPECT_EQ(pass.colour[0].level, 2);
    EXPECT_EQ(pass.colour[0].loadAction, KRMtlLoadAction::Clear);
    EXPECT_EQ(pass.colour[0].storeAction, KRMtlStoreAction::Unknown);
    EXPECT_EQ(pass.colour[0].clearColour[2], 0.75);
    EXPECT_EQ(pass.depth.loadAction, KRMtlLoadAction::DontCare);
    EXPECT_EQ(pass.stencil.texture, pass.depth.texture);
    EXPECT_EQ(pass.stencil.clearStencil, 3u);
    EXPECT_EQ(pass.visibilityResultBuffer, standIn->buffer("Occlusion counts"));

    KRRhiRenderTargetDesc twin = desc;
    auto same = device->createRenderTarget(twin, "Twin");
    EXPECT_EQ(static_cast<KRMetalRenderTarget&>(*same).passFormats().hash, target.passFormats().hash);
    twin.depthFormat = KRRhiFormat::Depth32F;
    auto other = device->createRenderTarget(twin, nullptr);
    EXPECT_NE(static_cast<KRMetalRenderTarget&>(*other).passFormats().hash, target.passFormats().hash);
    EXPECT_NE(standIn->texture("target depth"), nullptr);
}

TEST_F(MetalResources, RenderTargetsTheDeviceCannotMakeAreLoggedAndNotMade)
{
    standIn->steering().refuseTexture = [](const KRMtlTextureDescriptor& d) { return d.pixelFormat == KRMtlPixelFormat::Depth32Float; };
    ASSERT_NE(create(), nullptr);
    auto colour = device->createTexture(textureDesc(KRRhiFormat::RGBA8, 8, 8), "Colour");
    KRRhiRenderTargetDesc desc;
    desc.colorCount = 1;
    desc.color[0].texture = colour.get();
    desc.samples = 8;
    testing::internal::CaptureStdout();
    EXPECT_EQ(device->createRenderTarget(desc, "Wide"), nullptr);
    desc.samples = 1;
    desc.depthFormat = KRRhiFormat::Depth32F;
    EXPECT_EQ(device->createRenderTarget(desc, "Deep"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Metal] render target Wide: 8 samples unsupported\n[Metal] render target Deep: the owned depth buffer was refused\n");
}

} // namespace
} // namespace krtest
