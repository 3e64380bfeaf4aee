// The legacy sky: configuration, dome, zenith colour, clear-sky queries, cloud scroll, colours and
// the cloud mode handed out by the map.
#include "legacy/assets/V2Sky.h"

#include <set>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/KRClock.h"
#include "legacy/assets/KRCloudModeSetup.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRGeneratedClouds.h"
#include "rhi/KREmbeddedShaders.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/WorkingFolder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

double g_now = 0.0;
double fakeClock() { return g_now; }

struct FakeClock {
    explicit FakeClock(double now) { g_now = now; krSetClockSource(&fakeClock); }
    ~FakeClock() { krSetClockSource(nullptr); }
};

using krtest::WorkingFolder;

// Textures upload to the test's device while it lives.
struct TextureDevice {
    explicit TextureDevice(KRRhiDevice& device) { KRTexture::setDevice(&device); }
    ~TextureDevice() { KRTexture::setDevice(nullptr); }
};

std::uint16_t pixel(int r, int g, int b) { return static_cast<std::uint16_t>((r << 10) | (g << 5) | b); }

std::unique_ptr<V2Sky> makeSky(KRRhiDevice& device, const std::vector<std::uint16_t>& pixels)
{
    testing::internal::CaptureStdout();
    auto sky = std::make_unique<V2Sky>(device, std::make_shared<KRTexture>(pixels, pixels.size(), 256, 256, false, false, 1),
                                       "shaders/");
    testing::internal::GetCapturedStdout();
    return sky;
}

std::vector<std::uint16_t> flatSky(std::uint16_t value) { return std::vector<std::uint16_t>(256 * 256, value); }

Camera camera() { return Camera(glm::vec3(10, 20, 30), 1.0f, 1.5f, 0.1f, 1000.0f); }

} // namespace

