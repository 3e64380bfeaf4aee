// Light beams on a recording device: the cone and glare geometry made once, two additive shells a
// lit beam and a glare only for an eye inside the spill, and nothing for lights without a beam.
#include "render/KRLightBeamRenderer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "render/core/KRDynamicLights.h"
#include "rhi/ShaderProgram.h"
#include "support/RecordingDevice.h"

namespace light_beam_renderer_test {

using krtest::RecordingDevice;
using krtest::RecordingProgram;

KRLightSource torch(const glm::vec3& position, const glm::vec3& direction)
{
    KRLightSource light;
    light.kind = 1;
    light.position = position;
    light.direction = direction;
    light.color = {1.0f, 0.5f, 0.25f};
    light.intensity = 2.0f;
    light.range = 100.0f;
    light.innerConeDegrees = 10.0f;
    light.outerConeDegrees = 20.0f;
    light.beamVisible = true;
    light.beamIntensity = 0.5f;
    return light;
}

class LightBeams : public testing::Test {
protected:
    void SetUp() override { KRDynamicLights::clear(); }
    void TearDown() override { KRDynamicLights::clear(); }

    const RecordingProgram* program(std::string_view fragment) const
    {
        for (const RecordingProgram* p : device.programs)
            if (p->desc.fragment.find(fragment) != std::string::npos) return p;
        return nullptr;
    }

    KRLightBeamRenderer::Frame frameFor(const Camera& camera) const
    {
        KRLightBeamRenderer::Frame frame;
        frame.camera = &camera;
        frame.screenWidth = 640;
        frame.screenHeight = 480;
        return frame;
    }

