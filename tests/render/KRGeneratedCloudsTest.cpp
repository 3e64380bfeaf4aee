// The generated-cloud renderer's layer stack and settings.
#include "render/core/KRGeneratedClouds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "render/core/KRCloudNoiseVolume.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/RecordingDevice.h"
#include "support/ScriptedClock.h"
#include "support/TempDirectory.h"

using testing::HasSubstr;

namespace {

struct RandomSourceReset {
    ~RandomSourceReset() { KRGeneratedClouds::setRandomSource(nullptr); }
};

krtest::RecordingProgram* programDrawing(const krtest::RecordingDevice& device, std::string_view fragment)
{
    for (krtest::RecordingProgram* program : device.programs)
        if (program->desc.fragment.find(fragment) != std::string::npos) return program;
    return nullptr;
}

std::vector<std::string> passLabels(const krtest::RecordingDevice& device)
{
    std::vector<std::string> labels;
    for (const auto& pass : device.passes) labels.emplace_back(pass.desc.label ? pass.desc.label : "");
    return labels;
}

// A frame bound to a 640 x 480 target.
krtest::RecordingDevice& boundTo640x480(krtest::RecordingDevice& device)
{
    device.bound.viewport = {0, 0, 640, 480};
    return device;
}

} // namespace

TEST(KRGeneratedClouds, SettingsAreKeptInTheirRanges)
{
    KRRhiNullDevice device({});
    KRGeneratedClouds clouds(device, "runtime", {});
    struct Case { float asked, scale, blend; };
    const Case cases[] = {{0.1f, 0.25f, 0.1f}, {0.5f, 0.5f, 0.5f}, {0.99f, 0.99f, 0.95f}, {2.0f, 1.0f, 0.95f}, {-1.0f, 0.25f, 0.0f}};
    for (const Case& c : cases) {
        clouds.setRenderScale(c.asked);
        clouds.setTemporalBlend(c.asked);
        EXPECT_FLOAT_EQ(clouds.renderScale(), c.scale) << c.asked;
        EXPECT_FLOAT_EQ(clouds.temporalBlend(), c.blend) << c.asked;
    }
}

TEST(KRGeneratedClouds, NineLayersKeepTheEightLowestHighestFirst)
{
    KRRhiNullDevice device({});
    std::vector<KRCloudLayer> layers = KRCloudLayer::defaultStack();
    layers.push_back(KRCloudLayer::cumulus());
    testing::internal::CaptureStdout();
    KRGeneratedClouds clouds(device, "runtime", layers);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[Sky] cloud stack has 9 layers; drawing the lowest 8"));
    ASSERT_EQ(clouds.layers().size(), 8u);
    EXPECT_EQ(clouds.layers().front().kind, KRCloudLayer::Cirrostratus) << "cirrus, the highest, is dropped";
    EXPECT_EQ(clouds.layers().back().kind, KRCloudLayer::Stratus);
    for (std::size_t i = 1; i < clouds.layers().size(); ++i)
        EXPECT_GE(clouds.layers()[i - 1].altitude, clouds.layers()[i].altitude);
}

TEST(KRGeneratedClouds, SeedZeroDrawsARandomSeedOfAtLeastOne)
{
    RandomSourceReset reset;
    KRRhiNullDevice device({});
    KRGeneratedClouds clouds(device, "runtime", {KRCloudLayer::cirrus()});
    EXPECT_EQ(clouds.composition().regime, KRSkyComposition::Layered) << "seed 1's sky before any seed is set";
    struct Case { std::uint32_t asked, drawn, stored; };
    const Case cases[] = {{0, 1, 1}, {0, 0, 1}, {0, 987654, 987654}, {42, 7, 42}};
    for (const Case& c : cases) {
        KRGeneratedClouds::setRandomSource([&c] { return c.drawn; });
        testing::internal::CaptureStdout();
        clouds.setCloudSeed(c.asked);
        const KRSkyComposition expected(c.stored);
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("[Sky] cloud seed " + std::to_string(c.stored) + ", regime " +
                              KRSkyComposition::regimeName(expected.regime) + "\n"));
        EXPECT_EQ(clouds.cloudSeed(), c.stored);
        EXPECT_EQ(clouds.composition().strength, expected.strength);
    }
}

