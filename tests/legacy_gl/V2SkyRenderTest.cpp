// The legacy sky drawn on a real OpenGL device into an offscreen frame and read back: the sky box
// covers the frame in the sky colour, the classic cloud layer (plane or dome) shows the sky image
// overhead, and the weather and time-of-day inputs move the colour the way they should.
#include "GLTestContext.h"
#include "legacy/KRCloudLayer.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2Sky.h"
#include "platform/Camera.h"
#include "render/core/KRAirlight.h"
#include "support/WorkingFolder.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using krtest::WorkingFolder;
using Pixel = std::array<int, 3>;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 64;

// Textures upload to the test's device while it lives.
struct TextureDevice {
    explicit TextureDevice(KRRhiDevice& device) { KRTexture::setDevice(&device); }
    ~TextureDevice() { KRTexture::setDevice(nullptr); }
};

// The sun high overhead, where it makes no sunset glow.
struct HighSun {
    HighSun() { KRAirlight::g_sunWorldDir = glm::vec3(0.0f, 1.0f, 0.0f); }
    ~HighSun() { KRAirlight::g_sunWorldDir = saved; }
    glm::vec3 saved = KRAirlight::g_sunWorldDir;
};

// A square offscreen colour and depth target, cleared to black before each frame.
class OffscreenFrame {
public:
    explicit OffscreenFrame(KRRhiDevice& device) : m_device(device)
    {
        KRRhiTextureDesc colour;
        colour.width = colour.height = kSide;
        colour.usage = KRRhiUsageColor;
        colour.sampler.minFilter = colour.sampler.magFilter = 0;
        colour.sampler.mipFilter = 0;
        m_colour = device.createTexture(colour, "sky frame");
        m_colour->upload(0, 0, nullptr, 0);
        KRRhiRenderTargetDesc target;
        target.colorCount = 1;
        target.color[0].texture = m_colour.get();
        target.depthFormat = KRRhiFormat::Depth24Stencil8;
        m_target = device.createRenderTarget(target, "sky frame");
    }

    // Draws into the cleared frame and reads it back, bottom row first.
    Bytes draw(const std::function<void()>& drawCalls)
    {
        KRRhiPassDesc pass;
        pass.target = m_target.get();
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_device.cmd().beginPass(pass);
        drawCalls();
        m_device.cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the draws were refused";
        Bytes pixels(static_cast<std::size_t>(kSide) * kSide * 4);
        EXPECT_TRUE(m_colour->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
        return pixels;
    }

private:
    KRRhiDevice& m_device;
    std::unique_ptr<KRRhiTexture> m_colour;
    std::unique_ptr<KRRhiRenderTarget> m_target;
};

Pixel at(const Bytes& frame, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
}

int difference(const Pixel& a, const Pixel& b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The largest difference from a colour over the rows from first to last (inclusive).
int largestDifference(const Bytes& frame, int firstRow, int lastRow, const Pixel& colour)
{
    int largest = 0;
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < kSide; ++x) largest = std::max(largest, difference(at(frame, x, y), colour));
    return largest;
}

int brightness(const Pixel& p) { return p[0] + p[1] + p[2]; }

std::uint16_t legacyPixel(int r, int g, int b) { return static_cast<std::uint16_t>((r << 10) | (g << 5) | b); }

int widened(int field) { return (field << 3) | (field >> 2); }

Camera lookingAlong(const glm::vec3& forward, const glm::vec3& up)
{
    Camera camera(glm::vec3(100.0f, 20.0f, 100.0f), 1.0f, 1.0f, 0.5f, 1000.0f);
    camera.setOrientation(forward, up);
    return camera;
}

const Camera kHorizon = lookingAlong({0, 0, 1}, {0, 1, 0});
const Camera kOverhead = lookingAlong({0, 1, 0}, {0, 0, -1});

const Pixel kSkyColour = {90, 140, 220};
// Orange clouds: red, green and blue fields apart, so a swapped channel order shows.
const std::uint16_t kCloudPixel = legacyPixel(28, 16, 4);
const Pixel kCloudColour = {widened(28), widened(16), widened(4)};
// The clouds are tinted a little by the sky colour.
constexpr int kCloudTolerance = 40;
constexpr int kSkyTolerance = 3;

// A GL device with its texture uploads, an offscreen frame and a sun that makes no sunset glow.
class V2SkyRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(8, 8, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        m_textureDevice = std::make_unique<TextureDevice>(m_gl->device());
        m_frame = std::make_unique<OffscreenFrame>(m_gl->device());
    }

