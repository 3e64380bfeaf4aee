// The legacy texture on a recording render device: uploads of legacy images, HD overrides,
// skins, companion maps, the surface array and the process-wide switches.
#include "legacy/KRTexture.h"
#include "legacy/KRTextureRGBA.h"
#include "rhi/ShaderProgram.h"
#include "support/DdsWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

namespace {

using krtest::DdsWriter;
using krtest::RecordingDevice;
using testing::ElementsAre;
using testing::HasSubstr;

using Pixels = std::vector<std::uint16_t>;

// Sets the texture device for one test and leaves the process-wide state as it found it.
class KRTextureDevice : public testing::Test {
protected:
    void SetUp() override { KRTexture::setDevice(&device); }
    void TearDown() override
    {
        KRTexture::setDevice(nullptr);
        KRTexture::s_forceNearestFiltering = false;
        KRTexture::s_hdSurfaceMaterials = false;
        KRTexture::s_prepareImages = true;
    }

    // Runs f with standard output captured and returns what it printed.
    template <typename F>
    std::string capture(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    RecordingDevice device;
    krtest::TempDirectory folder;
};

std::string writePng(const std::filesystem::path& path, int width, int height, std::vector<std::uint8_t> rgba)
{
    stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4);
    return path.string();
}

std::vector<std::uint8_t> firstTexel(const krtest::TextureRecord& record, int layer = 0)
{
    const auto& bytes = record.uploads.at({0, layer});
    return {bytes.begin(), bytes.begin() + 4};
}

TEST(KRTexture, GPUOperationsNeedADeviceButCompanionMapsWait)
{
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    EXPECT_FALSE(texture.isUploaded());
    try {
        texture.ensureLoadedToGPU();
        ADD_FAILURE() << "no device, no upload";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "KRTexture::setDevice was not called");
    }
    EXPECT_THROW(KRTexture::neutralSurfaceArray(), std::runtime_error);
    EXPECT_THROW(texture.makeSkin("skin.png"), std::runtime_error);
    EXPECT_FALSE(texture.applyNormalMap("n.png"));
    EXPECT_FALSE(texture.applySurfaceArray("a.dds", "b.dds"));
    EXPECT_THAT(texture.pendingMaps(), ElementsAre("n.png", "a.dds", "b.dds"));
}

