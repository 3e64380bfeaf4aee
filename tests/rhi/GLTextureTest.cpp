// OpenGL textures of every kind and their uploads, sampled and read back; render targets and resolves.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "rhi/gl/KRGLTexture.h"

#include <epoxy/gl.h>

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Draws a full-window quad with a sampling program and reads the window back.
struct Sampler {
    Sampler(KRRhiDevice& device, const char* fragment)
        : device(device), program(device.createProgram({"shaders/conformance/triangle.vs", fragment, "", "", ""}))
    {
    }

    std::vector<std::uint8_t> draw(krtest::GLTestContext& gl)
    {
        krtest::drawFullscreenPass(device, *program);
        return gl.readWindow();
    }

    KRRhiDevice& device;
    std::unique_ptr<KRRhiShaderProgram> program;
};

KRRhiTextureDesc textureDesc(int kind, KRRhiFormat format, int width, int height, int depth = 1, int mips = 1)
{
    KRRhiTextureDesc desc;
    desc.kind = kind;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mipLevels = mips;
    desc.sampler.minFilter = desc.sampler.magFilter = 0;
    desc.sampler.mipFilter = mips > 1 ? 1 : 0;
    return desc;
}

std::vector<std::uint8_t> solid(int pixels, Pixel colour)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < pixels; ++i)
        data.insert(data.end(), colour.begin(), colour.end());
    return data;
}

TEST(GLTexture, UploadsOfEachFormatReadBackAsRGBA8)
{
    KR_OPEN_GL(gl, 8, 8);
    const std::uint16_t halfOne = 0x3c00;
    const std::uint16_t halfHalf = 0x3800;
    const float one = 1.0f;
    const struct {
        KRRhiFormat format;
        std::vector<std::uint8_t> texel;
        Pixel expected;
    } cases[] = {
        {KRRhiFormat::R8, {200}, {200, 0, 0, 255}},
        {KRRhiFormat::RG8, {10, 20}, {10, 20, 0, 255}},
        {KRRhiFormat::RGB8, {1, 2, 3}, {1, 2, 3, 255}},
        {KRRhiFormat::RGBA8, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {KRRhiFormat::R16F, {halfOne & 0xff, halfOne >> 8}, {255, 0, 0, 255}},
        {KRRhiFormat::RGBA16F, {halfHalf & 0xff, halfHalf >> 8, 0, 0, 0, 0, halfOne & 0xff, halfOne >> 8}, {128, 0, 0, 255}},
        {KRRhiFormat::R32F, std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&one), reinterpret_cast<const std::uint8_t*>(&one) + 4), {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2D, c.format, 1, 1), "format");
        texture->upload(0, 0, c.texel.data(), c.texel.size());
        Pixel got{};
        ASSERT_TRUE(texture->readbackRGBA8(0, 0, got.data(), got.size())) << static_cast<int>(c.format);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1) << "format " << static_cast<int>(c.format) << " channel " << i;
    }
}

TEST(GLTexture, EachLayerOfAnArrayReadsBackOnItsOwn)
{
    KR_OPEN_GL(gl, 8, 8);
    auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2DArray, KRRhiFormat::RGBA8, 4, 4, 2), "layers");
    for (int layer = 0; layer < 2; ++layer) {
        const std::vector<std::uint8_t> pixels(4 * 4 * 4, static_cast<std::uint8_t>(0x40 + layer));
        texture->upload(0, layer, pixels.data(), pixels.size());
    }
    for (int layer = 0; layer < 2; ++layer) {
        std::vector<std::uint8_t> read(4 * 4 * 4, 0);
        ASSERT_TRUE(texture->readbackRGBA8(0, layer, read.data(), read.size())) << layer;
        EXPECT_EQ(read, std::vector<std::uint8_t>(read.size(), static_cast<std::uint8_t>(0x40 + layer))) << layer;
    }
    std::vector<std::uint8_t> read(4 * 4 * 4, 0);
    EXPECT_FALSE(texture->readbackRGBA8(0, 2, read.data(), read.size()));
    EXPECT_FALSE(texture->readbackRGBA8(0, -1, read.data(), read.size()));
    EXPECT_FALSE(texture->readbackRGBA8(0, 0, read.data(), read.size() - 1));
}