TEST(V2Sky, SkyTypeComesFromTheMapSection)
{
    struct Case { const char* type; bool dome; const char* message; };
    const Case cases[] = {
        {"dome", true, ""},
        {"flat", false, ""},
        {"", false, ""},
        {"Dome", false, "Warning: Unknown sky type 'Dome', defaulting to flat\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        V2Sky::setSkyType(c.type);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.type;
        EXPECT_EQ(V2Sky::domeSky(), c.dome) << c.type;
    }
    V2Sky::setSkyType("flat");
}

TEST(V2Sky, DomeIsATriangleListFromHorizonToZenith)
{
    const auto dome = V2Sky::generateDomeGeometry(32);
    ASSERT_EQ(dome.positions.size(), 3072u);
    ASSERT_EQ(dome.uvs.size(), 3072u);
    // The first triangle: (ring 0, column 0), (ring 1, column 0), (ring 0, column 1).
    EXPECT_NEAR(dome.positions[0].x, 3000.0f, 1e-3f);
    EXPECT_NEAR(dome.positions[0].y, 50.0f, 1e-3f);
    EXPECT_NEAR(dome.positions[0].z, 0.0f, 1e-3f);
    EXPECT_EQ(dome.uvs[1], glm::vec2(0.0f, 1.0f / 16));
    EXPECT_EQ(dome.uvs[2], glm::vec2(1.0f / 32, 0.0f));
    float highest = 0.0f;
    for (const glm::vec3& p : dome.positions) {
        highest = std::max(highest, p.y);
        ASSERT_NEAR(glm::length(p - glm::vec3(0, 50, 0)), 3000.0f, 0.05f);
    }
    EXPECT_NEAR(highest, 3050.0f, 1e-3f);
    EXPECT_TRUE(V2Sky::generateDomeGeometry(1).positions.empty());
    EXPECT_EQ(V2Sky::generateDomeGeometry(4).positions.size(), 6u * 4 * 2);
}

TEST(V2Sky, ReadsItsImageFromTheStreamAndTakesTheDomeFromTheMapSection)
{
    V2Sky::setSkyType("dome");
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    std::string bytes(V2Sky::kImageBytes, '\0');
    bytes[0] = 0x1F;               // first pixel: blue 31
    bytes[3] = 0x7C;               // second pixel: red 31
    std::istringstream stream(bytes);
    testing::internal::CaptureStdout();
    V2Sky sky(device, stream, "shaders/");
    testing::internal::GetCapturedStdout();
    V2Sky::setSkyType("flat");
    EXPECT_TRUE(sky.isDome());
    EXPECT_EQ(sky.domeVertexCount(), 3072);
    ASSERT_EQ(sky.image().pixels().size(), 65536u);
    EXPECT_EQ(sky.image().pixels()[0], 0x001F);
    EXPECT_EQ(sky.image().pixels()[1], 0x7C00);
    EXPECT_EQ(sky.zenithColor(), glm::vec3(0.0f)) << "two thirds of the image are black";
    sky.Render(camera());
    sky.Render(camera(), CloudViewWaterReflection);
}

TEST(V2Sky, ZenithColourIsTheMeanOfTheDarkestThird)
{
    WorkingFolder folder("");
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto uniform = makeSky(device, flatSky(pixel(10, 20, 31)));
    EXPECT_NEAR(uniform->zenithColor().r, 10 / 31.0f, 1e-3f);
    EXPECT_NEAR(uniform->zenithColor().g, 20 / 31.0f, 1e-3f);
    EXPECT_NEAR(uniform->zenithColor().b, 1.0f, 1e-3f);

    // A third dark blue, two thirds white: the zenith is the dark blue.
    std::vector<std::uint16_t> pixels = flatSky(pixel(31, 31, 31));
    for (std::size_t i = 0; i < pixels.size() / 3; ++i) pixels[i * 3 + 1] = pixel(2, 4, 12);
    const auto mixed = makeSky(device, pixels);
    EXPECT_NEAR(mixed->zenithColor().r, 2 / 31.0f, 1e-3f);
    EXPECT_NEAR(mixed->zenithColor().b, 12 / 31.0f, 1e-3f);
}

TEST(V2Sky, ClearSkyComparesTheCloudTextureWithTheZenith)
{
    WorkingFolder folder("");
    FakeClock clock(0.0);
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto uniform = makeSky(device, flatSky(pixel(5, 9, 20)));
    for (const glm::vec3& d : {glm::vec3(0, 1, 0), glm::vec3(1, 0.2f, 0), glm::vec3(-0.3f, 0.5f, 0.8f)})
        EXPECT_NEAR(uniform->clearSkyToward(d), 1.0f, 1e-3f);

    // Straight up reads around texel (0, 0), wrapping: paint that area white on a dark sky.
    std::vector<std::uint16_t> pixels = flatSky(pixel(1, 1, 4));
    for (int y : {254, 0, 2})
        for (int x : {254, 0, 2}) pixels[y * 256 + x] = pixel(31, 31, 31);
    const auto cloudy = makeSky(device, pixels);
    EXPECT_FLOAT_EQ(cloudy->clearSkyToward(glm::vec3(0, 1, 0)), 0.2f);
    EXPECT_NEAR(cloudy->clearSkyToward(glm::vec3(0, 0.3f, 1)), 1.0f, 1e-3f) << "far from the painted texels";
    cloudy->setCloudsEnabled(false);
    EXPECT_FLOAT_EQ(cloudy->clearSkyToward(glm::vec3(0, 1, 0)), 1.0f);
    cloudy->setCloudsEnabled(true);
    cloudy->setCloudMode(KRCloudModeGenerated);
    EXPECT_FLOAT_EQ(cloudy->clearSkyToward(glm::vec3(0, 1, 0)), 1.0f);
}

TEST(V2Sky, CloudsScrollWithTheClock)
{
    WorkingFolder folder("");
    FakeClock clock(10.0);
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto sky = makeSky(device, flatSky(0));
    sky->updateClouds(110.0);
    EXPECT_NEAR(sky->cloudScroll(), -0.05f, 1e-3f);
    EXPECT_NEAR(sky->cloudUVs()[2].x, 11.95f, 1e-5f);
    EXPECT_NEAR(sky->cloudUVs()[0].y, -0.05f, 1e-3f);
    sky->updateClouds(100110.0);
    EXPECT_NEAR(sky->cloudScroll(), std::fmod(-0.05 - 50.0, 12.0), 1e-4f) << "kept within one repeat";
}

TEST(V2Sky, ColoursFollowTheCloudModeAndTheDerivedColours)
{
    WorkingFolder folder("");
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto sky = makeSky(device, flatSky(0));
    sky->setRGBA(51, 102, 255, 0.5f);
    EXPECT_EQ(sky->horizonColor(), glm::vec3(0.2f, 0.4f, 1.0f));
    const glm::vec4 rgba(51, 102, 255, 1);
    EXPECT_EQ(sky->skyBaseColor(1, rgba), glm::vec3(0.2f, 0.4f, 1.0f)) << "no derived colours";
    sky->setDerivedColors({glm::vec3(0.1f), glm::vec3(3.0f, 0.5f, -1.0f), glm::vec3(0.3f)});
    EXPECT_EQ(sky->skyBaseColor(1, rgba), glm::vec3(0.2f, 0.4f, 1.0f)) << "texture clouds keep the map colour";
    sky->setCloudMode(KRCloudModeGenerated);
    EXPECT_EQ(sky->skyBaseColor(1, rgba), glm::vec3(2.0f, 0.5f, 0.0f));
    EXPECT_EQ(sky->skyBaseColor(2, rgba), glm::vec3(0.3f));
    sky->setTimeOfDay(2);
    EXPECT_EQ(sky->cloudFrame(camera(), CloudViewEnvironmentProbe).skyColor, glm::vec3(0.3f));
    EXPECT_EQ(sky->cloudFrame(camera(), CloudViewEnvironmentProbe).view, CloudViewEnvironmentProbe);
}

TEST(V2Sky, SunsetGlowIsFullNearTheHorizon)
{
    struct Case { float elevationDegrees, glow; };
    const Case cases[] = {{0, 1}, {5, 1}, {-4, 1}, {10, 0.5f}, {-10, 0.5f}, {15, 0}, {60, 0}, {90, 0}};
    for (const Case& c : cases) {
        const float a = glm::radians(c.elevationDegrees);
        EXPECT_NEAR(V2Sky::sunsetGlowFor(glm::vec3(std::cos(a), std::sin(a), 0)), c.glow, 1e-4f) << c.elevationDegrees;
    }
}

TEST(V2Sky, SkyStateTestsDepthWithoutWritingIt)
{
    const KRRhiFixedFunction state = V2Sky::skyState();
    EXPECT_TRUE(state.depth.test);
    EXPECT_FALSE(state.depth.write);
    EXPECT_EQ(state.depth.compare, KRRhiCompare::LessEqual);
    EXPECT_FALSE(state.blend);
    EXPECT_EQ(state.cull, 0);
    EXPECT_EQ(state.writeMask, 15);
}

TEST(V2Sky, GeneratedCloudsHandOutTheRenderersCoverTexture)
{
    WorkingFolder folder("");
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto day = makeSky(device, flatSky(pixel(10, 12, 20)));
    std::unique_ptr<KRGeneratedClouds> renderer;
    testing::internal::CaptureStdout();
    KRCloudModeSetup::apply(KRCloudModeGenerated, {}, 0.5f, 9, 0.3f, device, "runtime/shaders/", {nullptr, day.get(), nullptr},
                            renderer);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->layers().size(), 8u) << "an empty name list installs the default stack";
    EXPECT_EQ(renderer->runtimeFolder(), std::filesystem::path("runtime"));
    EXPECT_FLOAT_EQ(renderer->renderScale(), 0.5f);
    EXPECT_EQ(renderer->cloudSeed(), 9u);
    auto cover = device.createTexture({}, "cover");
    renderer->mainViewCloudTexture = cover.get();
    EXPECT_EQ(day->cloudCoverTexture(), cover.get());
    day->RenderClouds(camera());
    EXPECT_NE(day->cloudCoverTexture(), cover.get()) << "the main view's draw replaced the cover";
    EXPECT_NE(renderer->mainViewCloudTexture, nullptr) << "at half scale the main view is drawn off-screen";
    EXPECT_EQ(day->cloudCoverTexture(), renderer->mainViewCloudTexture);
    day->setCloudsEnabled(false);
    renderer->mainViewCloudTexture = cover.get();
    EXPECT_EQ(day->cloudCoverTexture(), nullptr);
}