    // A sky whose image is one legacy colour throughout, in the sky colour of the tests.
    std::unique_ptr<V2Sky> makeSky(std::uint16_t imagePixel, const std::string& shaderFolder = "shaders")
    {
        const std::vector<std::uint16_t> pixels(256 * 256, imagePixel);
        testing::internal::CaptureStdout();
        auto sky = std::make_unique<V2Sky>(m_gl->device(),
                                           std::make_shared<KRTexture>(pixels, pixels.size(), 256, 256, false, false, 1),
                                           shaderFolder);
        testing::internal::GetCapturedStdout();
        sky->setRGBA(kSkyColour[0], kSkyColour[1], kSkyColour[2], 1.0f);
        return sky;
    }

    KRRhiDevice& device() { return m_gl->device(); }
    Bytes draw(const std::function<void()>& drawCalls) { return m_frame->draw(drawCalls); }
    // The frame's centre pixel after the draws.
    Pixel centre(const std::function<void()>& drawCalls) { return at(draw(drawCalls), kSide / 2, kSide / 2); }

private:
    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<TextureDevice> m_textureDevice;
    std::unique_ptr<OffscreenFrame> m_frame;
    HighSun m_sun;
};

TEST_F(V2SkyRender, TheSkyBoxCoversTheFrameInTheSkyColour)
{
    WorkingFolder folder;
    // The folder as the resource file gives it, without a trailing slash.
    const auto sky = makeSky(kCloudPixel, "shaders");
    sky->setCloudMode(KRCloudModeNone);
    for (const Camera* camera : {&kHorizon, &kOverhead}) {
        const Bytes image = draw([&] { sky->Render(*camera); });
        EXPECT_LE(largestDifference(image, 0, kSide - 1, kSkyColour), kSkyTolerance) << "forward y " << camera->forward.y;
    }

    const auto skyBox = [&] { sky->RenderSky(kOverhead); };
    const Pixel plain = centre(skyBox);
    sky->setLightningFlash(1.0f);
    EXPECT_GT(brightness(centre(skyBox)), brightness(plain) + 150);
    sky->setLightningFlash(0.0f);
    sky->setRainIntensity(1.0f);
    EXPECT_LT(brightness(centre(skyBox)), brightness(plain) - 100);
    sky->setRainIntensity(0.0f);
    // Halfway through a change of sky the colour is halfway to the next sky's.
    sky->setBlendTarget(0, glm::vec4(250, 40, 20, 255), 1.0f, 0.5f, nullptr);
    const Pixel halfway = {(kSkyColour[0] + 250) / 2, (kSkyColour[1] + 40) / 2, (kSkyColour[2] + 20) / 2};
    EXPECT_LE(difference(centre(skyBox), halfway), kSkyTolerance);
}

TEST_F(V2SkyRender, StarsShowAtNightAndALowSunGlows)
{
    WorkingFolder folder;
    const auto sky = makeSky(kCloudPixel);
    KRRhiTextureDesc starDesc;
    const auto starfield = device().createTexture(starDesc, "stars");
    const std::uint8_t white[4] = {255, 255, 255, 255};
    starfield->upload(0, 0, white, sizeof(white));
    sky->setStarfield(starfield.get());
    const auto overhead = [&] { sky->RenderSky(kOverhead); };
    EXPECT_LE(difference(centre(overhead), kSkyColour), kSkyTolerance) << "no stars by day";
    sky->setTimeOfDay(2);
    EXPECT_GT(brightness(centre(overhead)), brightness(kSkyColour) + 150) << "stars at night";
    sky->setTimeOfDay(0);
    sky->setTimeOfDayPosition(0.0f, true, 0.0f);
    EXPECT_GT(brightness(centre(overhead)), brightness(kSkyColour) + 150) << "stars at continuous midnight";
    sky->setTimeOfDayPosition(2.0f, true, 0.0f);
    EXPECT_LE(difference(centre(overhead), kSkyColour), kSkyTolerance) << "no stars at continuous noon";

    // A sun setting straight ahead warms the horizon it sets on.
    sky->setTimeOfDayPosition(2.0f, false, 0.0f);
    KRAirlight::g_sunWorldDir = glm::normalize(glm::vec3(0.0f, 0.05f, 1.0f));
    const Pixel sunset = centre([&] { sky->RenderSky(kHorizon); });
    EXPECT_GT(sunset[0], kSkyColour[0] + 60);
    EXPECT_GT(sunset[0] - sunset[2], kSkyColour[0] - kSkyColour[2] + 60);
}