TEST(GLTexture, ReadbackRefusesWhatItCannotReadAsRGBA8)
{
    KR_OPEN_GL(gl, 8, 8);
    std::vector<std::uint8_t> destination(4096, 0x5a);
    const struct {
        const char* name;
        KRRhiTextureDesc desc;
    } cases[] = {
        {"cube", textureDesc(KRRhiTextureCube, KRRhiFormat::RGBA8, 4, 4, 6)},
        {"3D", textureDesc(KRRhiTexture3D, KRRhiFormat::RGBA8, 4, 4, 4)},
        {"depth", textureDesc(KRRhiTexture2D, KRRhiFormat::Depth24, 4, 4)},
        {"depth-stencil", textureDesc(KRRhiTexture2D, KRRhiFormat::Depth24Stencil8, 4, 4)},
        {"float depth", textureDesc(KRRhiTexture2D, KRRhiFormat::Depth32F, 4, 4)},
        {"integer", textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8UI, 4, 4)},
        {"2D without storage", textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 4, 4)},
        {"array without storage", textureDesc(KRRhiTexture2DArray, KRRhiFormat::RGBA8, 4, 4, 2)},
    };
    for (const auto& c : cases) {
        auto texture = gl->device().createTexture(c.desc, c.name);
        EXPECT_FALSE(texture->readbackRGBA8(0, 0, destination.data(), destination.size())) << c.name;
    }
    auto multisampled = textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 4, 4);
    multisampled.samples = 4;
    EXPECT_FALSE(gl->device().createTexture(multisampled, "msaa")->readbackRGBA8(0, 0, destination.data(), destination.size()));
    EXPECT_EQ(destination, std::vector<std::uint8_t>(4096, 0x5a)) << "nothing was written";

    auto plain = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 4, 4, 1, 2), "plain");
    plain->upload(0, 0, solid(16, {1, 2, 3, 4}).data(), 64);
    EXPECT_FALSE(plain->readbackRGBA8(0, 0, destination.data(), 63));
    EXPECT_FALSE(plain->readbackRGBA8(1, 0, destination.data(), 64)) << "level 1 was never uploaded";
    EXPECT_TRUE(plain->readbackRGBA8(0, 0, destination.data(), 64));
}

TEST(GLTexture, MipLevelsHaveTheirOwnSizesAndAreSampledByLevel)
{
    KR_OPEN_GL(gl, 8, 8);
    auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 100, 60, 1, 8), "mips");
    const Pixel colours[8] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                              {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 128, 128, 255}, {10, 20, 30, 255}};
    const int sizes[8][2] = {{100, 60}, {50, 30}, {25, 15}, {12, 7}, {6, 3}, {3, 1}, {1, 1}, {1, 1}};
    for (int mip = 0; mip < 8; ++mip)
        texture->upload(mip, 0, solid(sizes[mip][0] * sizes[mip][1], colours[mip]).data(),
                        static_cast<std::size_t>(sizes[mip][0] * sizes[mip][1] * 4));
    std::vector<std::uint8_t> level3(12 * 7 * 4);
    ASSERT_TRUE(texture->readbackRGBA8(3, 0, level3.data(), level3.size()));
    EXPECT_EQ(level3, solid(12 * 7, colours[3]));

    Sampler sampler(gl->device(), "shaders/conformance/textured.fs");
    sampler.program->bindTexture("uTexture", texture.get());
    for (int lod : {0, 3, 6}) { // level 7 lies beyond the 1 x 1 level and is never sampled
        sampler.program->setFloat("uLod", static_cast<float>(lod));
        EXPECT_EQ(krtest::pixelAt(sampler.draw(*gl), 8, 4, 4), colours[lod]) << "level " << lod;
    }
}

TEST(GLTexture, ArrayLayersCanBeUploadedInAnyOrder)
{
    KR_OPEN_GL(gl, 8, 8);
    auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2DArray, KRRhiFormat::RGBA8, 2, 2, 3), "layers");
    const Pixel colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int layer : {2, 0, 1})
        texture->upload(0, layer, solid(4, colours[layer]).data(), 16);
    Sampler sampler(gl->device(), "shaders/conformance/array.fs");
    sampler.program->bindTexture("uTextures", texture.get());
    for (int layer = 0; layer < 3; ++layer) {
        sampler.program->setFloat("uLayer", static_cast<float>(layer));
        EXPECT_EQ(krtest::pixelAt(sampler.draw(*gl), 8, 3, 3), colours[layer]) << "layer " << layer;
    }
}

