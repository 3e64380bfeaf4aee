// Air crystals on a recording device: the fixed seed list, how many crystals a frame draws by
// density, and the night, rain, underwater and no-shaft cut-offs.
#include "render/KRAirCrystals.h"

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "support/RecordingDevice.h"

namespace air_crystals_test {

class AirCrystals : public testing::Test {
protected:
    AirCrystals()
    {
        KRRhiTextureDesc desc;
        godRays = device.createTexture(desc, "god rays");
        frame.camera = &camera;
        frame.godRays = godRays.get();
        frame.sunDirection = {0.0f, -2.0f, 0.0f};
        device.bound.viewport = {0, 0, 640, 480};
    }

    krtest::RecordingDevice device;
    std::unique_ptr<KRRhiTexture> godRays;
    Camera camera{glm::vec3(0.0f), 1.0f, 1.0f, 0.5f, 1000.0f};
    KRAirCrystals::Frame frame;
};

TEST_F(AirCrystals, SeedsComeFromTheFixedGeneratorAndAreUploadedOnce)
{
    const std::vector<glm::vec4> seeds = KRAirCrystals::seeds();
    ASSERT_EQ(seeds.size(), 32000u);
    std::uint32_t state = 0x9E3779B9u;
    state = 1664525u * state + 1013904223u;
    EXPECT_EQ(seeds[0].x, float(state >> 8) / 16777216.0f);
    state = 1664525u * state + 1013904223u;
    EXPECT_EQ(seeds[0].y, float(state >> 8) / 16777216.0f);
    EXPECT_EQ(seeds, KRAirCrystals::seeds()) << "the same list every run";
    for (const glm::vec4& seed : seeds) {
        ASSERT_GE(seed.x, 0.0f);
        ASSERT_LT(seed.w, 1.0f);
    }
    KRAirCrystals crystals(device, "base");
    ASSERT_TRUE(crystals.usable());
    EXPECT_EQ(device.buffersLabelled("Air crystal seeds"), 1);
    for (const auto& buffer : device.buffers) {
        if (buffer->label == "Air crystal seeds") { EXPECT_EQ(buffer->bytes.size(), 512000u); }
        if (buffer->label == "Air crystal quad") { EXPECT_EQ(buffer->bytes.size(), 32u); }
    }
    EXPECT_NE(device.programs.front()->desc.vertex.find("base/shaders/air_crystals.vs"), std::string::npos);
}

TEST_F(AirCrystals, DensityWeatherDaylightWaterAndShaftsDecideTheCount)
{
    struct Case {
        const char* what;
        float density, sunLevel, weather;
        bool underWater, godRays;
        int count;
    };
    const Case cases[] = {
        {"half density", 0.5f, 1.0f, 0.0f, false, true, 8000},
        {"double density", 2.0f, 1.0f, 0.0f, false, true, 32000},
        {"above double", 3.0f, 1.0f, 0.0f, false, true, 32000},
        {"off", 0.0f, 1.0f, 0.0f, false, true, 0},
        {"night", 1.0f, 0.0f, 0.0f, false, true, 0},
        {"dim sun just lit", 1.0f, 0.1f, 0.0f, false, true, 16000},
        {"dimmer sun", 1.0f, 0.099f, 0.0f, false, true, 0},
        {"full rain", 1.0f, 1.0f, 1.0f, false, true, 0},
        {"light rain", 1.0f, 1.0f, 0.5f, false, true, 16000},
        {"under water", 1.0f, 1.0f, 0.0f, true, true, 0},
        {"no shafts yet", 1.0f, 1.0f, 0.0f, false, false, 0},
    };
    KRAirCrystals crystals(device, "base");
    for (const Case& c : cases) {
        frame.density = c.density;
        frame.lighting.sunLevel = c.sunLevel;
        frame.weather = c.weather;
        frame.underWater = c.underWater;
        frame.godRays = c.godRays ? godRays.get() : nullptr;
        EXPECT_EQ(KRAirCrystals::visibleCount(frame), c.count) << c.what;
        const std::size_t before = device.draws.size();
        crystals.render(frame);
        ASSERT_EQ(device.draws.size(), before + (c.count > 0 ? 1u : 0u)) << c.what;
        if (c.count > 0) { EXPECT_EQ(device.draws.back().instanceCount, c.count) << c.what; }
    }
}

TEST_F(AirCrystals, TheDrawAddsColourKeepsAlphaAndSendsTheFrame)
{
    KRAirCrystals crystals(device, "base");
    frame.lighting.sunLevel = 0.5f;
    frame.weather = 0.2f;
    crystals.render(frame);
    ASSERT_EQ(device.draws.size(), 1u);
    const KRRhiPipelineDesc& pipeline = device.draws[0].pipeline;
    EXPECT_EQ(pipeline.topology, KRRhiTopology::TriangleStrip);
    EXPECT_EQ(device.draws[0].vertexCount, 4);
    ASSERT_TRUE(pipeline.fixedFunction.has_value());
    EXPECT_EQ(pipeline.fixedFunction->srcAlpha, KRRhiBlendFactor::Zero);
    EXPECT_EQ(pipeline.fixedFunction->dstAlpha, KRRhiBlendFactor::One);
    EXPECT_FALSE(pipeline.fixedFunction->depth.write);
    const krtest::RecordingProgram* program = device.programs.front();
    EXPECT_FLOAT_EQ(program->last("glintScale").at(0), 0.25f * 0.8f);
    EXPECT_EQ(program->last("toSun"), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(program->last("minAngularSize").at(0), 2.0f / (camera.projection[1][1] * 480.0f));
    EXPECT_EQ(program->boundTexture("godRays"), godRays.get());
    EXPECT_EQ(program->last("godRays"), std::vector<float>{2.0f});
    EXPECT_EQ(program->boundTexture("shadowMap"), nullptr) << "shadows off";
}

TEST_F(AirCrystals, AFailedProgramTurnsTheMotesOffForGood)
{
    device.refuseProgramsNaming = "air_crystals";
    testing::internal::CaptureStdout();
    KRAirCrystals crystals(device, "base");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[AirCrystals] shader failed to build, motes disabled: "),
              std::string::npos);
    EXPECT_FALSE(crystals.usable());
    EXPECT_EQ(device.buffersLabelled("Air crystal seeds"), 0);
    crystals.render(frame);
    EXPECT_TRUE(device.draws.empty());
}

} // namespace air_crystals_test
