// The IBL processor on a recording device: its tables and face targets, the six steps of a pass
// (irradiance, then one prefiltered level each) turning image-based light on when the pass ends,
// and the binding of the three tables.
#include "support/RecordingDevice.h"

#include "render/KRIBLProcessor.h"
#include "rhi/ShaderProgram.h"

#include <gtest/gtest.h>

namespace {

using krtest::RecordingDevice;

TEST(IBLProcessor, StepsRunWithoutAFullProcessingAndTheSixthEndsThePassTurningTheLightOn)
{
    RecordingDevice device;
    KRIBLProcessor processor(device, "base");
    EXPECT_EQ(device.programs[0]->desc.vertex, "base/shaders/ibl_cubemap.vs");
    EXPECT_EQ(device.last("IBL prefiltered")->desc.mipLevels, 5);
    EXPECT_EQ(device.last("IBL irradiance")->desc.width, 32);
    std::unique_ptr<KRRhiTexture> first = device.createTexture({}, "first");
    std::unique_ptr<KRRhiTexture> second = device.createTexture({}, "second");
    for (int step = 0; step < 6; ++step) {
        EXPECT_EQ(processor.processEnvironmentMapStep(step == 0 ? *first : *second, 128), step == 5) << step;
        EXPECT_EQ(processor.processed(), step == 5);
        // Every step convolves six faces, all from the cube given at the first step.
        EXPECT_EQ(device.draws.size(), static_cast<std::size_t>(step + 1) * 6);
    }
    EXPECT_EQ(device.programs[1]->boundTexture("environmentMap"), first.get());
    EXPECT_EQ(device.programs[1]->last("roughness"), std::vector<float>{1.0f});
    EXPECT_FALSE(processor.processEnvironmentMapStep(*second, 128));
}

TEST(IBLProcessor, BindSetsTheThreeUnitsAndBindsEachTableThereIs)
{
    RecordingDevice device;
    KRIBLProcessor processor(device, "base");
    ShaderProgram program(device, "a.vs", "a.fs", "", "");
    processor.bind(program, 13, 14, 15);
    const auto& recorded = *device.programs.back();
    EXPECT_EQ(recorded.last("irradianceMap"), std::vector<float>{13});
    EXPECT_EQ(recorded.last("brdfLUT"), std::vector<float>{15});
    EXPECT_EQ(recorded.boundTexture("prefilteredMap"), processor.prefiltered());
    EXPECT_EQ(recorded.boundTexture("brdfLUT"), nullptr); // no table made yet
    processor.generateBRDFLUT();
    processor.bind(program, 13, 14, 15);
    EXPECT_EQ(recorded.boundTexture("brdfLUT"), processor.brdfTable());
}

} // namespace