TEST_F(V2SkyRender, TextureCloudsShowTheSkyImageOverhead)
{
    struct Case {
        const char* label;
        const char* skyType;
        int cloudMode;
        bool cloudsOn;
        bool dome;
        Pixel overhead;
        int tolerance;
    };
    const Case cases[] = {
        {"flat plane", "flat", KRCloudModeTexture, true, false, kCloudColour, kCloudTolerance},
        {"dome", "dome", KRCloudModeTexture, true, true, kCloudColour, kCloudTolerance},
        {"no cloud mode", "flat", KRCloudModeNone, true, false, kSkyColour, kSkyTolerance},
        {"dome, no cloud mode", "dome", KRCloudModeNone, true, true, kSkyColour, kSkyTolerance},
        {"clouds switched off", "", KRCloudModeTexture, false, false, kSkyColour, kSkyTolerance},
        {"generated without a renderer", "", KRCloudModeGenerated, true, false, kSkyColour, kSkyTolerance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingFolder folder;
        V2Sky::setSkyType(c.skyType);
        const auto sky = makeSky(kCloudPixel, "shaders/");
        V2Sky::setSkyType("flat");
        ASSERT_EQ(sky->isDome(), c.dome);
        sky->setCloudMode(c.cloudMode);
        sky->setCloudsEnabled(c.cloudsOn);
        const Bytes image = draw([&] { sky->Render(kOverhead); });
        EXPECT_LE(largestDifference(image, 0, kSide - 1, c.overhead), c.tolerance);
    }
}

TEST_F(V2SkyRender, CloudsLookingAtTheHorizonFadeIntoTheSkyBelowThem)
{
    for (const char* skyType : {"flat", "dome"}) {
        SCOPED_TRACE(skyType);
        WorkingFolder folder;
        V2Sky::setSkyType(skyType);
        const auto sky = makeSky(kCloudPixel);
        V2Sky::setSkyType("flat");
        const Bytes image = draw([&] { sky->Render(kHorizon); });
        // Top rows look about 28 degrees up into the clouds; the lower half looks below the horizon.
        EXPECT_LE(largestDifference(image, kSide - 2, kSide - 1, kCloudColour), kCloudTolerance);
        EXPECT_LE(largestDifference(image, 0, kSide / 2 - 2, kSkyColour), kSkyTolerance);
        // Just above the horizon the clouds have faded most of the way into the horizon colour.
        EXPECT_LT(difference(at(image, kSide / 2, kSide / 2 + 1), kSkyColour), difference(kCloudColour, kSkyColour) / 3);
    }
}

TEST_F(V2SkyRender, TheNextSkysCloudsBlendIn)
{
    WorkingFolder folder;
    const auto sky = makeSky(kCloudPixel);
    const auto next = makeSky(legacyPixel(2, 6, 30));
    sky->setRGBA(255, 255, 255, 1.0f); // white tints nothing
    const auto clouds = [&] { sky->RenderClouds(kOverhead); };
    sky->setBlendTarget(0, glm::vec4(255), 1.0f, 1.0f, next->image().albedo());
    EXPECT_LE(difference(centre(clouds), {widened(2), widened(6), widened(30)}), kSkyTolerance);
    sky->setBlendTarget(0, glm::vec4(255), 1.0f, 0.0f, next->image().albedo());
    EXPECT_LE(difference(centre(clouds), kCloudColour), kSkyTolerance);
}

TEST_F(V2SkyRender, CloudsSeenFromInsideAFogZoneTakeItsColour)
{
    WorkingFolder folder;
    const auto sky = makeSky(kCloudPixel);
    // One fog-map texel over the whole 10 x 10 tile terrain: zone 0 (stored as 1).
    KRRhiTextureDesc mapDesc;
    mapDesc.format = KRRhiFormat::R8;
    mapDesc.sampler.minFilter = mapDesc.sampler.magFilter = 0;
    mapDesc.sampler.mipFilter = 0;
    const auto fogMap = device().createTexture(mapDesc, "fog map");
    const std::uint8_t zoneOne = 1;
    fogMap->upload(0, 0, &zoneOne, 1);
    std::array<glm::vec3, V2Sky::kMaxFogZones> colours{};
    colours[0] = glm::vec3(0.0f, 1.0f, 0.0f);
    std::array<float, V2Sky::kMaxFogZones> limits{}, opacities{};
    opacities[0] = 1.0f;
    const auto clouds = [&] { sky->RenderClouds(kOverhead); };
    const struct {
        const char* label;
        int zones;
        float limit;
        Pixel expected;
    } cases[] = {
        {"eye below the fog's top", 1, 500.0f, {0, 255, 0}},
        {"eye above the fog's top", 1, -500.0f, kCloudColour},
        {"fog switched off again", 0, 500.0f, kCloudColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        limits[0] = c.limit;
        sky->setFogData(c.zones, fogMap.get(), colours, limits, opacities, 10.0f, 10.0f, 50.0f);
        EXPECT_LE(difference(centre(clouds), c.expected), kCloudTolerance);
    }
}

} // namespace
