// Small scenes through beginScene/endScene on OpenGL, read back from the window and compared with
// CPU references of the composite within 1/255 (the dither): crunchiness, downsampling of a
// supersampled scene, SDR brightness, night vision, the HUD layer and FXAA.
#include "GLTestContext.h"
#include "render/KRPostProcessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Colour = glm::vec3;

// An RGBA8 image, bottom row first, as the scene colour and the window hold it.
struct PostImage {
    int width = 0;
    int height = 0;
    Bytes texels;

    PostImage(int w, int h) : width(w), height(h), texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255) {}

    void set(int x, int y, Colour c)
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        texels[i] = static_cast<std::uint8_t>(std::lround(c.r * 255.0f));
        texels[i + 1] = static_cast<std::uint8_t>(std::lround(c.g * 255.0f));
        texels[i + 2] = static_cast<std::uint8_t>(std::lround(c.b * 255.0f));
    }
    Colour at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return Colour(texels[i], texels[i + 1], texels[i + 2]) / 255.0f;
    }
    void fill(Colour c)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, c);
    }
};

namespace {

float luma(Colour c) { return glm::dot(c, Colour(0.299f, 0.587f, 0.114f)); }

} // namespace

// A composite with every optional effect neutral: no HDR, no colour correction, no depth of field.
class PostChainRender : public testing::Test {
protected:
    void open(int windowWidth, int windowHeight, float sceneScale)
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(windowWidth, windowHeight, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        m_post = std::make_unique<KRPostProcessing>(m_gl->device(), windowWidth, windowHeight, "runtime/vkr");
        m_post->setHDR(false, 1.0f);
        m_post->setColorCorrection(1.0f, 0.0f);
        m_post->setDepthOfField(false, 0.0f, 1.0f, 0.0f);
        m_post->setSceneScale(sceneScale);
    }

    // One frame whose scene colour is the image (the depth is cleared: every pixel is sky).
    PostImage frame(const PostImage& scene, const std::function<void()>& beforeEnd = {})
    {
        m_post->beginScene(glm::vec4(0.0f));
        EXPECT_EQ(m_post->sceneSize(), glm::ivec2(scene.width, scene.height));
        m_post->sceneColour()->upload(0, 0, scene.texels.data(), scene.texels.size());
        if (beforeEnd) beforeEnd();
        m_post->endScene(false, 0.0f, 0.0f, 0.0f, 0.0f);
        PostImage window(m_gl->width(), m_gl->height());
        window.texels = m_gl->readWindow();
        return window;
    }

    // Every window pixel within 1/255 of the reference (the dither adds at most half of that).
    void expectMatches(const PostImage& window, const std::function<Colour(int, int)>& reference)
    {
        float worst = 0.0f;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const Colour expected = glm::clamp(reference(x, y), 0.0f, 1.0f) * 255.0f;
                const Colour actual = window.at(x, y) * 255.0f;
                const Colour error = glm::abs(actual - expected);
                worst = std::max({worst, error.r, error.g, error.b});
                ASSERT_LE(std::max({error.r, error.g, error.b}), 1.01f)
                    << "pixel " << x << ", " << y << ": (" << actual.r << ", " << actual.g << ", " << actual.b
                    << ") for (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
            }
        }
        RecordProperty("worst", std::to_string(worst));
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<KRPostProcessing> m_post;
};

namespace {

// Blocks of `block` scene pixels whose four middle rows and columns hold the block's colour (where
// the snapped read lands, also through the first mip level of a supersampled scene) and black
// elsewhere; the colours lie mid-way between quantisation steps.
PostImage blockPattern(int side, int block, float levels)
{
    PostImage scene(side, side);
    scene.fill(Colour(0.0f));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int bx = x / block;
            const int by = y / block;
            const auto inMiddle = [&](int i) { return std::abs(i % block - block / 2 + 0.5) < 2.0; };
            const bool middle = inMiddle(x) && inMiddle(y);
            if (middle) {
                const Colour c((3.0f + 5.0f * bx + 0.5f) / levels, (20.0f - 4.0f * by + 0.5f) / levels, (7.0f + 0.5f) / levels);
                scene.set(x, y, c);
            }
        }
    }
    return scene;
}

} // namespace

TEST_F(PostChainRender, CrunchinessSnapsToBlocksAndQuantisesAtSceneScaleOneAndTwo)
{
    struct Case {
        int window;
        float scale;
    };
    for (const Case& c : {Case{36, 1.0f}, Case{18, 2.0f}}) {
        SCOPED_TRACE(c.scale);
        open(c.window, c.window, c.scale);
        if (HasFatalFailure() || IsSkipped()) return;
        m_post->setCrunchiness(1.0f);
        const int block = static_cast<int>(6 * c.scale);
        const PostImage scene = blockPattern(36, block, 24.0f);
        const PostImage window = frame(scene);
        const int outputBlock = 6;
        expectMatches(window, [&](int x, int y) {
            const int sx = (x / outputBlock) * block + block / 2;
            const int sy = (y / outputBlock) * block + block / 2;
            const Colour middle = scene.at(sx, sy);
            return glm::floor(middle * 24.0f) / 24.0f;
        });
        m_post.reset();
        m_gl.reset();
    }
}