TEST(GLTexture, VolumeSlicesAndCubeFacesAreSampledWhereTheyWereUploaded)
{
    KR_OPEN_GL(gl, 8, 8);
    auto volume = gl->device().createTexture(textureDesc(KRRhiTexture3D, KRRhiFormat::RGBA8, 2, 2, 2), "volume");
    volume->upload(0, 0, solid(4, {10, 0, 0, 255}).data(), 16);
    volume->upload(0, 1, solid(4, {0, 20, 0, 255}).data(), 16);
    Sampler slices(gl->device(), "shaders/conformance/volume.fs");
    slices.program->bindTexture("uVolume", volume.get());
    slices.program->setFloat("uSlice", 0.25f);
    EXPECT_EQ(krtest::pixelAt(slices.draw(*gl), 8, 3, 3), (Pixel{10, 0, 0, 255}));
    slices.program->setFloat("uSlice", 0.75f);
    EXPECT_EQ(krtest::pixelAt(slices.draw(*gl), 8, 3, 3), (Pixel{0, 20, 0, 255}));

    auto cube = gl->device().createTexture(textureDesc(KRRhiTextureCube, KRRhiFormat::RGBA8, 1, 1, 6), "cube");
    for (int face = 0; face < 6; ++face)
        cube->upload(0, face, solid(1, {static_cast<std::uint8_t>(40 * face + 5), 0, 0, 255}).data(), 4);
    Sampler faces(gl->device(), "shaders/conformance/cube.fs");
    faces.program->bindTexture("uCube", cube.get());
    const glm::vec3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face) {
        faces.program->setVec3("uDirection", directions[face]);
        EXPECT_EQ(krtest::pixelAt(faces.draw(*gl), 8, 3, 3)[0], 40 * face + 5) << "face " << face;
    }
}