TEST(V2Sky, CloudModeDerivesColoursForEveryTimeOfDay)
{
    WorkingFolder folder("");
    KRRhiNullDevice device({});
    TextureDevice textureDevice(device);
    const auto dawn = makeSky(device, flatSky(pixel(31, 0, 0)));
    const auto day = makeSky(device, flatSky(pixel(0, 31, 0)));
    const auto night = makeSky(device, flatSky(pixel(0, 0, 31)));
    std::unique_ptr<KRGeneratedClouds> renderer;

    // A V1 map has only the day sky: night is the day colour, dusk 0.55 of it.
    testing::internal::CaptureStdout();
    KRCloudModeSetup::apply(KRCloudModeTexture, {"cumulus"}, 1, 1, 0, device, "shaders/", {nullptr, day.get(), nullptr}, renderer);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[Sky] zenith from textures: day (0,1,0) dusk (0,0.55,0) night (0,1,0)"));
    EXPECT_EQ(renderer, nullptr) << "texture clouds make no renderer";
    EXPECT_TRUE(day->hasDerivedColors());
    EXPECT_EQ(day->cloudMode(), KRCloudModeTexture);

    // With a dawn sky dusk moves 30 % of the way to the dawn zenith.
    const auto colours = KRCloudModeSetup::deriveTimeOfDayColors({dawn.get(), day.get(), night.get()});
    EXPECT_NEAR(colours[1].r, 0.3f, 1e-3f);
    EXPECT_NEAR(colours[1].g, 0.55f * 0.7f, 1e-3f);
    EXPECT_EQ(colours[2], glm::vec3(0, 0, 1));
    testing::internal::CaptureStdout();
    const auto fallback = KRCloudModeSetup::deriveTimeOfDayColors({});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fallback[0], glm::vec3(0.45f, 0.55f, 0.75f));
    EXPECT_EQ(fallback[2], fallback[0]);

    // Unknown names become cirrus; a second call reuses the renderer.
    testing::internal::CaptureStdout();
    KRCloudModeSetup::apply(KRCloudModeGenerated, {"stratus", "Cumulus"}, 1, 3, 0, device, "shaders", {dawn.get(), day.get(), night.get()}, renderer);
    ASSERT_NE(renderer, nullptr);
    KRGeneratedClouds* first = renderer.get();
    KRCloudModeSetup::apply(KRCloudModeGenerated, {"cumulus"}, 1, 3, 0, device, "shaders", {dawn.get(), day.get(), night.get()}, renderer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(renderer.get(), first);
    ASSERT_EQ(renderer->layers().size(), 1u);
    EXPECT_EQ(renderer->layers()[0].kind, KRCloudLayer::Cumulus);
    EXPECT_EQ(night->cloudMode(), KRCloudModeGenerated);
}

