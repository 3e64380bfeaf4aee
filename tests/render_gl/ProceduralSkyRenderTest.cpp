// The procedural sky on OpenGL without clouds: chosen pixels against a CPU reference of the
// gradient, the sun glow, the skyline, the horizon band and the aureole; the sky stays within 1.0
// in LDR and 2.0 in HDR.
#include "GLTestContext.h"
#include "platform/Camera.h"
#include "render/KRProceduralSky.h"
#include "support/ScopedValue.h"
#include "world/core/KRGeometry.h"

#include <epoxy/gl.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSide = 32;

float smooth(float e0, float e1, float x)
{
    if (e0 == e1) return x < e0 ? 0.0f : 1.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float luminance(glm::vec3 c) { return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f)); }

glm::vec3 sunExtinction(float sinElevation)
{
    const float airMass = 1.0f / std::max(sinElevation + 0.15f, 0.05f);
    const glm::vec3 k(0.018f, 0.045f, 0.11f);
    return glm::exp(-k * airMass) / glm::exp(-k);
}

glm::vec3 aureole(float cosAngle, float sinSun, glm::vec3 sunColour)
{
    const float forward = std::max(std::clamp(cosAngle, -1.0f, 1.0f), 0.0f);
    const float halo = std::pow(forward, 256.0f) * 1.2f + std::pow(forward, 24.0f) * 0.25f;
    return glm::min(sunColour * sunExtinction(std::max(sinSun, 0.0f)) * halo * smooth(-0.10f, 0.05f, sinSun), glm::vec3(2.0f));
}

float horizonRing(float s)
{
    const float ring = 1.0f - smooth(0.0f, 0.30f, s);
    return std::max(1.0f - smooth(0.0f, 0.14f, s), ring * ring);
}

// The sky of a clear day for a view ray, before the final clamp.
glm::vec3 clearSky(glm::vec3 rd, glm::vec3 sky, glm::vec3 horizonColour, glm::vec3 sun, glm::vec3 sunColour)
{
    const glm::vec3 zenith = glm::clamp(glm::mix(glm::vec3(luminance(sky)), sky, 1.4f), 0.0f, 1.0f);
    const glm::vec3 horizon = glm::mix(sky, glm::vec3(0.75f, 0.82f, 0.92f), 0.3f);
    glm::vec3 colour = glm::mix(horizon, zenith, 1.0f - std::exp(-6.0f * std::max(rd.y, 0.0f)));
    const float k = std::max(glm::dot(rd, sun), 0.0f);
    colour += sunColour * glm::vec3(1.0f, 0.9f, 0.7f) * std::pow(k, 8.0f) * 0.15f + sunColour * std::pow(k, 64.0f) * 0.25f;
    if (rd.y < 0.0f) colour = glm::mix(colour, horizon * 0.5f, smooth(0.0f, -0.25f, rd.y));
    colour = glm::mix(colour, horizonColour, horizonRing(rd.y));
    return colour + aureole(glm::dot(rd, sun), sun.y, sunColour);
}

} // namespace

class ProceduralSkyRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(8, 8, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRRhiTextureDesc desc;
        desc.format = KRRhiFormat::RGBA32F;
        desc.width = desc.height = kSide;
        desc.usage = KRRhiUsageColor | KRRhiUsageSampled;
        m_colour = m_gl->device().createTexture(desc, "sky frame");
        m_colour->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, kSide, kSide));
        KRRhiRenderTargetDesc target;
        target.colorCount = 1;
        target.color[0].texture = m_colour.get();
        target.depthFormat = KRRhiFormat::Depth24;
        m_target = m_gl->device().createRenderTarget(target, "sky frame");
    }

    std::vector<glm::vec4> draw(KRProceduralSky& sky, const Camera& camera)
    {
        KRRhiPassDesc pass;
        pass.target = m_target.get();
        pass.color[0].load = KRRhiLoadClear;
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        sky.Render(camera);
        std::vector<glm::vec4> pixels(kSide * kSide);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_FLOAT, pixels.data());
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<KRRhiTexture> m_colour;
    std::unique_ptr<KRRhiRenderTarget> m_target;
};

TEST_F(ProceduralSkyRender, ChosenPixelsMatchTheClearSkyReference)
{
    KRProceduralSky sky(m_gl->device(), "shaders");
    sky.setSkyColor({90.0f, 140.0f, 220.0f, 1.0f});
    sky.horizonColor = {0.7f, 0.6f, 0.5f};
    sky.setCloudCoverage(0.0f);
    const glm::vec3 sun = glm::normalize(glm::vec3(0.1f, 0.25f, 1.0f));
    sky.setSunDirection(sun);
    const glm::vec3 sunColour(1.0f, 0.9f, 0.8f);
    sky.setSunColor(sunColour);
    Camera camera(glm::vec3(100.0f, 20.0f, 100.0f), glm::radians(90.0f), 1.0f, 0.5f, 1000.0f);
    camera.setOrientation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    const std::vector<glm::vec4> pixels = draw(sky, camera);

    glm::mat4 rotation = glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
    rotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat4 inverse = glm::inverse(camera.projection * rotation);
    const glm::vec3 skyColour = glm::vec3(90.0f, 140.0f, 220.0f) / 255.0f;
    for (const glm::ivec2 at : {glm::ivec2(16, 31), glm::ivec2(16, 16), glm::ivec2(3, 14), glm::ivec2(20, 2), glm::ivec2(19, 20),
                                glm::ivec2(18, 19), glm::ivec2(30, 24)}) {
        const glm::vec2 ndc = (glm::vec2(at) + 0.5f) / float(kSide) * 2.0f - 1.0f;
        const glm::vec4 w = inverse * glm::vec4(ndc, 1.0f, 1.0f);
        const glm::vec3 rd = glm::normalize(glm::vec3(w) / w.w);
        const glm::vec3 expected = glm::clamp(clearSky(rd, skyColour, sky.horizonColor, sun, sunColour), 0.0f, 1.0f);
        const glm::vec4 actual = pixels[static_cast<std::size_t>(at.y * kSide + at.x)];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 2e-3f) << "pixel " << at.x << ", " << at.y << " channel " << c;
        EXPECT_EQ(actual.a, 1.0f);
    }
}

TEST_F(ProceduralSkyRender, AtMostOneInLdrAndTwoInHdr)
{
    KRProceduralSky sky(m_gl->device(), "shaders");
    sky.setCloudCoverage(0.0f);
    sky.setSunDirection({0.0f, 0.3f, 1.0f});
    sky.setSunColor(glm::vec3(4.0f));
    Camera camera(glm::vec3(0.0f), glm::radians(60.0f), 1.0f, 0.5f, 1000.0f);
    camera.setOrientation(glm::normalize(glm::vec3(0.0f, 0.3f, 1.0f)), {0.0f, 1.0f, 0.0f});
    for (bool hdr : {false, true}) {
        SCOPED_TRACE(hdr ? "HDR" : "LDR");
        krtest::ScopedValue<bool> mode(KRGeometry::s_global_hdr_enabled, hdr);
        float brightest = 0.0f;
        for (const glm::vec4& p : draw(sky, camera)) brightest = std::max({brightest, p.r, p.g, p.b});
        EXPECT_EQ(brightest, hdr ? 2.0f : 1.0f);
    }
}