TEST(KRGeneratedClouds, TheNoiseVolumeIsUploadedOnceAsATilingThreeDimensionalTexture)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(device, "runtime", {});
    const auto volume = device.last("Cloud noise volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(clouds.noiseVolume(), nullptr);
    EXPECT_EQ(volume->desc.kind, KRRhiTexture3D);
    EXPECT_EQ(volume->desc.format, KRRhiFormat::RG8);
    EXPECT_EQ(volume->desc.width * volume->desc.height * volume->desc.depth, 64 * 64 * 64);
    EXPECT_EQ(volume->desc.sampler.wrapS + volume->desc.sampler.wrapT + volume->desc.sampler.wrapR, 0) << "repeats";
    std::vector<std::uint8_t> expected;
    KRCloudNoiseVolume::bake(expected);
    std::vector<std::uint8_t> uploaded;
    for (const auto& write : volume->writes) {
        EXPECT_EQ(write.layer, static_cast<int>(uploaded.size() / (64 * 64 * 2))) << "slices in order";
        uploaded.insert(uploaded.end(), write.bytes.begin(), write.bytes.end());
    }
    EXPECT_EQ(uploaded, expected);
}

TEST(KRGeneratedClouds, ProgramsAreLoadedFromTheRuntimeShaderFolder)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(device, "runtime", {});
    struct Case { const char *vertex, *fragment; };
    const Case cases[] = {{"sky.vs", "sky_clouds_generated.fs"},
                          {"sky_clouds_composite.vs", "sky_clouds_composite.fs"},
                          {"postprocess.vs", "sky_clouds_resolve.fs"}};
    for (const Case& c : cases) {
        const krtest::RecordingProgram* program = programDrawing(device, c.fragment);
        ASSERT_NE(program, nullptr) << c.fragment;
        EXPECT_EQ(program->desc.vertex, "runtime/shaders/" + std::string(c.vertex));
        EXPECT_EQ(program->desc.fragment, "runtime/shaders/" + std::string(c.fragment));
    }
}

TEST(KRGeneratedClouds, ViewsDrawStraightOrOffscreenByScaleAndBlend)
{
    struct Case {
        const char* what;
        CloudView view;
        float scale, blend;
        std::vector<std::string> passes;
        const char* mainTexture; // label of the main view's cloud texture, or null
    };
    const Case cases[] = {
        {"full scale without blend", CloudViewMain, 1.0f, 0.0f, {}, nullptr},
        {"the probe never accumulates", CloudViewEnvironmentProbe, 1.0f, 0.85f, {}, nullptr},
        {"half scale without blend", CloudViewMain, 0.5f, 0.0f, {"Cloud march"}, "Cloud layer"},
        {"half scale with blend", CloudViewMain, 0.5f, 0.85f, {"Cloud march", "Cloud resolve"}, "Cloud history"},
        {"the reflection resolves but is not the main view", CloudViewWaterReflection, 1.0f, 0.85f,
         {"Cloud march", "Cloud resolve"}, nullptr},
        {"the probe at half scale marches only", CloudViewEnvironmentProbe, 0.5f, 0.85f, {"Cloud march"}, nullptr},
    };
    for (const Case& c : cases) {
        krtest::RecordingDevice device;
        KRGeneratedClouds clouds(boundTo640x480(device), "runtime", {KRCloudLayer::cirrus()});
        clouds.setRenderScale(c.scale);
        clouds.setTemporalBlend(c.blend);
        CloudFrame frame;
        frame.view = c.view;
        clouds.render(frame);
        EXPECT_EQ(passLabels(device), c.passes) << c.what;
        const auto* march = device.drawWith("sky_clouds_generated.fs");
        ASSERT_NE(march, nullptr) << c.what;
        EXPECT_EQ(march->vertexCount, 36) << c.what;
        ASSERT_TRUE(march->pipeline.fixedFunction.has_value());
        const bool straight = c.passes.empty();
        EXPECT_EQ(march->pipeline.fixedFunction->blend, straight) << c.what << ": straight draws blend premultiplied";
        EXPECT_EQ(march->pipeline.fixedFunction->depth.test, straight) << c.what;
        EXPECT_EQ(device.drawWith("sky_clouds_composite.fs") != nullptr, !straight) << c.what;
        EXPECT_EQ(device.rebinds.size(), straight ? 0u : 1u) << c.what << ": the frame's target is bound again";
        if (c.mainTexture == nullptr) {
            EXPECT_EQ(clouds.mainViewCloudTexture, nullptr) << c.what;
        } else {
            ASSERT_NE(clouds.mainViewCloudTexture, nullptr) << c.what;
            EXPECT_EQ(device.last(c.mainTexture)->desc.width, 320) << c.what;
        }
    }
}

