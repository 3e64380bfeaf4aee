// The celestial body renderer with generated legacy models on the recording device: where the body
// stands and how it faces the camera, what its model measures, when it falls back, and how it draws.
#include "render/KRMoonRenderer.h"

#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/Camera.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>

using krtest::LegacyCarWriter;
using krtest::RecordingDevice;
using krtest::TempDirectory;

namespace {

Camera moonCamera(float far)
{
    Camera camera(glm::vec3(5.0f, 20.0f, -7.0f), 1.0f, 16.0f / 9.0f, 0.5f, far);
    camera.setOrientation(glm::vec3(0.0f, 0.0f, 1.0f), {0.0f, 1.0f, 0.0f});
    return camera;
}

std::shared_ptr<V2CarFile> loadQuietly(const std::filesystem::path& path)
{
    testing::internal::CaptureStdout();
    auto model = std::make_shared<V2CarFile>(path.string());
    testing::internal::GetCapturedStdout();
    return model;
}

} // namespace

TEST(MoonRenderer, PlacementDistanceAndBasis)
{
    struct Case {
        float far;
        glm::vec3 direction;
        float distance;
    };
    const float halfExtent = 4.0f;
    for (const Case& c : {Case{10000.0f, {0.0f, 0.3f, 1.0f}, 6000.0f}, Case{5000.0f, {0.0f, 0.3f, 1.0f}, 4500.0f},
                          Case{10000.0f, {0.0f, 1.0f, 0.0f}, 6000.0f}, Case{10000.0f, {-0.6f, -0.2f, 0.3f}, 6000.0f}}) {
        SCOPED_TRACE(testing::Message() << c.far << " toward " << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        const Camera camera = moonCamera(c.far);
        const glm::vec3 d = glm::normalize(c.direction);
        const glm::mat4 m = KRMoonRenderer::placement(camera, d, 5.6f, halfExtent);
        const float scale = c.distance * std::tan(2.8f * glm::pi<float>() / 180.0f) / halfExtent;
        const glm::vec3 position = glm::vec3(m[3]) - camera.position;
        EXPECT_NEAR(glm::length(position), c.distance, 0.01f);
        EXPECT_NEAR(glm::dot(glm::normalize(position), d), 1.0f, 1e-5f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(glm::length(glm::vec3(m[axis])), scale, scale * 1e-5f) << "axis " << axis;
            EXPECT_NEAR(glm::dot(glm::vec3(m[axis]), glm::vec3(m[(axis + 1) % 3])), 0.0f, scale * scale * 1e-5f);
        }
        EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(m[2])), -d), 1.0f, 1e-5f) << "the model faces the camera";
    }
}

TEST(MoonRenderer, MeasuresItsModelAndFallsBackWithoutOne)
{
    RecordingDevice device;
    krtest::ModelDeviceScope models(device);
    TempDirectory folder;
    struct Case {
        LegacyCarWriter writer;
        float halfExtent;
    };
    const LegacyCarWriter point = LegacyCarWriter().vertex({3, 3, 3}).vertex({3, 3, 3}).vertex({3, 3, 3}).face(0, 1, 2).texture(1);
    for (const Case& c : {Case{LegacyCarWriter::celestialDisc(10.0f), 20.0f}, Case{point, 1.0f}}) {
        const auto model = loadQuietly(c.writer.writeTo(folder / "BODY.CAR"));
        testing::internal::CaptureStdout();
        KRMoonRenderer body(device, model, "shaders");
        EXPECT_NE(testing::internal::GetCapturedStdout().find("[Moon] Using model-based moon: "), std::string::npos);
        EXPECT_TRUE(body.usable());
        EXPECT_FLOAT_EQ(body.halfExtent(), c.halfExtent) << "the loader doubles legacy units";
    }

    testing::internal::CaptureStdout();
    KRMoonRenderer none(device, nullptr, "shaders");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Moon] No moon model supplied \xE2\x80\x94 falling back to the procedural disc\n");
    EXPECT_FALSE(none.usable());

    device.refuseProgramsNaming = "moon.fs";
    const auto model = loadQuietly(LegacyCarWriter::celestialDisc(10.0f).writeTo(folder / "B.CAR"));
    testing::internal::CaptureStdout();
    KRMoonRenderer broken(device, model, "shaders");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Moon] Failed to build moon shader: "), std::string::npos);
    EXPECT_FALSE(broken.usable());
    V2CarFilePreloader preloader;
    testing::internal::CaptureStdout();
    EXPECT_EQ(KRMoonRenderer::load(device, preloader, (folder / "B.CAR").string(), "shaders", 5.6f), nullptr);
    EXPECT_EQ(KRMoonRenderer::load(device, preloader, (folder / "MISSING.CAR").string(), "shaders", 5.6f), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST(MoonRenderer, DrawsBlendedOrAdditiveAndNothingWhenFaded)
{
    RecordingDevice device;
    krtest::ModelDeviceScope models(device);
    TempDirectory folder;
    V2CarFilePreloader preloader;
    testing::internal::CaptureStdout();
    const auto body = KRMoonRenderer::load(device, preloader,
                                           LegacyCarWriter::celestialDisc(10.0f).writeTo(folder / "MOON.CAR").string(),
                                           "shaders", 5.6f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->apparentDiameter, 5.6f);
    const Camera camera = moonCamera(10000.0f);

    struct Case {
        float opacity;
        glm::vec3 direction;
        bool raw;
        bool drawn;
    };
    for (const Case& c : {Case{1.0f, {0, 0.2f, 1}, false, true}, Case{0.5f, {0, 0.2f, 1}, true, true},
                          Case{0.001f, {0, 0.2f, 1}, false, false}, Case{1.0f, {0, 0, 5e-5f}, false, false}}) {
        SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << " raw " << c.raw);
        device.draws.clear();
        body->opacity = c.opacity;
        body->raw = c.raw;
        body->render(camera, c.direction);
        const RecordingDevice::Draw* draw = device.drawWith("moon.fs");
        ASSERT_EQ(draw != nullptr, c.drawn);
        if (!c.drawn) {
            continue;
        }
        EXPECT_EQ(draw->instanceCount, 1);
        const KRRhiFixedFunction& state = *draw->pipeline.fixedFunction;
        EXPECT_TRUE(state.depth.test);
        EXPECT_FALSE(state.depth.write);
        EXPECT_EQ(state.cull, 0);
        EXPECT_EQ(state.dstColor, c.raw ? KRRhiBlendFactor::One : KRRhiBlendFactor::OneMinusSrcAlpha);
        EXPECT_EQ(state.srcAlpha, c.raw ? KRRhiBlendFactor::Zero : KRRhiBlendFactor::One) << "raw keeps the target's alpha";
        const auto& program = *dynamic_cast<const krtest::RecordingProgram*>(draw->pipeline.program);
        EXPECT_EQ(program.last("moonOpacity"), std::vector<float>{c.opacity});
        EXPECT_EQ(program.last("moonRaw"), std::vector<float>{c.raw ? 1.0f : 0.0f});
    }
}
