// The screen effects on OpenGL, read back from their targets: occlusion leaves sky and far
// pixels exactly unoccluded and darkens the frame by 15 % at most; a sun behind terrain casts no
// shafts; the mist without structure is the legacy fog formula, capped, and sky texels carry the
// distance 10^7; bloom's glow is the soft-knee extract blurred six times; a broken ssao.fs in the override folder turns only the occlusion off.
#include "GLTestContext.h"
#include "render/KRBloom.h"
#include "render/KRPostProcessing.h"
#include "render/KRSSAO.h"
#include "render/KRVolumetricLight.h"
#include "render/KRVolumetricMist.h"
#include "rhi/KREmbeddedShaders.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kNear = 0.5f;
constexpr float kFar = 10000.0f;

// The window depth of a view distance z for the planes above.
float depthOf(float z)
{
    return (kFar - kNear * kFar / z) / (kFar - kNear);
}

std::unique_ptr<KRRhiTexture> depthTexture(KRRhiDevice& device, int width, int height, const std::function<float(int, int)>& depthAt)
{
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::Depth24;
    desc.width = width;
    desc.height = height;
    desc.usage = KRRhiUsageSampled | KRRhiUsageDepth;
    desc.sampler.minFilter = desc.sampler.magFilter = 0;
    auto texture = device.createTexture(desc, "test depth");
    std::vector<float> depths(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) depths[static_cast<std::size_t>(y * width + x)] = depthAt(x, y);
    texture->upload(0, 0, depths.data(), depths.size() * sizeof(float));
    return texture;
}

// The bound target's colour attachment as floats, `channels` a texel.
std::vector<float> readBound(int width, int height, GLenum format, int channels, GLenum attachment = GL_COLOR_ATTACHMENT0)
{
    std::vector<float> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels));
    glReadBuffer(attachment);
    glReadPixels(0, 0, width, height, format, GL_FLOAT, values.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return values;
}

} // namespace

class PostEffectsRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(16, 16, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
    }
    KRRhiDevice& device() { return m_gl->device(); }

    std::unique_ptr<krtest::GLTestContext> m_gl;
};

TEST_F(PostEffectsRender, OcclusionLeavesSkyAndFarPixelsAtExactlyOne)
{
    // Left half sky, right half 700 units away: beyond the 600-unit fade.
    auto depth = depthTexture(device(), 64, 32, [](int x, int) { return x < 32 ? 1.0f : depthOf(700.0f); });
    KRSSAO ssao(device(), 64, 32, "base");
    const glm::mat4 projection = glm::perspective(glm::radians(70.0f), 2.0f, kNear, kFar);
    ssao.process(*depth, projection, glm::mat4(1.0f), kNear, kFar, 0.5f, 1.0f);
    for (float value : readBound(16, 8, GL_RED, 1)) ASSERT_EQ(value, 1.0f);

    // A step from 20 to 22 units: the far side beside the step is occluded, by 35 % at most.
    auto step = depthTexture(device(), 64, 32, [](int x, int) { return depthOf(x < 32 ? 20.0f : 22.0f); });
    ssao.process(*step, projection, glm::mat4(1.0f), kNear, kFar, 0.5f, 4.0f);
    const std::vector<float> stepped = readBound(16, 8, GL_RED, 1);
    EXPECT_LT(*std::min_element(stepped.begin(), stepped.end()), 0.99f);
    EXPECT_GE(*std::min_element(stepped.begin(), stepped.end()), 0.65f - 1e-3f);
}

TEST_F(PostEffectsRender, TheCompositeDarkensByFifteenPercentAtMost)
{
    KRPostProcessing post(device(), 16, 16, "base");
    post.setHDR(false, 1.0f);
    post.setColorCorrection(1.0f, 0.0f);
    post.setDepthOfField(false, 0.0f, 1.0f, 0.0f);
    post.setSSAO(true, 0.5f, 50.0f);
    ASSERT_NE(post.ssao(), nullptr);
    KRPostProcessing::AreaFogData planes;
    planes.nearPlane = kNear;
    planes.farPlane = kFar;
    post.setAreaFogData(planes);
    post.setViewProjection(glm::perspective(glm::radians(70.0f), 1.0f, kNear, kFar), glm::mat4(1.0f));
    // Thin posts just in front of a wall: creases everywhere.
    std::vector<std::uint8_t> grey(16 * 16 * 4, 200);
    post.beginScene(glm::vec4(0.0f));
    post.sceneColour()->upload(0, 0, grey.data(), grey.size());
    std::vector<float> depths(16 * 16);
    for (int i = 0; i < 256; ++i) depths[static_cast<std::size_t>(i)] = depthOf(((i % 16 + i / 16) % 3 == 0) ? 58.0f : 60.0f);
    post.sceneDepth()->upload(0, 0, depths.data(), depths.size() * sizeof(float));
    post.endScene(false, 0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<std::uint8_t> frame = m_gl->readWindow();
    int darkened = 0;
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        ASSERT_GE(frame[i + 1] + 1, static_cast<int>(std::floor(200 * 0.85f))) << "texel " << i / 4;
        darkened += frame[i + 1] < 199 ? 1 : 0;
    }
    EXPECT_GT(darkened, 0);
}