TEST(KRGeneratedClouds, TheCompositeBlendsPremultipliedAtTheFarPlaneFromTheFinishedLayer)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(boundTo640x480(device), "runtime", {KRCloudLayer::cirrus()});
    clouds.setRenderScale(0.25f);
    clouds.render(CloudFrame{});
    const auto* composite = device.drawWith("sky_clouds_composite.fs");
    ASSERT_NE(composite, nullptr);
    const KRRhiFixedFunction& state = *composite->pipeline.fixedFunction;
    EXPECT_TRUE(state.depth.test);
    EXPECT_FALSE(state.depth.write);
    EXPECT_EQ(state.depth.compare, KRRhiCompare::LessEqual);
    EXPECT_TRUE(state.blend);
    EXPECT_EQ(state.srcColor, KRRhiBlendFactor::One);
    EXPECT_EQ(state.dstColor, KRRhiBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(state.dstAlpha, KRRhiBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(state.writeMask, 15);
    EXPECT_EQ(state.cull, 0);
    const krtest::RecordingProgram* program = programDrawing(device, "sky_clouds_composite.fs");
    EXPECT_EQ(program->boundTexture("cloudLayer"), clouds.mainViewCloudTexture);
    EXPECT_EQ(program->last("texelSize"), (std::vector<float>{1.0f / 160.0f, 1.0f / 120.0f}));
    const auto layer = device.last("Cloud layer");
    EXPECT_EQ(layer->desc.format, KRRhiFormat::RGBA16F);
    EXPECT_EQ(layer->desc.height, 120);
    EXPECT_EQ(device.passes.front().desc.color[0].load, KRRhiLoadClear);
}

TEST(KRGeneratedClouds, TheResolveStartsWithoutHistoryAndAlternatesItsTextures)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(boundTo640x480(device), "runtime", {KRCloudLayer::cirrus()});
    clouds.setRenderScale(0.5f);
    const krtest::RecordingProgram* resolve = programDrawing(device, "sky_clouds_resolve.fs");
    ASSERT_NE(resolve, nullptr);
    CloudFrame frame;
    frame.projection = glm::mat4(2.0f);
    std::vector<KRRhiTexture*> results;
    std::vector<float> validity;
    for (int i = 0; i < 3; ++i) {
        clouds.render(frame);
        results.push_back(clouds.mainViewCloudTexture);
        validity.push_back(resolve->last("historyValid").at(0));
        EXPECT_EQ(resolve->boundTexture("history") == results.back(), false) << "reads the other history";
    }
    EXPECT_EQ(validity, (std::vector<float>{0, 1, 1})) << "the first frame shows the current march alone";
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_FLOAT_EQ(resolve->last("prevViewProj").at(0), 2.0f) << "last frame's projection x view";
    EXPECT_FLOAT_EQ(resolve->last("blend").at(0), 0.85f);

    clouds.setTemporalBlend(0.5f);
    clouds.render(frame);
    EXPECT_EQ(resolve->last("historyValid").at(0), 0.0f) << "a new blend starts the history again";
    clouds.setRenderScale(0.25f);
    clouds.render(frame);
    EXPECT_EQ(resolve->last("historyValid").at(0), 0.0f) << "a new size starts the history again";
    EXPECT_EQ(clouds.viewTarget(CloudViewMain).width, 160);
}