TEST_F(KRTextureDevice, LegacyImagesUploadWithTheirSamplerAndChannelOrder)
{
    // Red 31, green 2, blue 1: the GPU image holds blue first and red third.
    const std::uint16_t colour = (31 << 10) | (2 << 5) | 1;
    Pixels cutOut(16 * 16, colour);
    for (int i = 0; i < 16 * 12; ++i) {
        cutOut[static_cast<std::size_t>(i)] = 0;   // a quarter stays opaque
    }
    const struct {
        const char* label;
        Pixels pixels;
        bool nearest, alphaFlags, forceNearest;
        int upscale;
        int width, height;
        int filter, mipFilter, wrap, maxLevel;
        float anisotropy;
        std::vector<std::uint8_t> texel;   // the last texel uploaded
    } cases[] = {
        {"plain", Pixels(8, colour), false, false, false, 1, 4, 2, 1, 2, 0, 12, 16.0f, {8, 16, 255, 255}},
        {"nearest", Pixels(8, colour), true, false, false, 1, 4, 2, 0, 1, 0, 12, 1.0f, {8, 16, 255, 255}},
        {"forced nearest", Pixels(8, colour), false, false, true, 1, 4, 2, 0, 1, 0, 12, 1.0f, {8, 16, 255, 255}},
        {"opaque bit unset without cut-out", Pixels(8, 0x7C00), false, false, false, 1, 4, 2, 1, 2, 0, 12, 16.0f, {0, 0, 255, 255}},
        // A quarter of 16 texels across is 4: log2 gives 2.
        {"cut-out", cutOut, false, true, false, 1, 16, 16, 1, 2, 1, 2, 16.0f, {8, 16, 255, 255}},
        {"upscaled twice", Pixels(8, colour), false, false, false, 2, 8, 4, 1, 2, 1, 12, 16.0f, {8, 16, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KRTexture::s_forceNearestFiltering = c.forceNearest;
        KRTexture texture(c.pixels, c.pixels.size(), c.pixels.size() / 4 == 2 ? 2 : 16, c.pixels.size() / 4 == 2 ? 4 : 16,
                          c.nearest, c.alphaFlags, c.upscale);
        ASSERT_TRUE(texture.isUploaded());
        const auto record = device.last("KRTexture");
        ASSERT_TRUE(record);
        EXPECT_EQ(texture.albedo()->desc().width, c.width);
        EXPECT_EQ(record->desc.height, c.height);
        EXPECT_EQ(record->desc.format, KRRhiFormat::RGBA8);
        EXPECT_EQ(record->desc.mipLevels, 0) << "full chain";
        EXPECT_EQ(record->mipGenerations, 1);
        EXPECT_EQ(record->desc.sampler.minFilter, c.filter);
        EXPECT_EQ(record->desc.sampler.magFilter, c.filter);
        EXPECT_EQ(record->desc.sampler.mipFilter, c.mipFilter);
        EXPECT_EQ(record->desc.sampler.wrapS, c.wrap);
        EXPECT_EQ(record->desc.sampler.wrapT, c.wrap);
        EXPECT_EQ(record->desc.sampler.maxLevel, c.maxLevel);
        EXPECT_EQ(record->desc.sampler.maxAnisotropy, c.anisotropy);
        const auto& bytes = record->uploads.at({0, 0});
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.width * c.height * 4));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), c.texel);
        EXPECT_EQ(texture.uploadWidth(), c.width);
    }
}

TEST_F(KRTextureDevice, UpscalingBlendsOpaqueTexelsAndKeepsCutOutEdgesSharp)
{
    // Two texels side by side: blue 0 and blue 31 (the first GPU channel).
    const struct {
        const char* label;
        Pixels pixels;
        bool alphaFlags;
        std::vector<std::uint8_t> firstChannel, alpha;
    } cases[] = {
        {"opaque pair blends", {0x8000, 0x801F}, false, {0, 64, 191, 255}, {255, 255, 255, 255}},
        {"without cut-out the opaque bit is not needed", {0x0000, 0x001F}, false, {0, 64, 191, 255}, {255, 255, 255, 255}},
        // The transparent texel was padded with its neighbour's colour and keeps alpha 0.
        {"a transparent neighbour gives the nearest texel", {0x0000, 0x801F}, true, {255, 255, 255, 255}, {0, 0, 255, 255}},
        {"opaque pair with cut-out blends", {0x8001, 0x801F}, true, {8, 70, 193, 255}, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        capture([&] { KRTexture texture(c.pixels, 2, 1, 2, false, c.alphaFlags, 2); });
        const auto& bytes = device.last("KRTexture")->uploads.at({0, 0});
        ASSERT_EQ(bytes.size(), 4u * 2 * 4);
        for (std::size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(bytes[x * 4], c.firstChannel[x]) << "column " << x;
            EXPECT_EQ(bytes[x * 4 + 3], c.alpha[x]) << "column " << x;
            EXPECT_EQ(bytes[16 + x * 4], c.firstChannel[x]) << "second row, column " << x;
        }
    }
}

TEST_F(KRTextureDevice, WithoutImagePreparationATextureKeepsItsPixelsAndUploadsOnlyWhenAsked)
{
    KRTexture::s_prepareImages = false;
    std::optional<KRTexture> texture;
    capture([&] { texture.emplace(Pixels{0x0000, 0x001F, 0x7C00}, 3, 1, 3, false, true, 1); });
    EXPECT_EQ(device.last("KRTexture"), nullptr) << "nothing uploaded at construction";
    EXPECT_EQ(texture->pixels(), (Pixels{0x0000, 0x801F, 0xFC00})) << "opaque bits set, the transparent texel not padded";
    EXPECT_FLOAT_EQ(texture->opaqueShare(), 2.0f / 3.0f);
    EXPECT_TRUE(texture->isPixelTransparent({0.1f, 0.5f}));
    EXPECT_FALSE(texture->isPixelTransparent({0.5f, 0.5f}));

    capture([&] { texture->ensureLoadedToGPU(); });
    const auto& bytes = device.last("KRTexture")->uploads.at({0, 0});
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()), ElementsAre(255, 0, 0, 255, 0, 0, 255, 255));
}