TEST_F(PostEffectsRender, ASunBehindTerrainCastsNoShafts)
{
    KRVolumetricLight light(device(), 32, 32, "base");
    std::vector<std::uint8_t> dark(32 * 32 * 4, 10);
    KRRhiTextureDesc colourDesc;
    colourDesc.width = colourDesc.height = 32;
    auto colour = device().createTexture(colourDesc, "test colour");
    colour->upload(0, 0, dark.data(), dark.size());
    auto terrain = depthTexture(device(), 32, 32, [](int, int) { return depthOf(300.0f); });
    light.process(*terrain, *colour, {0.0f, 0.5f}, glm::vec3(1.0f), 1.0f, 0.0f, nullptr, 1.0f);
    for (float value : readBound(16, 16, GL_RGB, 3)) ASSERT_EQ(value, 0.0f);

    auto sky = depthTexture(device(), 32, 32, [](int, int) { return 1.0f; });
    light.process(*sky, *colour, {0.0f, 0.5f}, glm::vec3(1.0f), 1.0f, 0.0f, nullptr, 1.0f);
    const std::vector<float> open = readBound(16, 16, GL_RGB, 3);
    EXPECT_GT(*std::max_element(open.begin(), open.end()), 0.05f);
}

TEST_F(PostEffectsRender, MistWithoutStructureIsTheLegacyFormulaCapped)
{
    KRRhiTextureDesc weightDesc;
    weightDesc.kind = KRRhiTexture2DArray;
    weightDesc.format = KRRhiFormat::R8;
    weightDesc.width = weightDesc.height = 4;
    std::vector<std::uint8_t> full(16, 255);
    auto weights = device().createTexture(weightDesc, "test fog weights");
    weights->upload(0, 0, full.data(), full.size());

    const glm::vec3 camera(512.0f, 30.0f, 512.0f);
    const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, kNear, kFar);
    const glm::mat4 view = glm::lookAt(camera, camera + glm::vec3(0.0f, -0.3f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    KRPostProcessing::AreaFogData fog;
    fog.areaFogEnabled = true;
    fog.numFogZones = 1;
    fog.fogWeightTexture = weights.get();
    fog.fogColors[0] = glm::vec3(0.5f, 0.6f, 0.7f);
    fog.fogTransparencies[0] = 300.0f;
    fog.fogAltitudes[0] = 60.0f;
    fog.terrainWidth = fog.terrainHeight = 64.0f;
    fog.tileWidth = 16.0f;
    fog.heightmapScale = 4.0f;
    fog.cameraPos = camera;
    fog.nearPlane = kNear;
    fog.farPlane = kFar;
    fog.inverseViewProjection = glm::inverse(projection * view);

    // The bottom half looks at ground 80 units away, the top half at the sky.
    auto depth = depthTexture(device(), 16, 16, [](int, int y) { return y < 8 ? depthOf(80.0f) : 1.0f; });
    KRVolumetricMist mist(device(), 16, 16, "base");
    for (float limit : {255.0f, 20.0f}) {
        SCOPED_TRACE(limit);
        fog.fogLimits[0] = limit;
        mist.process(*depth, fog, 12, 3.0f);
        const std::vector<float> colour = readBound(8, 8, GL_RGBA, 4);
        const std::vector<float> distance = readBound(8, 8, GL_RED, 1, GL_COLOR_ATTACHMENT1);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * 8 + x);
                const glm::vec2 uv((x + 0.5f) / 8.0f, (y + 0.5f) / 8.0f);
                if (y >= 4) {
                    EXPECT_EQ(distance[i], 1.0e7f) << x << ", " << y;
                    continue;
                }
                const glm::vec4 clip(uv * 2.0f - 1.0f, depthOf(80.0f) * 2.0f - 1.0f, 1.0f);
                const glm::vec4 world = fog.inverseViewProjection * clip;
                const glm::vec3 end = glm::vec3(world) / world.w;
                const float length = glm::distance(end, camera);
                const float a = (60.0f - end.y) / 4.0f;
                const float b = (60.0f - camera.y) / 4.0f;
                const float value = (a + b) * (length * 16.0f + 150.0f) / 300.0f;
                const float density = std::min(std::clamp(value, 0.0f, limit) / 255.0f, 1.0f);
                EXPECT_NEAR(distance[i], length, length * 1e-3f) << x << ", " << y;
                EXPECT_NEAR(colour[i * 4 + 3], density, 2e-3f) << x << ", " << y;
                EXPECT_NEAR(colour[i * 4 + 2], 0.7f * density, 2e-3f) << x << ", " << y;
            }
        }
    }
}