TEST(KRGeneratedClouds, EnsureTargetMakesItsThreeTargetsOnceForASize)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(device, "runtime", {});
    KRGeneratedClouds::ViewTarget target;
    struct Case { int width, height; bool made; std::size_t objects; bool historyKept; };
    const std::size_t before = device.textures.size();
    // Layer, history 0 and history 1: a texture and a render target each.
    const Case cases[] = {{0, 4, false, 0, true}, {4, 0, false, 0, true}, {4, 4, true, 3, false},
                          {4, 4, true, 3, true}, {8, 4, true, 6, false}};
    for (const Case& c : cases) {
        target.historyValid = true;
        EXPECT_EQ(clouds.ensureTarget(target, c.width, c.height), c.made) << c.width << "x" << c.height;
        EXPECT_EQ(device.textures.size() - before, c.objects) << c.width << "x" << c.height;
        EXPECT_EQ(device.targets.size(), c.objects) << c.width << "x" << c.height;
        EXPECT_EQ(target.historyValid, c.historyKept) << c.width << "x" << c.height;
    }
    EXPECT_EQ(target.width, 8);
    int alive = 0;
    for (const auto& texture : device.textures) alive += texture->alive && texture->label != "Cloud noise volume";
    EXPECT_EQ(alive, 3) << "the 4x4 set was released";
    EXPECT_EQ(device.last("Cloud history")->desc.usage & KRRhiUsageColor, KRRhiUsageColor);
    clouds.releaseTarget(target);
    EXPECT_EQ(target.width + target.height, 0);
    EXPECT_FALSE(target.historyValid);
    EXPECT_EQ(target.layerTexture, nullptr);
}

TEST(KRGeneratedClouds, LayerUniformsCarryEachLayerWithItsLiveSeedAmountAndSlot)
{
    krtest::ScriptedClock clock(100.0);
    krtest::TempDirectory runtime;
    std::filesystem::create_directories(runtime / "tiles");
    const std::vector<std::uint8_t> greyAlpha(2 * 2 * 2, 128);
    stbi_write_png((runtime / "tiles/heap.png").string().c_str(), 2, 2, 2, greyAlpha.data(), 4);
    KRCloudLayer cumulus = KRCloudLayer::cumulus();
    cumulus.densityImage = "tiles/heap.png";
    const KRCloudLayer cirrus = KRCloudLayer::cirrus();
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(device, runtime.path(), {cumulus, cirrus});
    ASSERT_EQ(clouds.layers()[0].kind, KRCloudLayer::Cirrus) << "highest first";
    CloudFrame frame;
    frame.timeOfDay = 2;
    frame.continuousTimeOfDay = false;
    frame.weatherCover = 0.2f;
    frame.skyColor = {0.1f, 0.2f, 0.3f};
    frame.windDirection = {0.0f, 0.0f};
    clouds.render(frame);
    clock.advance(0.1);
    clouds.render(frame);
    const krtest::RecordingProgram* march = programDrawing(device, "sky_clouds_generated.fs");
    ASSERT_NE(march, nullptr);
    KRSkyComposition::Inputs night;
    night.sunHeight = -0.5f;
    night.weatherCover = 0.2f;
    night.elapsedSeconds = 0.1f;
    const KRSkyComposition composition(1);
    struct Case { std::string name; std::vector<float> value; };
    const Case cases[] = {
        {"layerCount", {2}},
        {"layers[0].altitude", {cirrus.altitude}},
        {"layers[1].slabDepth", {cumulus.slabDepth}},
        {"layers[1].marchSteps", {static_cast<float>(cumulus.marchSteps)}},
        {"layers[0].octaves", {static_cast<float>(cirrus.octaves)}},
        {"layers[0].hasDensity", {0}},
        {"layers[1].hasDensity", {1}},
        {"layers[0].amount", {composition.amount(KRCloudLayer::Cirrus, night)}},
        {"layers[1].amount", {composition.amount(KRCloudLayer::Cumulus, night)}},
        {"layers[0].seed", {cirrus.baseSeed.x + 6.5619469f, cirrus.baseSeed.y + 29.941547f}},
        {"layers[1].seed", {cumulus.baseSeed.x + 68.410587f, cumulus.baseSeed.y + 121.14276f}},
        {"density0", {0}},
        {"density1", {1}},
        {"noiseVolume", {8}},
        {"blueNoise", {9}},
        {"blueNoiseSize", {0}},
        {"sky_color", {0.1f, 0.2f, 0.3f, 1.0f}},
        {"timeOfDay", {2}},
        {"todContinuous", {0}},
        {"time", {100.1f}},
        {"windHeading", {1.0f, 0.3f}},
        {"driftOffset", {2.0f, 0.6f}},
    };
    for (const Case& c : cases) {
        const std::vector<float> written = march->last(c.name);
        ASSERT_EQ(written.size(), c.value.size()) << c.name;
        for (std::size_t i = 0; i < written.size(); ++i) EXPECT_NEAR(written[i], c.value[i], 1e-3f) << c.name;
    }
    EXPECT_EQ(march->boundTexture("density0"), nullptr);
    EXPECT_EQ(march->boundTexture("density1"), clouds.densityTile(1));
    EXPECT_NE(clouds.densityTile(1), nullptr);
    EXPECT_EQ(march->boundTexture("noiseVolume"), clouds.noiseVolume());
    EXPECT_TRUE(march->sharedSamplerUnits().empty());
}