    RecordingDevice device;
};

TEST_F(LightBeams, ConeQuadAndFallbackDepthAreMadeOnce)
{
    KRLightBeamRenderer beams(device, "shaders");
    EXPECT_TRUE(beams.hasBeamProgram());
    EXPECT_TRUE(beams.hasGlareProgram());
    const std::vector<float> cone = KRLightBeamRenderer::coneVertices();
    ASSERT_EQ(cone.size(), 96u * 6u);
    EXPECT_EQ(device.buffersLabelled("Light beam cone"), 1);
    EXPECT_EQ(device.buffersLabelled("Light glare quad"), 1);
    for (const auto& buffer : device.buffers) {
        if (buffer->label == "Light beam cone") { EXPECT_EQ(buffer->bytes.size(), 2304u); }
        if (buffer->label == "Light glare quad") { EXPECT_EQ(buffer->bytes.size(), 32u); }
    }
    // The second segment: apex with the middle normal, then its two ring points.
    const float a = 6.28318530717959f / 32.0f;
    const float* apex = &cone[3 * 6];
    EXPECT_EQ(apex[0], 0.0f);
    EXPECT_NEAR(apex[3], 0.70710677f * std::cos(1.5f * a), 1e-6f);
    EXPECT_NEAR(apex[5], -0.70710677f, 1e-7f);
    const float* ring = &cone[4 * 6];
    EXPECT_NEAR(ring[0], std::cos(a), 1e-6f);
    EXPECT_NEAR(ring[1], std::sin(a), 1e-6f);
    EXPECT_EQ(ring[2], 1.0f);
    const auto depth = device.last("Light beam fallback depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->desc.format, KRRhiFormat::Depth24);
    EXPECT_EQ(depth->desc.width, 1);
    EXPECT_EQ(depth->writes.at(0).floats(), std::vector<float>{1.0f});
}

TEST_F(LightBeams, ALitBeamIsTwoAdditiveShellsAndAGlareForAnEyeInItsSpill)
{
    KRLightBeamRenderer beams(device, "shaders");
    KRLightSource dark = torch({0, 0, 0}, {0, 0, -1});
    dark.beamIntensity = 0.0f;
    KRLightSource hidden = torch({0, 0, 0}, {0, 0, -1});
    hidden.beamVisible = false;
    KRDynamicLights::g_held = {dark, torch({0, 10, -50}, {0, 0, 2}), hidden};
    Camera camera({0.0f, 10.0f, 0.0f}, 1.0f, 1.0f, 0.5f, 1000.0f);
    camera.SetLookAt({0.0f, 0.0f, -1.0f});

    beams.render(frameFor(camera));
    ASSERT_EQ(device.draws.size(), 3u) << "outer and inner shell of the one lit beam, then its glare";
    EXPECT_EQ(device.draws[0].vertexCount, 96);
    EXPECT_EQ(device.draws[2].vertexCount, 4);
    const KRRhiPipelineDesc& beam = device.draws[0].pipeline;
    ASSERT_TRUE(beam.fixedFunction.has_value());
    EXPECT_TRUE(beam.fixedFunction->blend);
    EXPECT_EQ(beam.fixedFunction->dstColor, KRRhiBlendFactor::One);
    EXPECT_FALSE(beam.fixedFunction->depth.write);
    EXPECT_EQ(beam.fixedFunction->depth.compare, KRRhiCompare::LessEqual);
    EXPECT_EQ(beam.layout.buffers[0].stride, 24);
    EXPECT_EQ(device.draws[2].pipeline.topology, KRRhiTopology::TriangleStrip);

    const RecordingProgram* shell = program("light_beam.fs");
    ASSERT_NE(shell, nullptr);
    const float outer = 1.0f * 2.0f * 0.5f * 0.04f;
    EXPECT_EQ(shell->last("beamColor"), (std::vector<float>{outer * 1.5f, outer * 0.75f, outer * 0.375f}))
        << "the inner shell is half as bright again";
    const std::vector<float> model = shell->last("model");
    EXPECT_NEAR(std::hypot(model[8], model[9], model[10]), 60.0f, 1e-4f) << "length 0.6 x range";
    EXPECT_NEAR(std::hypot(model[0], model[1], model[2]), 60.0f * std::tan(10.0f * 3.14159265f / 180.0f), 1e-3f)
        << "the inner shell's radius";
    EXPECT_EQ(std::vector<float>(model.begin() + 12, model.end()), (std::vector<float>{0, 10, -50, 1}));
    ASSERT_NE(shell->boundTexture("sceneDepth"), nullptr);
    EXPECT_EQ(shell->boundTexture("sceneDepth")->desc().format, KRRhiFormat::Depth24) << "the far-plane fallback";
    EXPECT_EQ(shell->last("hasSceneDepth"), std::vector<float>{0.0f});
    const RecordingProgram* glare = program("light_glare.fs");
    ASSERT_NE(glare, nullptr);
    EXPECT_EQ(glare->last("center"), (std::vector<float>{0.0f, 10.0f, -36.0f})) << "14 units toward the eye";
    EXPECT_FLOAT_EQ(glare->last("halfSize").at(0), 3.0f + 0.05f * 50.0f);
    EXPECT_FLOAT_EQ(glare->last("inCone").at(0), 1.0f);

    KRDynamicLights::g_held = {dark, hidden};
    const std::size_t draws = device.draws.size(), calls = shell->calls.size();
    beams.render(frameFor(camera));
    EXPECT_EQ(device.draws.size(), draws) << "no light with a beam: nothing drawn";
    EXPECT_EQ(shell->calls.size(), calls) << "nor any uniform written";
}

TEST_F(LightBeams, TheEyeBehindTheLampGetsNoGlare)
{
    KRLightBeamRenderer beams(device, "shaders");
    KRDynamicLights::g_held = {torch({0, 10, -50}, {0, 0, -1})};
    Camera camera({0.0f, 10.0f, 0.0f}, 1.0f, 1.0f, 0.5f, 1000.0f);
    beams.render(frameFor(camera));
    EXPECT_EQ(device.draws.size(), 2u) << "the shells only";
}

TEST_F(LightBeams, BasisStaysOrthonormalForAnyDirection)
{
    for (const glm::vec3 direction : {glm::vec3(0, 0, -2), glm::vec3(0, 5, 0), glm::vec3(0, -1, 0.001f),
                                      glm::vec3(1, 1, 1)}) {
        const glm::mat4 basis = KRLightBeamRenderer::beamBasis(torch({1, 2, 3}, direction));
        const glm::vec3 right(basis[0]), up(basis[1]), d(basis[2]);
        EXPECT_NEAR(glm::length(right), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(right, up), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(right, d), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(d, glm::normalize(direction)), 1.0f, 1e-5f);
        EXPECT_EQ(glm::vec3(basis[3]), glm::vec3(1, 2, 3));
    }
    const glm::mat4 up = KRLightBeamRenderer::beamBasis(torch({0, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(glm::vec3(up[0]), glm::vec3(0, 0, 1)) << "straight up takes the x reference axis";
}

TEST_F(LightBeams, GlareShareFollowsTheConeEdges)
{
    struct Case {
        const char* what;
        glm::vec3 eye;
        float inner, outer;
        float expected;
    };
    const float at15 = std::tan(15.0f * 3.14159265f / 180.0f);
    const float t15 = (std::cos(15.0f * 3.14159265f / 180.0f) - std::cos(20.0f * 3.14159265f / 180.0f)) /
                      (std::cos(10.0f * 3.14159265f / 180.0f) - std::cos(20.0f * 3.14159265f / 180.0f));
    const Case cases[] = {
        {"on the axis", {0, 0, 10}, 10, 20, 1.0f},
        {"at the lamp", {0, 0, 0.0005f}, 10, 20, 0.0f},
        {"behind the lamp", {0, 0, -10}, 10, 20, 0.0f},
        {"between the edges", {at15 * 10.0f, 0, 10}, 10, 20, t15 * t15 * (3.0f - 2.0f * t15)},
        {"just inside a sharp edge", {std::tan(9.9f * 3.14159265f / 180.0f) * 10.0f, 0, 10}, 10, 10.01f, 1.0f},
        {"just outside a sharp edge", {std::tan(10.1f * 3.14159265f / 180.0f) * 10.0f, 0, 10}, 10, 10.01f, 0.0f},
    };
    for (const Case& c : cases) {
        KRLightSource light = torch({0, 0, 0}, {0, 0, 1});
        light.innerConeDegrees = c.inner;
        light.outerConeDegrees = c.outer;
        EXPECT_NEAR(KRLightBeamRenderer::glareInCone(light, c.eye), c.expected, 1e-4f) << c.what;
    }
}

TEST_F(LightBeams, FailedProgramsAreLoggedAndTurnOffWhatNeedsThem)
{
    device.refuseProgramsNaming = "light_glare";
    testing::internal::CaptureStdout();
    KRLightBeamRenderer noGlare(device, "shaders");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[LightBeam] glare shader failed to load: "),
              std::string::npos);
    KRDynamicLights::g_held = {torch({0, 10, -50}, {0, 0, 1})};
    Camera camera({0.0f, 10.0f, 0.0f}, 1.0f, 1.0f, 0.5f, 1000.0f);
    noGlare.render(frameFor(camera));
    EXPECT_EQ(device.draws.size(), 2u) << "beams without their glare";

    device.refuseProgramsNaming = "light_beam";
    testing::internal::CaptureStdout();
    KRLightBeamRenderer none(device, "shaders");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[LightBeam] shader failed to load: "), std::string::npos);
    none.render(frameFor(camera));
    EXPECT_EQ(device.draws.size(), 2u) << "no beam program: nothing at all";
}

} // namespace light_beam_renderer_test