namespace {

// One 9-tap Gaussian pass of the bloom along an axis, clamped at the edges.
std::vector<glm::vec3> bloomBlurReference(const std::vector<glm::vec3>& source, int width, int height, bool horizontal)
{
    static constexpr float kWeights[5] = {0.227027f, 0.1945946f, 0.1216216f, 0.054054f, 0.016216f};
    std::vector<glm::vec3> out(source.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            glm::vec3 sum(0.0f);
            for (int k = -4; k <= 4; ++k) {
                const int sx = horizontal ? std::clamp(x + k, 0, width - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, height - 1);
                sum += source[static_cast<std::size_t>(sy * width + sx)] * kWeights[std::abs(k)];
            }
            out[static_cast<std::size_t>(y * width + x)] = sum;
        }
    }
    return out;
}

} // namespace

TEST_F(PostEffectsRender, BloomGlowMatchesTheSoftKneeExtractBlurredSixTimes)
{
    // A 32 x 32 HDR scene in 2 x 2 blocks (so the half-size extract reads one block each): a dim
    // ground, a block exactly at the threshold and two blocks above it.
    constexpr float kThreshold = 1.0f;
    const auto blockColour = [](int bx, int by) {
        if (bx == 4 && by == 4) return glm::vec3(30.0f, 20.0f, 10.0f);
        if (bx == 11 && by == 9) return glm::vec3(0.5f, 2.0f, 0.25f);
        if (bx == 8 && by == 2) return glm::vec3(kThreshold, 0.5f, 0.5f);
        return glm::vec3(0.6f, 0.7f, 0.9f);
    };
    std::vector<float> texels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const glm::vec3 c = blockColour(x / 2, y / 2);
            texels.insert(texels.end(), {c.r, c.g, c.b, 1.0f});
        }
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA32F;
    desc.width = desc.height = 32;
    desc.sampler.minFilter = desc.sampler.magFilter = 0;
    auto scene = device().createTexture(desc, "test HDR scene");
    scene->upload(0, 0, texels.data(), texels.size() * sizeof(float));

    KRBloom bloom(device(), 32, 32, "base");
    ASSERT_EQ(bloom.blurSize(), glm::ivec2(16, 16));
    ASSERT_NE(bloom.process(*scene, kThreshold), nullptr);
    const std::vector<float> glow = readBound(16, 16, GL_RGB, 3);

    std::vector<glm::vec3> reference(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const glm::vec3 c = blockColour(x, y);
            const float brightness = std::max({c.r, c.g, c.b});
            const float excess = brightness - kThreshold;
            reference[static_cast<std::size_t>(y * 16 + x)] = excess > 0.0f ? c * (excess / (excess + 1.0f) / brightness) : glm::vec3(0.0f);
        }
    EXPECT_EQ(reference[2 * 16 + 8], glm::vec3(0.0f)) << "at the threshold nothing glows";
    EXPECT_EQ(reference[9 * 16 + 11], glm::vec3(0.5f, 2.0f, 0.25f) * (0.5f / 2.0f)) << "threshold + 1 gives half, over the brightness";
    for (int pass = 0; pass < 6; ++pass) reference = bloomBlurReference(reference, 16, 16, pass % 2 == 0);
    float peak = 0.0f;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const float expected = reference[i][c];
            peak = std::max(peak, expected);
            ASSERT_NEAR(glow[i * 3 + static_cast<std::size_t>(c)], expected, 2e-3f + expected * 4e-3f) << "texel " << i << " channel " << c;
        }
    }
    EXPECT_GT(peak, 0.01f) << "the bright block shows through the blur";
}

// The shader override folder is read once per process, so this test is a suite of its own,
// which ctest runs in a process of its own.
class PostEffectsOverrideRender : public PostEffectsRender {};

TEST_F(PostEffectsOverrideRender, ABrokenOcclusionShaderInTheOverrideFolderTurnsOnlyItOff)
{
    krtest::TempDirectory overrides;
    krtest::writeFile(overrides / "ssao.fs", "#version 410 core\nthis is not GLSL\n");
    krtest::ScopedEnvironment environment;
    environment.set("VKR_SHADER_DIR", overrides.path().string());
    if (KR::EmbeddedShaders::overrideDir() != overrides.path().string()) {
        GTEST_SKIP() << "the override folder was read earlier in this process; run this suite on its own";
    }
    KRPostProcessing post(device(), 16, 16, "base");
    post.setSSAO(true, 0.5f, 1.0f);
    post.setVolumetricLight(true, 0.6f, 0.0f);
    post.setVolumetricMist(true, 8);
    EXPECT_EQ(post.ssao(), nullptr);
    EXPECT_NE(post.volumetricLight(), nullptr);
    EXPECT_NE(post.volumetricMist(), nullptr);
    post.beginScene(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    post.endScene(false, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