// Every "uniform TYPE NAME;" line of a GLSL text, as "TYPE NAME".
std::set<std::string> uniformDeclarations(const std::string& text)
{
    std::set<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string keyword, type, name;
        if (words >> keyword >> type >> name && keyword == "uniform") found.insert(type + " " + name);
    }
    return found;
}

std::string programText(const std::string& vertex, const std::string& fragment)
{
    std::string vs, fs;
    EXPECT_TRUE(KR::EmbeddedShaders::tryLoadSourceFrom("", "shaders/" + vertex, vs)) << vertex;
    EXPECT_TRUE(KR::EmbeddedShaders::tryLoadSourceFrom("", "shaders/" + fragment, fs)) << fragment;
    return vs + fs;
}

TEST(V2Sky, ShadersDeclareEveryUniformTheDrawsSet)
{
    const std::vector<std::string> common = {
        "mat4 view", "mat4 projection", "float time", "float rainIntensity", "float lightningFlash",
        "float visibilityMultiplier", "int timeOfDay", "vec3 horizonColor", "float todPosition", "bool todContinuous",
        "vec3 sunWorldDir", "float sunsetGlow", "vec4 sky_color"};
    const struct {
        const char* label;
        std::string text;
        std::vector<std::string> uniforms;
    } programs[] = {
        {"sky box", programText("sky.vs", "sky.fs"),
         {"int timeOfDayB", "vec4 sky_colorB", "float visibilityMultiplierB", "float todBlend", "vec3 sunColor",
          "bool hdrEnabled", "float weatherCover", "sampler2D starfield", "samplerCube skybox"}},
        {"clouds", programText("sky_clouds.vs", "sky_clouds.fs"),
         {"float dawnFogIntensity", "sampler2D basic_texture", "sampler2D cloudTextureB", "float cloudBlend",
          "vec3 cameraPos", "int numFogZones", "float terrainWidth", "float terrainHeight", "float tileWidth",
          "sampler2D fogMapTexture", "vec3 fogColors[16]", "float fogLimits[16]", "float fogMaxOpacities[16]"}},
    };
    for (const auto& program : programs) {
        const std::set<std::string> declared = uniformDeclarations(program.text);
        for (const auto* list : {&common, &program.uniforms})
            for (const std::string& uniform : *list)
                EXPECT_EQ(declared.count(uniform), 1u) << program.label << ": " << uniform;
    }
    // The cube sampler is declared for the binding and never read.
    const std::string& sky = programs[0].text;
    EXPECT_EQ(sky.find("skybox"), sky.rfind("skybox"));
}