TEST(KRGeneratedClouds, ANewSeedMovesEveryLayerPatternAndRestartsTheCompositionClock)
{
    krtest::ScriptedClock clock(50.0);
    krtest::RecordingDevice device;
    const KRCloudLayer cirrus = KRCloudLayer::cirrus();
    KRGeneratedClouds clouds(device, "runtime", {cirrus});
    const krtest::RecordingProgram* march = programDrawing(device, "sky_clouds_generated.fs");
    clouds.render(CloudFrame{});
    clock.advance(500.0);
    testing::internal::CaptureStdout();
    clouds.setCloudSeed(42);
    testing::internal::GetCapturedStdout();
    clouds.render(CloudFrame{});
    EXPECT_NEAR(march->last("layers[0].seed").at(0), cirrus.baseSeed.x + 125.79099f, 1e-3f);
    EXPECT_NEAR(march->last("layers[0].seed").at(1), cirrus.baseSeed.y + 28.422761f, 1e-3f);
    KRSkyComposition::Inputs atStart;
    atStart.sunHeight = 1.0f;
    EXPECT_FLOAT_EQ(march->last("layers[0].amount").at(0), KRSkyComposition(42).amount(KRCloudLayer::Cirrus, atStart));
}

TEST(KRGeneratedClouds, PreparedAtSetUpTheFirstFrameMakesNothingNewAndStartsFresh)
{
    struct Case {
        float scale, blend;
    };
    for (const Case c : {Case{0.5f, 0.85f}, Case{0.5f, 0.0f}, Case{1.0f, 0.85f}, Case{1.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", blend " << c.blend);
        krtest::RecordingDevice device;
        KRGeneratedClouds clouds(boundTo640x480(device), "runtime", {KRCloudLayer::cirrus()});
        clouds.setRenderScale(c.scale);
        clouds.setTemporalBlend(c.blend);
        clouds.prepare(640, 480);
        EXPECT_EQ(clouds.mainViewCloudTexture, nullptr);
        ASSERT_FALSE(device.rebinds.empty());
        EXPECT_EQ(device.rebinds.back().viewport, (std::array<int, 4>{0, 0, 640, 480}))
            << "the target bound before is bound again";
        const std::size_t textures = device.textures.size(), targets = device.targets.size();
        const std::size_t buffers = device.buffers.size(), programs = device.programs.size();

        CloudFrame frame;
        frame.windDirection = {0.0f, 1.0f};
        clouds.render(frame);
        EXPECT_EQ(device.textures.size(), textures);
        EXPECT_EQ(device.targets.size(), targets);
        EXPECT_EQ(device.buffers.size(), buffers);
        EXPECT_EQ(device.programs.size(), programs);
        EXPECT_EQ(clouds.drift().heading(), glm::vec2(0.0f, 1.0f)) << "the first frame's wind sets the heading";
        if (const krtest::RecordingProgram* resolve = programDrawing(device, "sky_clouds_resolve.fs");
            resolve && c.blend > 0.0f) {
            EXPECT_EQ(resolve->last("historyValid"), std::vector<float>{0.0f}) << "no history from the warm-up";
        }
    }
}
