// Model previews on a recording device: the framing sphere of a whole model and of its top slice,
// the canvas and studio pass, and the request cycle's delay, single render and failures.
#include "render/KRModelPreview.h"

#include <gtest/gtest.h>

#include "rhi/ShaderProgram.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

namespace model_preview_test {

std::vector<Vertex> at(std::initializer_list<glm::vec3> positions)
{
    std::vector<Vertex> vertices;
    for (const glm::vec3& p : positions) {
        Vertex vertex;
        vertex.position = p;
        vertices.push_back(vertex);
    }
    return vertices;
}

class ModelPreview : public testing::Test {
protected:
    int passesLabelled(const char* label) const
    {
        int count = 0;
        for (const auto& pass : device.passes) count += pass.desc.label && std::string(pass.desc.label) == label;
        return count;
    }

    krtest::RecordingDevice device;
    krtest::ModelDeviceScope models{device};
    krtest::TempDirectory folder;
};

TEST_F(ModelPreview, TheCameraFitsTheWholeModelOrItsTopSlice)
{
    struct Case {
        const char* what;
        std::vector<Vertex> vertices;
        int mode;
        glm::vec3 centre;
        float radius;
    };
    const Case cases[] = {
        {"no vertices", {}, 0, {0, 0, 0}, 0.0f},
        {"one point", at({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}), 0, {1, 2, 3}, 0.001f},
        {"whole", at({{0, 0, 0}, {2, 10, 0}, {0, 5, 4}}), 0, {1, 5, 2}, 0.5f * std::sqrt(4.0f + 100.0f + 16.0f)},
        {"top slice from 8.4 up", at({{0, 0, 0}, {2, 8.4f, 0}, {0, 10, 2}, {4, 8.3f, 4}}), 1, {1, 9.2f, 1},
         0.5f * std::sqrt(4.0f + 1.6f * 1.6f + 4.0f)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < c.vertices.size(); ++i) indices.push_back(i);
        KRGeometry geometry(c.vertices, indices, nullptr, "ui");
        const KRPreviewFraming framing = krFrameModelShot(geometry, {c.mode, 0.0f});
        EXPECT_NEAR(framing.radius, c.radius, 1e-5f) << c.what;
        EXPECT_NEAR(glm::length(framing.centre - c.centre), 0.0f, 1e-5f) << c.what;
    }
}

TEST_F(ModelPreview, ARequestRendersOnceAQuarterSecondAfterItLastChanged)
{
    const std::string path = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "RAPTOR.CAR").string();
    KRModelPreview preview;
    for (double t = 0.0; t < 0.24; t += 0.02) {
        preview.request(path, t);
        preview.update(device, t);
    }
    EXPECT_FALSE(preview.done()) << "repeating the request does not restart the delay, but 0.25 s have not passed";
    preview.request(path, 0.26);
    preview.update(device, 0.26);
    ASSERT_TRUE(preview.done());
    EXPECT_FALSE(preview.failed());
    preview.update(device, 0.5);
    EXPECT_EQ(passesLabelled("Model preview"), 1) << "rendered once";
    const auto canvas = device.last("Model preview");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->desc.width, 512);
    EXPECT_EQ(canvas->desc.format, KRRhiFormat::RGBA8);
    EXPECT_EQ(device.rebinds.size(), 1u) << "the menu's target is bound again";
    const KRRhiPassDesc& pass = device.passes.back().desc;
    EXPECT_EQ(pass.color[0].clear, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(device.targets.back().depthFormat, KRRhiFormat::Depth24);

    preview.request("", 1.0);
    EXPECT_FALSE(canvas->alive) << "an empty request releases the canvas";
    EXPECT_EQ(preview.image(), nullptr);
}

TEST_F(ModelPreview, MissingOrBrokenModelsFailWithoutThrowing)
{
    KRModelPreview preview;
    preview.request((folder / "NONE.CAR").string(), 0.0);
    preview.update(device, 1.0);
    EXPECT_TRUE(preview.failed());
    EXPECT_EQ(device.last("Model preview"), nullptr) << "the canvas is not touched";

    const std::string broken = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "BROKEN.CAR", 200).string();
    preview.request(broken, 2.0);
    EXPECT_FALSE(preview.failed()) << "a new request starts again";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(preview.renderNow(device));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ModelPreview] Could not load " + broken + ": "), std::string::npos) << log;
    EXPECT_TRUE(preview.failed());
}

} // namespace model_preview_test