TEST_F(PostChainRender, ASupersampledSceneIsAveragedDown)
{
    open(16, 16, 2.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    PostImage scene(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) scene.set(x, y, Colour((x * 7 % 32) / 31.0f, (y * 5 % 32) / 31.0f, ((x + y) % 2) * 0.8f));
    const PostImage window = frame(scene);
    expectMatches(window, [&](int x, int y) {
        return 0.25f * (scene.at(2 * x, 2 * y) + scene.at(2 * x + 1, 2 * y) + scene.at(2 * x, 2 * y + 1) + scene.at(2 * x + 1, 2 * y + 1));
    });
}

TEST_F(PostChainRender, SdrBrightnessLiftsAlongOneMinusAPower)
{
    open(8, 8, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    PostImage scene(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) scene.set(x, y, Colour(x / 7.0f, y / 7.0f, 0.3f));
    m_post->sdrBrightness = 1.6f;
    const PostImage window = frame(scene);
    expectMatches(window, [&](int x, int y) { return 1.0f - glm::pow(1.0f - scene.at(x, y), Colour(1.6f)); });
}

TEST_F(PostChainRender, TheFourNightVisionModes)
{
    open(8, 8, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    PostImage scene(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) scene.set(x, y, Colour(x / 14.0f, y / 10.0f, 0.05f));
    const Colour green(0.1f, 1.0f, 0.2f);
    struct Case {
        int mode;
        std::function<Colour(Colour)> reference;
    };
    // No grain, scan lines, vignette or glow, so each mode is its tube response alone.
    const auto tube = [](Colour c, float brightness, float contrast) {
        const float a = std::pow(std::max(luma(c) * brightness, 0.0f), std::max(contrast, 0.5f));
        return a / (a + 1.0f);
    };
    for (const Case& c : {Case{0, [](Colour s) { return s; }},
                          Case{1, [&](Colour s) {
                                   const float r = tube(s, 4.0f, 1.6f);
                                   Colour phosphor = glm::normalize(glm::mix(Colour(1.0f), green, 0.85f));
                                   phosphor.g *= 2.0f;
                                   return glm::clamp(glm::mix(phosphor, Colour(1.0f), 0.4f * r * r) * r * 0.9f, 0.0f, 1.0f);
                               }},
                          Case{2, [&](Colour s) { return Colour(tube(s, 5.0f, 1.8f) * 0.75f); }},
                          Case{3, [](Colour s) { return s; }}}) {
        SCOPED_TRACE(c.mode);
        m_post->setNightVision(c.mode, 2.0f, 0.85f, 1.6f, 4.0f, green, 1.8f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        const PostImage window = frame(scene);
        expectMatches(window, [&](int x, int y) { return c.reference(scene.at(x, y)); });
    }
}

TEST_F(PostChainRender, TheHudLayerIsLaidOverWithPremultipliedAlpha)
{
    open(8, 8, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    PostImage scene(8, 8);
    scene.fill(Colour(0.2f, 0.6f, 0.4f));
    PostImage hud(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const float alpha = x / 7.0f;
            hud.set(x, y, Colour(0.8f, 0.1f, 0.0f) * alpha);
            hud.texels[(static_cast<std::size_t>(y) * 8 + static_cast<std::size_t>(x)) * 4 + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    // The HUD layer's format follows the scene's: 8 bits a channel without HDR.
    const PostImage window = frame(scene, [&] {
        m_post->beginHudLayer();
        m_post->hudColour()->upload(0, 0, hud.texels.data(), hud.texels.size());
        m_post->endHudLayer();
    });
    expectMatches(window, [&](int x, int y) {
        const float alpha = std::lround(x / 7.0f * 255.0f) / 255.0f;
        return scene.at(x, y) * (1.0f - alpha) + hud.at(x, y);
    });
}

TEST_F(PostChainRender, FxaaSmoothsAnEdgeUnlessTheFrameIsCrunchy)
{
    open(32, 32, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    // A hard diagonal edge: white above the line y = x / 2 + 8, black below.
    PostImage scene(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) scene.set(x, y, Colour(y > x / 2 + 8 ? 1.0f : 0.0f));
    const auto differing = [](const PostImage& a, const PostImage& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.texels.size(); ++i) count += a.texels[i] != b.texels[i] ? 1 : 0;
        return count;
    };
    const PostImage plain = frame(scene);
    m_post->setAntiAliasing(0, true);
    const PostImage smoothed = frame(scene);
    EXPECT_TRUE(m_post->fxaaActive());
    EXPECT_GT(differing(plain, smoothed), 10) << "edge pixels blended";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (std::abs(y - (x / 2 + 8)) > 2) {
                EXPECT_EQ(smoothed.at(x, y), plain.at(x, y)) << "away from the edge " << x << ", " << y;
            }

    m_post->setCrunchiness(0.002f);
    m_post->setAntiAliasing(0, false);
    const PostImage crunchyPlain = frame(scene);
    m_post->setAntiAliasing(0, true);
    const PostImage crunchy = frame(scene);
    EXPECT_EQ(differing(crunchyPlain, crunchy), 0) << "FXAA skipped above 0.001 crunchiness";
}