TEST(GLTexture, ABC1BlockDecodesToItsTwoEndpointColours)
{
    KR_OPEN_GL(gl, 8, 8);
    if (!gl->device().caps().bcTextures) // the test drivers sample BC1: without it the format probe is broken
        KR_DISPLAY_MISSING("the driver cannot sample BC1");
    // Colour 0 pure red (0xf800), colour 1 pure blue (0x001f); rows alternate index 0 and index 1.
    const std::uint8_t block[8] = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0x00, 0x55};
    auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::BC1, 4, 4), "bc1");
    texture->upload(0, 0, block, sizeof(block));
    std::vector<std::uint8_t> pixels(64);
    ASSERT_TRUE(texture->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
    EXPECT_EQ(krtest::pixelAt(pixels, 4, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(krtest::pixelAt(pixels, 4, 3, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(krtest::pixelAt(pixels, 4, 2, 2), (Pixel{255, 0, 0, 255}));
}

TEST(GLTexture, RegionUploadsWriteExactlyTheirRectangle)
{
    KR_OPEN_GL(gl, 8, 8);
    auto texture = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 8, 8), "region");
    texture->upload(0, 0, solid(64, {0, 0, 0, 255}).data(), 256);
    texture->uploadRegion(0, 0, 2, 3, 4, 4, solid(16, {9, 9, 9, 9}).data(), 64);
    texture->uploadRegion(0, 0, 0, 0, 2, 2, solid(4, {7, 7, 7, 7}).data(), 16); // the other staging buffer
    std::vector<std::uint8_t> pixels(256);
    ASSERT_TRUE(texture->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
    int written = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            written += krtest::pixelAt(pixels, 8, x, y) == Pixel{9, 9, 9, 9};
    EXPECT_EQ(written, 16);
    EXPECT_EQ(krtest::pixelAt(pixels, 8, 2, 3), (Pixel{9, 9, 9, 9}));
    EXPECT_EQ(krtest::pixelAt(pixels, 8, 5, 6), (Pixel{9, 9, 9, 9}));
    EXPECT_EQ(krtest::pixelAt(pixels, 8, 1, 1), (Pixel{7, 7, 7, 7}));

    auto compressed = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::BC3, 4, 4), "bc3");
    std::vector<std::uint8_t> zeros(16, 0);
    compressed->upload(0, 0, zeros.data(), zeros.size());
    compressed->uploadRegion(0, 0, 0, 0, 4, 4, solid(16, {255, 255, 255, 255}).data(), 64);
    std::vector<std::uint8_t> decoded(64);
    ASSERT_TRUE(compressed->readbackRGBA8(0, 0, decoded.data(), decoded.size()));
    EXPECT_EQ(krtest::pixelAt(decoded, 4, 1, 1), (Pixel{0, 0, 0, 0})) << "compressed regions are not written";
}

TEST(GLTexture, SamplerStateReachesGL)
{
    KR_OPEN_GL(gl, 8, 8);
    auto desc = textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 2, 2);
    desc.sampler.wrapS = 3;
    desc.sampler.borderColor = 2;
    desc.sampler.maxAnisotropy = 1000.0f;
    auto texture = gl->device().createTexture(desc, "sampler");
    const auto& glTexture = static_cast<KRGLTexture&>(*texture);
    glBindTexture(GL_TEXTURE_2D, glTexture.name());
    GLfloat border[4] = {};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    GLfloat anisotropy = 0.0f;
    GLfloat limit = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limit);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(std::vector<float>(border, border + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(anisotropy, std::max(1.0f, limit)) << "clamped to the device's limit";
}

TEST(GLRenderTarget, AMultisampledTargetResolvesIntoASingleSampledOne)
{
    KR_OPEN_GL(gl, 32, 32);
    KRRhiDevice& device = gl->device();
    auto msaaDesc = textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 32, 32);
    msaaDesc.samples = 4;
    msaaDesc.usage = KRRhiUsageColor;
    auto msaaColour = device.createTexture(msaaDesc, "msaa colour");
    msaaColour->upload(0, 0, nullptr, 0);
    KRRhiRenderTargetDesc msaaTarget;
    msaaTarget.colorCount = 1;
    msaaTarget.color[0].texture = msaaColour.get();
    msaaTarget.depthFormat = KRRhiFormat::Depth24Stencil8;
    msaaTarget.samples = 4;
    auto source = device.createRenderTarget(msaaTarget, "msaa");
    ASSERT_NE(source, nullptr);

    auto resolved = device.createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 16, 16), "resolved");
    resolved->upload(0, 0, nullptr, 0);
    KRRhiRenderTargetDesc plainTarget;
    plainTarget.colorCount = 1;
    plainTarget.color[0].texture = resolved.get();
    auto destination = device.createRenderTarget(plainTarget, "resolved");
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->width(), 16);

    KRRhiPassDesc pass;
    pass.target = source.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 1.0f, 0.0f, 1.0f};
    device.cmd().beginPass(pass);
    EXPECT_EQ(device.cmd().boundTarget().target, source.get());
    EXPECT_TRUE(device.cmd().boundTarget().multisampled);
    device.cmd().endPass();
    device.cmd().resolve(*source, *destination, true, false);
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    ASSERT_TRUE(resolved->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
    EXPECT_EQ(pixels, solid(256, {0, 255, 0, 255}));
}

TEST(GLRenderTarget, ATargetWithoutStorageIsIncompleteAndSaysWhy)
{
    KR_OPEN_GL(gl, 8, 8);
    auto colour = gl->device().createTexture(textureDesc(KRRhiTexture2D, KRRhiFormat::RGBA8, 64, 32), "empty");
    KRRhiRenderTargetDesc desc;
    desc.colorCount = 1;
    desc.color[0].texture = colour.get();
    testing::internal::CaptureStdout();
    auto target = gl->device().createRenderTarget(desc, "broken");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(out.rfind("[RHI] render target 'broken' is incomplete: 0x", 0), 0u) << out;
    EXPECT_NE(out.find(" mip 0 layer 0 holds 0x0 (declared 64x32, 1 mips, 1 samples)\n"), std::string::npos) << out;
}

} // namespace