TEST_F(KRTextureDevice, CutOutTexturesLogTheirMipClamp)
{
    Pixels pixels(64 * 64, 0);
    pixels[0] = 0x7FFF;
    const std::string log = capture([&] { KRTexture texture(pixels, pixels.size(), 64, 64, false, true, 1); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Alpha texture (64x64) opaque coverage 0.0% — clamping max mip to 2\n"));
    EXPECT_EQ(device.last("KRTexture")->desc.sampler.maxLevel, 2);
}

TEST(KRTexture, AlphaMaxMipFollowsTheOpaqueShare)
{
    Pixels quarter(16 * 16, 0);
    std::fill(quarter.begin(), quarter.begin() + 64, 0x7C00);
    const KRTexture cutOut(quarter, quarter.size(), 16, 16, false, true, 1);
    const KRTexture plain(quarter, quarter.size(), 16, 16, false, false, 1);
    ASSERT_FLOAT_EQ(cutOut.opaqueShare(), 0.25f);
    const struct {
        const KRTexture* texture;
        int width;
        int level;
    } cases[] = {{&cutOut, 256, 6}, {&cutOut, 4096, 10}, {&cutOut, 8, 2}, {&cutOut, 1, 2}, {&cutOut, 0, 2}, {&plain, 256, 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.texture->alphaMaxMip(c.width), c.level) << "width " << c.width;
    }
}

TEST(KRTexture, TransparencyInATriangleIsTheShareOfItsSamples)
{
    // Left half opaque, right half transparent.
    const KRTexture texture({0x7C00, 0x0000}, 2, 1, 2, false, true, 1);
    const KRTexture empty({}, 0, 0, 0, false, true, 1);
    const struct {
        const char* label;
        glm::vec2 a, b, c;
        float share;
    } cases[] = {
        {"all opaque", {0.1f, 0.5f}, {0.4f, 0.1f}, {0.2f, 0.9f}, 0.0f},
        {"all transparent", {0.6f, 0.5f}, {0.9f, 0.1f}, {0.7f, 0.9f}, 1.0f},
        {"wrapped into the transparent half", {1.6f, -0.5f}, {1.9f, 0.1f}, {1.7f, -0.1f}, 1.0f},
        // Samples with b's weight 0.6 or more reach u >= 0.5: 5 + 4 + 3 + 2 + 1 of 66.
        {"straddling", {0.0f, 0.0f}, {0.99f, 0.0f}, {0.0f, 0.0f}, 15.0f / 66.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(texture.computeTransparencyInUVTriangle(c.a, c.b, c.c), c.share) << c.label;
    }
    EXPECT_EQ(empty.computeTransparencyInUVTriangle({0, 0}, {1, 0}, {0, 1}), 0.0f);
    EXPECT_FALSE(empty.isPixelTransparent({0.5f, 0.5f}));
}

TEST(KRTexture, PixelLookupsWrapTheCoordinatesIntoTheImage)
{
    // 4 x 2 texels, only column 1 of row 1 transparent.
    Pixels pixels(8, 0x7C00);
    pixels[4 + 1] = 0;
    const KRTexture texture(pixels, pixels.size(), 2, 4, false, true, 1);
    const struct {
        glm::vec2 uv;
        bool transparent;
    } cases[] = {
        {{1.25f, -0.5f}, true},  {{0.25f, 0.5f}, true},   {{-0.75f, 1.5f}, true}, {{0.24f, 0.5f}, false},
        {{0.5f, 0.5f}, false},   {{0.25f, 0.49f}, false}, {{0.0f, 0.0f}, false},  {{std::nanf(""), 0.5f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texture.isPixelTransparent(c.uv), c.transparent) << c.uv.x << ", " << c.uv.y;
    }
}

TEST(KRTexture, AFullyTransparentCutOutHasNothingToPad)
{
    const KRTexture texture(Pixels(128 * 128, 0), 128 * 128, 128, 128, false, true, 1);
    EXPECT_EQ(texture.opaqueShare(), 0.0f);
    EXPECT_EQ(std::count(texture.pixels().begin(), texture.pixels().end(), 0), 128 * 128) << "no texel was filled";
}

TEST(KRTexture, DDSPathsAreRecognisedByTheirExtension)
{
    const struct {
        const char* path;
        bool dds;
    } cases[] = {{"a.dds", true}, {"x/y.DDS", true}, {".dds", false}, {"dds", false}, {"a.Dds", false}, {"a.png", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(KRTexture::isDDS(c.path), c.dds) << c.path;
    }
}

TEST_F(KRTextureDevice, ADDSOverrideUploadsEveryCompleteLevel)
{
    const auto path = DdsWriter("DXT1", 8, 8).mipCount(4).levelsOf(std::string(8, '\x21')).writeTo(folder / "hd.dds");
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    bool applied = false;
    const std::string log = capture([&] { applied = texture.applyHDOverride(path.string()); });
    ASSERT_TRUE(applied);
    // The device's format support is logged once per process, by whichever test first applies
    // an override (tests of other fixtures may run before this one).
    if (log.find("Block-compressed") != std::string::npos) {
        EXPECT_THAT(log, HasSubstr("[KRTexture] Block-compressed format support: BC1/BC3 (S3TC) yes, BC4/BC5 (RGTC) yes"));
    }
    EXPECT_THAT(log, HasSubstr("[KRTexture] Albedo DDS applied: " + path.string() + " (8x8, DXT1, 4 mips)\n"));
    const auto record = device.last("Albedo");
    ASSERT_TRUE(record);
    EXPECT_EQ(texture.albedo()->desc().format, KRRhiFormat::BC1);
    EXPECT_EQ(record->desc.mipLevels, 4);
    EXPECT_EQ(record->desc.sampler.maxLevel, 3);
    EXPECT_EQ(record->desc.sampler.wrapS, 1);
    EXPECT_EQ(record->desc.sampler.maxAnisotropy, 16.0f);
    EXPECT_EQ(record->uploads.size(), 4u);
    EXPECT_EQ(record->uploads.at({0, 0}).size(), 32u);
    EXPECT_EQ(record->uploads.at({3, 0}).size(), 8u);
    EXPECT_TRUE(texture.isHDApplied());
    EXPECT_TRUE(texture.isHDFromDDS());
    EXPECT_EQ(texture.colourRange(), 255.0f);
    EXPECT_FALSE(device.last("KRTexture")->alive) << "the legacy albedo was replaced";
    EXPECT_THAT(capture([&] { texture.applyHDOverride(path.string()); }), testing::Not(HasSubstr("Block-compressed")));
}

TEST_F(KRTextureDevice, ACutOutTextureLimitsTheMipsOfABC3Override)
{
    Pixels quarter(16 * 16, 0);
    std::fill(quarter.begin(), quarter.begin() + 64, 0x7C00);
    capture([&] {
        KRTexture texture(quarter, quarter.size(), 16, 16, false, true, 1);
        const auto path = DdsWriter("DXT5", 64, 64).mipCount(7).levelsOf(std::string(16, '\0')).writeTo(folder / "cut.dds");
        ASSERT_TRUE(texture.applyHDOverride(path.string()));
    });
    // A quarter of 64 texels: log2(16) = 4, below the file's last level 6.
    EXPECT_EQ(device.last("Albedo")->desc.sampler.maxLevel, 4);
}

TEST_F(KRTextureDevice, UnusableOverridesAreLoggedAndKeepTheLegacyImage)
{
    krtest::writeFile(folder / "broken.dds", "DDS but short");
    krtest::writeFile(folder / "broken.png", "not an image");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {(folder / "broken.dds").string(), "[KRTexture] Albedo DDS '" + (folder / "broken.dds").string() + "' not a DDS file\n"},
        {(folder / "missing.DDS").string(), "[KRTexture] Albedo DDS '" + (folder / "missing.DDS").string() + "' could not be opened\n"},
        {(folder / "broken.png").string(), "[KRTexture] HD override '" + (folder / "broken.png").string() + "' failed to decode: "},
    };
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    KRRhiTexture* legacy = texture.albedo();
    for (const auto& c : cases) {
        bool applied = true;
        EXPECT_THAT(capture([&] { applied = texture.applyHDOverride(c.path); }), HasSubstr(c.line));
        EXPECT_FALSE(applied);
        EXPECT_EQ(texture.albedo(), legacy);
        EXPECT_FALSE(texture.isHDApplied());
    }
    EXPECT_THAT(capture([&] { EXPECT_FALSE(texture.applyHDOverridePixels({}, 0, 0, false, "none.png")); }),
                HasSubstr("[KRTexture] HD override 'none.png' has no pixels\n"));
}

TEST_F(KRTextureDevice, HDPixelsAreSwappedAndMaskedByTheLegacyCutOut)
{
    // Legacy: left texel opaque, right transparent. HD: 4 x 1, colour (1, 2, 3), alpha 255 or 100.
    auto hd = [](std::uint8_t alpha) {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < 4; ++i) {
            rgba.insert(rgba.end(), {1, 2, 3, alpha});
        }
        return rgba;
    };
    const struct {
        const char* label;
        bool alphaFlags, trust, detect;
        std::uint8_t hdAlpha;
        std::vector<std::uint8_t> alphas;
        bool cutOutAfter;
    } cases[] = {
        {"mask sampled bilinearly", true, false, false, 255, {255, 191, 64, 0}, true},
        {"trusted alpha kept", true, true, false, 255, {255, 255, 255, 255}, true},
        {"no cut-out, no mask", false, false, false, 255, {255, 255, 255, 255}, false},
        {"detected alpha turns cut-out on", false, true, true, 100, {100, 100, 100, 100}, true},
        {"detection needs trust", false, false, true, 100, {100, 100, 100, 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KRTexture texture({0x7C00, 0x0000}, 2, 1, 2, false, c.alphaFlags, 1);
        texture.sidecarPaths.detectHdAlpha = c.detect;
        ASSERT_TRUE(texture.applyHDOverridePixels(hd(c.hdAlpha), 4, 1, c.trust, "hd.png"));
        const auto& bytes = device.last("KRTexture")->uploads.at({0, 0});
        ASSERT_EQ(bytes.size(), 16u);
        for (std::size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + x * 4, bytes.begin() + x * 4 + 3), (std::vector<std::uint8_t>{3, 2, 1}));
            EXPECT_EQ(bytes[x * 4 + 3], c.alphas[x]) << "texel " << x;
        }
        EXPECT_EQ(texture.hasAlphaFlags(), c.cutOutAfter);
        EXPECT_EQ(device.last("KRTexture")->desc.sampler.wrapS, 1) << "HD images clamp";
        EXPECT_EQ(texture.colourRange(), 255.0f);
        EXPECT_EQ(texture.uploadWidth(), 4);
    }
}

TEST_F(KRTextureDevice, SkinsComeFromCarModelsOrImageFiles)
{
    krtest::LegacyCarWriter car;
    car.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(3, (31 << 10) | 3);
    const auto carPath = car.writeTo(folder / "SKIN.CAR");
    krtest::LegacyCarWriter bare;
    bare.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2);
    const auto barePath = bare.writeTo(folder / "BARE.car");
    krtest::writeFile(folder / "cut.car", car.bytes().substr(0, 52 + 64 + 48 + 100));
    const std::string png = writePng(folder / "skin.png", 2, 1, {9, 8, 7, 255, 6, 5, 4, 255});

    KRTexture base({0x7C00, 0x0000, 0x7C00, 0x7C00}, 4, 2, 2, true, true, 1);
    std::shared_ptr<KRTexture> skin;
    capture([&] { skin = base.makeSkin(carPath.string()); });
    ASSERT_TRUE(skin);
    EXPECT_TRUE(skin->isSkin());
    EXPECT_TRUE(skin->isHDApplied());
    EXPECT_TRUE(skin->hasAlphaFlags());
    EXPECT_EQ(skin->opaqueShare(), base.opaqueShare());
    EXPECT_EQ(skin->uploadWidth(), 256);
    EXPECT_EQ(skin->uploadHeight(), 3);
    // Red 31 and blue 3 read as (255, 0, 24), stored blue first; the cut-out mask stays opaque there.
    EXPECT_EQ(firstTexel(*device.last("KRTexture")), (std::vector<std::uint8_t>{24, 0, 255, 255}));

    capture([&] { skin = base.makeSkin(png); });
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->uploadWidth(), 2);
    EXPECT_EQ(firstTexel(*device.last("KRTexture")), (std::vector<std::uint8_t>{7, 8, 9, 255}));

    for (const auto& refused : {barePath, folder / "cut.car"}) {
        std::string log = capture([&] { skin = base.makeSkin(refused.string()); });
        EXPECT_FALSE(skin) << refused;
        EXPECT_THAT(log, HasSubstr("[KRTexture] Skin '" + refused.string() + "' has no texture to read\n"));
    }
    EXPECT_THAT(capture([&] { EXPECT_FALSE(base.makeSkin((folder / "none.png").string())); }), HasSubstr("failed to decode"));
}

TEST_F(KRTextureDevice, CompanionMapsFillTheirSlots)
{
    const std::string png = writePng(folder / "map.png", 2, 2, std::vector<std::uint8_t>(16, 200));
    const auto ati2 = DdsWriter("ATI2", 4, 4).levelsOf(std::string(16, '\0')).writeTo(folder / "n.dds").string();
    const auto dxt5 = DdsWriter("DXT5", 4, 4).levelsOf(std::string(16, '\0')).writeTo(folder / "m.dds").string();
    krtest::writeFile(folder / "bad.png", "no");
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);

    std::string log = capture([&] { EXPECT_TRUE(texture.applyNormalMap(png)); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Normal map applied: " + png + " (2x2)\n"));
    EXPECT_EQ(texture.normalMap()->desc().format, KRRhiFormat::RGBA8);
    EXPECT_EQ(device.last("Normal")->mipGenerations, 1);
    EXPECT_FALSE(texture.normalIsBC5());

    capture([&] { EXPECT_TRUE(texture.applyNormalMap(ati2)); });
    EXPECT_EQ(texture.normalMap()->desc().format, KRRhiFormat::BC5);
    EXPECT_TRUE(texture.normalIsBC5());

    capture([&] {
        EXPECT_TRUE(texture.applyMaterialMap(dxt5));
        EXPECT_TRUE(texture.applyHeightMap(png));
        EXPECT_TRUE(texture.applyResponseMap(png));
    });
    EXPECT_EQ(texture.materialMap()->desc().format, KRRhiFormat::BC3);
    EXPECT_EQ(device.last("Material")->desc.format, KRRhiFormat::BC3);
    EXPECT_TRUE(texture.heightMap());
    EXPECT_TRUE(device.last("Response"));

    KRRhiTexture* kept = texture.heightMap();
    log = capture([&] { EXPECT_TRUE(texture.applyHeightMap((folder / "bad.png").string())); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Height map '" + (folder / "bad.png").string() + "' failed to decode: "));
    EXPECT_EQ(texture.heightMap(), kept) << "a bad file keeps the map it had";
}

TEST_F(KRTextureDevice, SurfaceArraysAreCompressedOrDecodedIntoTwoLayers)
{
    const auto normal = DdsWriter("DXT5", 8, 8).mipCount(2).levelsOf(std::string(16, '\x01')).writeTo(folder / "n.dds").string();
    const auto material = DdsWriter("DXT5", 8, 8).mipCount(3).levelsOf(std::string(16, '\x02')).writeTo(folder / "m.dds").string();
    const auto small = DdsWriter("DXT5", 4, 4).levelsOf(std::string(16, '\x02')).writeTo(folder / "s.dds").string();
    const std::string normalPng = writePng(folder / "n.png", 1, 1, {10, 20, 30, 40});
    const std::string materialPng = writePng(folder / "m.png", 1, 1, {50, 60, 70, 80});
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);

    std::string log = capture([&] { EXPECT_TRUE(texture.applySurfaceArray(normal, material)); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Surface maps applied: " + normal + " + material (8x8, BC3 x2, 2 mips)\n"));
    auto record = device.last("SurfaceArray");
    EXPECT_EQ(record->desc.kind, KRRhiTexture2DArray);
    EXPECT_EQ(record->desc.depth, 2);
    EXPECT_EQ(record->desc.format, KRRhiFormat::BC3);
    EXPECT_EQ(record->uploads.size(), 4u);
    EXPECT_EQ(record->uploads.at({1, 1}), std::vector<std::uint8_t>(16, 2));

    log = capture([&] { EXPECT_TRUE(texture.applySurfaceArray(normalPng, materialPng)); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Surface maps applied: " + normalPng + " + material (1x1, RGBA8 x2, decoded)\n"));
    record = device.last("SurfaceArray");
    EXPECT_EQ(record->desc.format, KRRhiFormat::RGBA8);
    EXPECT_EQ(firstTexel(*record, 0), (std::vector<std::uint8_t>{10, 20, 30, 10})) << "normal alpha takes its first channel";
    EXPECT_EQ(firstTexel(*record, 1), (std::vector<std::uint8_t>{50, 60, 70, 80}));
    EXPECT_FALSE(device.textures[device.textures.size() - 2]->alive) << "the old array was dropped";

    log = capture([&] { EXPECT_FALSE(texture.applySurfaceArray(normal, small)); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] Surface maps differ in size (8x8 vs 4x4): " + normal + "\n"));
    EXPECT_FALSE(texture.surfaceArray());
}

TEST_F(KRTextureDevice, MapsAskedForBeforeADeviceAreAppliedOnUpload)
{
    const std::string png = writePng(folder / "n.png", 1, 1, {1, 2, 3, 4});
    KRTexture::setDevice(nullptr);
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    texture.sidecarPaths.normal = png;
    texture.sidecarPaths.response = png;
    texture.applySidecars();
    EXPECT_THAT(texture.pendingMaps(), ElementsAre(png, png));
    EXPECT_TRUE(device.textures.empty());
    KRTexture::setDevice(&device);
    capture([&] { texture.ensureLoadedToGPU(); });
    EXPECT_TRUE(texture.isUploaded());
    EXPECT_TRUE(texture.normalMap());
    EXPECT_TRUE(texture.responseMap());
    EXPECT_TRUE(texture.pendingMaps().empty());
}

TEST_F(KRTextureDevice, TheHDSwitchAppliesAndReleasesEveryLiveTexture)
{
    const std::string hd = writePng(folder / "hd.png", 4, 4, std::vector<std::uint8_t>(64, 90));
    const std::string normal = writePng(folder / "n.png", 1, 1, {1, 2, 3, 4});
    KRTexture texture(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    texture.sidecarPaths.hd = hd;
    texture.sidecarPaths.normal = normal;
    std::string log = capture([] { KRTexture::setHDSurfaceMaterialsEnabled(true); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] HD surface materials ON — updated 1 live textures\n"));
    EXPECT_TRUE(texture.isHDApplied());
    EXPECT_EQ(texture.uploadWidth(), 4);
    EXPECT_TRUE(texture.normalMap());

    log = capture([] { KRTexture::setHDSurfaceMaterialsEnabled(false); });
    EXPECT_THAT(log, HasSubstr("[KRTexture] HD surface materials OFF — updated 1 live textures\n"));
    EXPECT_FALSE(texture.isHDApplied());
    EXPECT_FALSE(texture.normalMap());
    EXPECT_EQ(texture.uploadWidth(), 2) << "the legacy image is back";
    EXPECT_EQ(texture.colourRange(), 31.0f);

    EXPECT_EQ(capture([] { KRTexture::setHDSurfaceMaterialsEnabled(false); }), "") << "unchanged: nothing happens";
    capture([] { KRTexture::setHDSurfaceMaterialsEnabled(true); });
    EXPECT_TRUE(texture.isHDApplied());
    EXPECT_EQ(texture.uploadWidth(), 4) << "the HD albedo is restored";
}

TEST_F(KRTextureDevice, BindingSetsTheUnitAndBindsWhatIsOnTheGPU)
{
    ShaderProgram shader(device, "shaders/test.vs", "shaders/test.fs", "", "");
    auto recording = std::make_unique<krtest::RecordingProgram>();
    krtest::RecordingProgram& calls = *recording;
    shader.program = std::move(recording);
    KRTexture legacy(Pixels(4, 0x7FFF), 4, 2, 2, false, false, 1);
    legacy.bind(shader, "albedoMap", 3);
    KRTextureRGBA rgba(device, std::vector<std::uint8_t>(4, 1), 1, 1, 4, false);
    rgba.bind(shader, "baseColor", 5);
    KRTexture empty({}, 0, 0, 0, false, false, 1);
    empty.bind(shader, "emptyMap", 1);
    ASSERT_EQ(calls.calls.size(), 5u);
    const struct {
        const char* what;
        const char* name;
        KRRhiTexture* texture;
        float value;
    } expected[] = {{"int", "albedoMap", nullptr, 3},
                    {"texture", "albedoMap", legacy.albedo(), 0},
                    {"int", "baseColor", nullptr, 5},
                    {"texture", "baseColor", rgba.texture(), 0},
                    {"int", "emptyMap", nullptr, 1}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(calls.calls[i].what, expected[i].what) << i;
        EXPECT_EQ(calls.calls[i].name, expected[i].name) << i;
        EXPECT_EQ(calls.calls[i].texture, expected[i].texture) << i;
        if (calls.calls[i].what == "int") {
            EXPECT_EQ(calls.calls[i].values, std::vector<float>{expected[i].value}) << i;
        }
    }
}

TEST_F(KRTextureDevice, TheNeutralSurfaceArrayIsMadeOnce)
{
    KRRhiTexture& array = KRTexture::neutralSurfaceArray();
    EXPECT_EQ(&KRTexture::neutralSurfaceArray(), &array);
    const auto record = device.last("NeutralSurfaceArray");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->desc.kind, KRRhiTexture2DArray);
    EXPECT_EQ(record->desc.depth, 2);
    EXPECT_EQ(record->uploads.at({0, 0}), (std::vector<std::uint8_t>{255, 128, 0, 128}));
    EXPECT_EQ(record->uploads.at({0, 1}), (std::vector<std::uint8_t>{128, 255, 128, 255}));
    KRTexture::setDevice(nullptr);
    EXPECT_FALSE(record->alive) << "released with its device";
}

} // namespace
