// Small scenes through beginScene/endScene on OpenGL, read back from the window and compared with
// CPU references of the composite within 1/255 (the dither): crunchiness, downsampling of a
// supersampled scene, SDR brightness, night vision, the HUD layer, FXAA, and the water: fog,
// caustics, refraction wobble and its bend toward the caustic lines, the dry part of a rising
// sightline, and the waterline meniscus with its ring bubbles.
#include "GLTestContext.h"
#include "render/KRPostProcessing.h"

#include <glm/gtc/matrix_transform.hpp>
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

    // Every window pixel within 1/255 of the reference (the dither adds at most half of that), or
    // within the given number of levels.
    void expectMatches(const PostImage& window, const std::function<Colour(int, int)>& reference, float levels = 1.01f)
    {
        float worst = 0.0f;
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const Colour expected = glm::clamp(reference(x, y), 0.0f, 1.0f) * 255.0f;
                const Colour actual = window.at(x, y) * 255.0f;
                const Colour error = glm::abs(actual - expected);
                worst = std::max({worst, error.r, error.g, error.b});
                ASSERT_LE(std::max({error.r, error.g, error.b}), levels)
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

namespace {

float smoothStep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

namespace {

// The composite's view of one water scene: the camera, where it looks, the water level and the
// scene at one distance everywhere.
struct WaterShot {
    const char* what;
    glm::vec3 camera;
    glm::vec3 look;
    float waterLevel;
    float time;
    float sunStrength;
    float stormDensity; // storm fog at full intensity on the dry part of a sightline; 0 = none
    std::function<Colour(int, int)> sceneAt;
};

constexpr float kWaterNear = 0.5f, kWaterFar = 1000.0f, kWaterDistance = 100.0f;

// The window depth of a scene at this distance along the view axis.
float waterSceneDepth(float distance = kWaterDistance)
{
    return (kWaterFar - kWaterNear * kWaterFar / distance) / (kWaterFar - kWaterNear);
}

// The scene read with linear filtering, clamped at the edges, as the composite reads it.
Colour bilinear(const PostImage& scene, glm::vec2 uv)
{
    const glm::vec2 p = uv * glm::vec2(scene.width, scene.height) - 0.5f;
    const glm::vec2 base = glm::floor(p);
    const glm::vec2 f = p - base;
    const auto at = [&](int x, int y) {
        return scene.at(std::clamp(x, 0, scene.width - 1), std::clamp(y, 0, scene.height - 1));
    };
    const int x = static_cast<int>(base.x), y = static_cast<int>(base.y);
    return glm::mix(glm::mix(at(x, y), at(x + 1, y), f.x), glm::mix(at(x, y + 1), at(x + 1, y + 1), f.x), f.y);
}

float causticLines(glm::vec2 p, float t)
{
    const float a = std::sin(p.x * 0.31f + t * 1.1f) + std::sin(p.y * 0.27f - t * 0.9f) + std::sin((p.x + p.y) * 0.19f + t * 0.7f);
    return std::pow(1.0f - std::abs(a) / 3.0f, 8.0f);
}

glm::vec2 wobbleAt(glm::vec2 uv, float time, float light, float share)
{
    constexpr float kWeights[3] = {0.55f, 0.30f, 0.15f}, kRates[3] = {0.5f, 0.815f, 0.235f}, kWaves[3] = {9.0f, 17.0f, 31.0f};
    constexpr float kTwoPi = 6.2831853f;
    glm::vec2 wobble(0.0f);
    for (int i = 0; i < 3; ++i) {
        const float phase = time * kRates[i] * kTwoPi;
        wobble.x += kWeights[i] * std::sin(uv.y * kWaves[i] * kTwoPi + phase);
        wobble.y += kWeights[i] * std::cos(uv.x * kWaves[i] * kTwoPi + phase);
    }
    return wobble * 0.008f * glm::mix(0.5f, 1.0f, light) * share;
}

float cellHash(int x, int y, std::uint32_t salt)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 1664525u ^ static_cast<std::uint32_t>(y) * 22695477u ^ salt * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float particlesAt(glm::vec2 uv, float time)
{
    constexpr float kWeights[3] = {0.4f, 0.35f, 0.25f};
    constexpr float kCells = 80.0f, kSize = 0.012f;
    float specks = 0.0f;
    for (int layer = 0; layer < 3; ++layer) {
        const glm::vec2 drifted = uv + glm::vec2(0.31f * layer, -time * 0.08f * (1.0f + 0.5f * layer));
        const glm::ivec2 cell(glm::floor(drifted * kCells));
        const auto salt = static_cast<std::uint32_t>(layer) * 3u;
        if (cellHash(cell.x, cell.y, salt) > 0.12f) continue;
        const glm::vec2 centre = (glm::vec2(cell) + 0.2f + 0.6f * glm::vec2(cellHash(cell.x, cell.y, salt + 1u), cellHash(cell.x, cell.y, salt + 2u))) / kCells;
        specks += kWeights[layer] * (1.0f - smoothStep(0.25f * kSize, 0.5f * kSize, glm::distance(drifted, centre)));
    }
    return specks;
}

} // namespace

namespace {

// Where a water shot's screen positions meet its scene: the depth (the same everywhere) and the
// inverse view-projection the composite reconstructs with.
struct WaterView {
    const WaterShot& shot;
    KRPostProcessing::AreaFogData planes;
    float depth;

    explicit WaterView(const WaterShot& s, float distance = kWaterDistance) : shot(s), depth(waterSceneDepth(distance))
    {
        const glm::mat4 projection = glm::perspective(glm::radians(70.0f), 1.0f, kWaterNear, kWaterFar);
        const glm::mat4 view = glm::lookAt(shot.camera, shot.camera + shot.look, glm::vec3(0.0f, 1.0f, 0.0f));
        planes.cameraPos = shot.camera;
        planes.nearPlane = kWaterNear;
        planes.farPlane = kWaterFar;
        planes.inverseViewProjection = glm::inverse(projection * view);
    }
    glm::vec3 worldAt(glm::vec2 uv, float ndcZ) const
    {
        const glm::vec4 p = planes.inverseViewProjection * glm::vec4(uv * 2.0f - 1.0f, ndcZ, 1.0f);
        return glm::vec3(p) / p.w;
    }
    glm::vec3 viewRay(glm::vec2 uv) const { return glm::normalize(worldAt(uv, 0.999f) - shot.camera); }
    glm::vec3 sceneAt(glm::vec2 uv) const { return worldAt(uv, depth * 2.0f - 1.0f); }

    // The pull toward the caustic lines: their pattern's change per world unit toward the next
    // pixels right and up, limited to 1.5 and faded out between 40 and 120 units.
    glm::vec2 causticBend(glm::vec2 uv) const
    {
        const glm::vec3 here = sceneAt(uv);
        const float pattern = causticLines(glm::vec2(here.x, here.z), shot.time);
        const auto slope = [&](glm::vec2 there) {
            const glm::vec3 world = sceneAt(there);
            return (causticLines(glm::vec2(world.x, world.z), shot.time) - pattern) / std::max(glm::distance(world, here), 1e-3f);
        };
        glm::vec2 gradient(slope(uv + glm::vec2(1.5f / 1280.0f, 0.0f)), slope(uv + glm::vec2(0.0f, 1.5f / 720.0f)));
        if (glm::length(gradient) > 1.5f) gradient *= 1.5f / glm::length(gradient);
        return gradient * 0.012f * (1.0f - smoothStep(40.0f, 120.0f, glm::distance(here, shot.camera)));
    }

    // The composite's underwater colour of a pixel; withoutBend leaves the caustic bend out.
    Colour reference(const PostImage& scene, const KRPostProcessing::Settings& s, glm::vec2 uv, bool withoutBend = false) const
    {
        const glm::vec3 camera = shot.camera;
        const float eyeDepth = shot.waterLevel - camera.y;
        const float light = smoothStep(0.0f, 160.0f, eyeDepth);
        const glm::vec3 ray = viewRay(uv);
        const float linear = kWaterNear * kWaterFar / (kWaterFar - depth * (kWaterFar - kWaterNear));
        const float rayLength = linear / std::max(glm::dot(ray, viewRay(glm::vec2(0.5f))), 0.001f);
        const float submerged = ray.y > 1e-4f ? std::min(rayLength, eyeDepth / ray.y) : rayLength;
        const float share = submerged / rayLength;
        const glm::vec2 base = uv + wobbleAt(uv, shot.time, light, share) + (withoutBend ? glm::vec2(0.0f) : causticBend(uv));
        const glm::vec2 split(0.002f * share, 0.0f);
        Colour colour(bilinear(scene, base + split).r, bilinear(scene, base).g, bilinear(scene, base - split).b);
        if (shot.stormDensity > 0.0f) {
            const float storm = std::min(1.0f - std::exp(-linear * shot.stormDensity), 0.97f);
            colour = glm::mix(colour, glm::mix(colour, Colour(0.3f, 0.1f, 0.6f), storm), 1.0f - share);
        }
        const Colour tint = glm::mix(Colour(0.65f, 0.82f, 0.93f), Colour(0.4f, 0.7f, 0.9f), light);
        colour = glm::mix(colour, colour * tint, glm::mix(0.30f, 0.60f, light) * share);
        const float path = std::min(0.30f * submerged + 0.25f * eyeDepth, 400.0f);
        const Colour transmittance = glm::exp(-path * Colour(0.030f, 0.012f, 0.006f));
        colour *= transmittance / std::max({transmittance.r, transmittance.g, transmittance.b});
        const glm::vec3 world = sceneAt(uv);
        const float silt = 0.5f * ((1.0f - smoothStep(0.0f, 14.0f, world.y)) + (1.0f - smoothStep(0.0f, 14.0f, camera.y)));
        const float fogEnd = s.underwaterFogEnd * (1.0f - 0.1f * silt);
        const float density = s.underwaterFogDensity * (1.0f + 0.8f * silt);
        const float lookUp = smoothStep(0.05f, 0.6f, ray.y);
        const float wallStart = fogEnd * glm::mix(0.72f, 0.45f, lookUp);
        const float wallEnd = fogEnd * glm::mix(1.0f, 1.5f, lookUp);
        const float haze = 1.0f - std::exp(-std::max(submerged - 5.0f, 0.0f) * density);
        const float wall = smoothStep(wallStart, std::max(wallEnd, wallStart + 1e-3f), submerged);
        const float through = std::max(1.0f - std::exp(-std::max(rayLength - 5.0f, 0.0f) * density * 0.6f),
                                       smoothStep(0.7f * 1.3f * fogEnd, 1.3f * fogEnd, rayLength));
        float fog = std::max({haze, wall, through * smoothStep(1.0f, 6.0f, eyeDepth)});
        fog = std::clamp(std::max(fog, 0.10f * share), 0.0f, 1.0f);
        const float u = smoothStep(-0.35f, 0.55f, ray.y);
        Colour fogColour = glm::mix(Colour(0.2f, 0.4f, 0.5f), Colour(0.06f, 0.17f, 0.28f), light) *
                           (1.0f + (u * 0.45f - (1.0f - u) * 0.25f) * glm::mix(1.0f, 0.55f, light));
        fogColour = glm::mix(fogColour, Colour(0.30f, 0.28f, 0.22f) * glm::mix(1.0f, 0.5f, light), 0.25f * silt);
        colour = glm::mix(colour, fogColour, fog);
        const float caustics = 6.0f * smoothStep(0.05f, 0.25f, shot.sunStrength);
        colour += colour * causticLines(glm::vec2(world.x, world.z), shot.time) * 0.05f * caustics * (1.0f - fog);
        colour *= 1.0f - fog * glm::mix(0.1f, 0.35f, light);
        colour *= glm::mix(1.0f, 0.65f, light);
        colour = glm::mix(Colour(luma(colour)), colour, glm::mix(0.9f, 0.6f, light));
        colour += Colour(0.8f, 0.9f, 1.0f) * particlesAt(uv, shot.time) * 0.8f * (0.5f + 0.5f * fog);
        const float v = std::pow(uv.x * (1.0f - uv.x) * uv.y * (1.0f - uv.y) * 15.0f, 0.3f);
        return colour * glm::mix(glm::mix(0.88f, 0.7f, smoothStep(0.0f, 48.0f, eyeDepth)), 1.0f, std::clamp(v, 0.0f, 1.0f));
    }
};

// One underwater frame of the shot over its scene (all of it at the same depth), read back.
PostImage waterFrame(KRPostProcessing& post, krtest::GLTestContext& gl, const WaterView& view, const PostImage& scene)
{
    const WaterShot& shot = view.shot;
    post.setAreaFogData(view.planes);
    post.setUnderwaterVisibility(0.5f);
    post.setStormFog(shot.stormDensity > 0.0f ? 1.0f : 0.0f, glm::vec3(0.3f, 0.1f, 0.6f), shot.stormDensity, 0.0f, 1.0f);
    post.sunStrength = shot.sunStrength;
    std::vector<float> depths(static_cast<std::size_t>(scene.width * scene.height), view.depth);
    post.beginScene(glm::vec4(0.0f));
    post.sceneColour()->upload(0, 0, scene.texels.data(), scene.texels.size());
    post.sceneDepth()->upload(0, 0, depths.data(), depths.size() * sizeof(float));
    post.endScene(true, shot.waterLevel - shot.camera.y, shot.time, shot.waterLevel, shot.camera.y);
    PostImage window(scene.width, scene.height);
    window.texels = gl.readWindow();
    return window;
}

} // namespace

TEST_F(PostChainRender, UnderwaterEffectsMatchTheirReference)
{
    open(16, 16, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    const auto flat = [](int, int) { return Colour(0.6f, 0.5f, 0.4f); };
    const auto edge = [](int x, int) { return x < 8 ? Colour(0.3f, 0.35f, 0.4f) : Colour(0.7f, 0.65f, 0.6f); };
    const WaterShot shots[] = {
        {"fog without caustics", {0.0f, 20.0f, 0.0f}, {0.0f, 0.1f, 1.0f}, 50.0f, 0.0f, 0.0f, 0.0f, flat},
        {"caustics drift over the ground", {0.0f, 20.0f, 0.0f}, {0.0f, -0.4f, 1.0f}, 50.0f, 2.5f, 1.0f, 0.0f, flat},
        {"an edge wobbles and splits", {0.0f, 20.0f, 0.0f}, {0.0f, 0.1f, 1.0f}, 50.0f, 0.7f, 0.0f, 0.0f, edge},
        {"the dry part of a rising sightline", {0.0f, 42.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, 50.0f, 0.3f, 0.0f, 0.02f, edge},
    };
    int speckledPixels = 0;
    for (const WaterShot& shot : shots) {
        SCOPED_TRACE(shot.what);
        PostImage scene(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) scene.set(x, y, shot.sceneAt(x, y));
        const WaterView view(shot);
        const PostImage window = waterFrame(*m_post, *m_gl, view, scene);
        expectMatches(window, [&](int x, int y) {
            const glm::vec2 uv((x + 0.5f) / 16.0f, (y + 0.5f) / 16.0f);
            speckledPixels += particlesAt(uv, shot.time) > 0.05f ? 1 : 0;
            return view.reference(scene, m_post->settings(), uv);
        });
    }
    EXPECT_GT(speckledPixels, 0) << "some pixels show drifting specks";
}

TEST_F(PostChainRender, TheCausticBendPullsTheNearbyPictureTowardTheLines)
{
    constexpr int kSide = 96;
    open(kSide, kSide, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    // Soft stripes (a sine a few pixels long) show a
    // shift of a fraction of a pixel; the scene is 38 units away along the view axis, where the
    // bend is at full strength, and farther toward the corners.
    const auto stripes = [](int x, int y) {
        const float wave = std::sin(6.2831853f * (static_cast<float>(x) / 6.0f + static_cast<float>(y) / 9.0f));
        return Colour(0.5f, 0.5f, 0.45f) + Colour(0.08f, 0.07f, 0.06f) * wave;
    };
    const WaterShot shot{"stripes", {0.0f, 20.0f, 0.0f}, {0.0f, -0.2f, 1.0f}, 50.0f, 1.9f, 0.0f, 0.0f, stripes};
    PostImage scene(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) scene.set(x, y, shot.sceneAt(x, y));
    const WaterView view(shot, 38.0f);
    const PostImage window = waterFrame(*m_post, *m_gl, view, scene);
    int bent = 0;
    expectMatches(window, [&](int x, int y) {
        const glm::vec2 uv((x + 0.5f) / kSide, (y + 0.5f) / kSide);
        const Colour withBend = view.reference(scene, m_post->settings(), uv);
        const Colour withoutBend = view.reference(scene, m_post->settings(), uv, true);
        bent += glm::length(withBend - withoutBend) * 255.0f > 2.0f ? 1 : 0;
        return withBend;
    }, 1.5f); // over this many underwater pixels llvmpipe lands a few up to half a level beyond the dither's share
    EXPECT_GT(bent, kSide * kSide / 8) << "the bend moves many pixels by more than two levels";
}

TEST_F(PostChainRender, TheWaterlineMeniscusHugsTheHorizonNearTheSurface)
{
    constexpr int kSide = 64;
    open(kSide, kSide, 1.0f);
    if (HasFatalFailure() || IsSkipped()) return;
    struct Case {
        const char* what;
        float cameraY, waterLevel;
        float weight;
    };
    const Colour sceneColour(0.2f, 0.24f, 0.3f);
    for (const Case& c : {Case{"three units above: half strength", 53.0f, 50.0f, 0.5f},
                          Case{"at the surface", 50.0f, 50.0f, 1.0f},
                          Case{"six units away: none", 56.0f, 50.0f, 0.0f},
                          Case{"no water", 1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.what);
        const glm::vec3 camera(0.0f, c.cameraY, 0.0f);
        const glm::mat4 projection = glm::perspective(glm::radians(70.0f), 1.0f, kWaterNear, kWaterFar);
        const glm::mat4 view = glm::lookAt(camera, camera + glm::vec3(0.0f, 0.05f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        KRPostProcessing::AreaFogData planes;
        planes.cameraPos = camera;
        planes.nearPlane = kWaterNear;
        planes.farPlane = kWaterFar;
        planes.inverseViewProjection = glm::inverse(projection * view);
        m_post->setAreaFogData(planes);
        PostImage scene(kSide, kSide);
        scene.fill(sceneColour);
        constexpr float kTime = 1.2f;
        m_post->beginScene(glm::vec4(0.0f));
        m_post->sceneColour()->upload(0, 0, scene.texels.data(), scene.texels.size());
        m_post->endScene(false, 0.0f, kTime, c.waterLevel, c.cameraY);
        PostImage window(kSide, kSide);
        window.texels = m_gl->readWindow();

        const glm::mat4& m = planes.inverseViewProjection;
        const glm::vec4 q = glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]) - camera.y * glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
        const auto rim = [](float offset, float width) { return std::exp(-(offset * offset) / (width * width)); };
        const auto lineAt = [&](float x) {
            const float horizon = -(q.x * (x * 2.0f - 1.0f) + q.z * 0.999f + q.w) / q.y * 0.5f + 0.5f;
            return horizon + 0.0130f * std::sin(x * 11.0f + kTime * 1.3f) + 0.0052f * std::sin(x * 27.0f - kTime * 2.1f) +
                   0.0021f * std::sin(x * 63.0f + kTime * 3.7f);
        };
        // Rows of 26, 41 and 56 cells; a cell holds a ring when its hash allows, inside the cell.
        const auto bubbles = [&](glm::vec2 uv) {
            constexpr float kCells[3] = {26.0f, 41.0f, 56.0f};
            float rings = 0.0f;
            for (int row = 0; row < 3; ++row) {
                const int cell = static_cast<int>(std::floor(uv.x * kCells[row]));
                const auto salt = 11u + static_cast<std::uint32_t>(row) * 3u;
                if (cellHash(cell, row, salt) > 0.45f) continue;
                const float x = (cell + 0.35f + 0.3f * cellHash(cell, row, salt + 1u)) / kCells[row];
                const float radius = (0.12f + 0.14f * cellHash(cell, row, salt + 2u)) / kCells[row];
                const glm::vec2 centre(x, lineAt(x) - 0.012f * (row + 1) - radius);
                rings += 1.0f - smoothStep(0.0f, 0.3f * radius, std::abs(glm::distance(uv, centre) - radius));
            }
            return rings;
        };
        bool lit = false;
        int ringPixels = 0;
        expectMatches(window, [&](int x, int y) {
            const glm::vec2 uv((x + 0.5f) / kSide, (y + 0.5f) / kSide);
            const float below = lineAt(uv.x) - uv.y;
            const float rims = rim(below, 0.0075f) + 0.55f * rim(below - 0.0170f, 0.0110f) + 0.22f * rim(below - 0.0370f, 0.0180f);
            const float band = smoothStep(0.0f, 0.01f, below) * (1.0f - smoothStep(0.05f, 0.072f, below));
            const Colour stored = scene.at(x, y);
            const float behind = std::max(luma(stored), 0.05f) * 0.6f * c.weight;
            const Colour rimLight = Colour(0.78f, 0.93f, 1.0f) * rims * behind;
            const Colour ringLight = Colour(0.78f, 0.93f, 1.0f) * 0.5f * bubbles(uv) * behind;
            lit = lit || rimLight.g * 255.0f > 4.0f;
            ringPixels += ringLight.g * 255.0f > 2.0f ? 1 : 0;
            return stored * (1.0f - 0.18f * band * c.weight) + rimLight + ringLight;
        });
        EXPECT_EQ(ringPixels > 0, c.weight > 0.0f) << "ring bubbles under the line";
        EXPECT_EQ(lit, c.weight > 0.0f) << "the rims show only near the surface";
    }
}
