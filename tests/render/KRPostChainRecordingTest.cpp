// The post chain and its effects on the recording device: multisampling fallbacks, the uniforms
// the composite and the effects receive, and effects whose shaders fail.
#include "render/KRBloom.h"
#include "render/KRGpuTimeline.h"
#include "render/KRPostProcessing.h"
#include "render/KRSSAO.h"
#include "render/KRVolumetricLight.h"
#include "render/KRVolumetricMist.h"
#include "render/core/KRTerrainRayScene.h"
#include "render/core/KRViewDistanceManager.h"
#include "support/RecordingDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using krtest::RecordingDevice;
using krtest::RecordingProgram;
using testing::HasSubstr;
using testing::Not;

namespace {

std::string capturedOutput(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// The last program made whose fragment stage ends with the file name.
RecordingProgram* programFor(const RecordingDevice& device, const std::string& fragment)
{
    RecordingProgram* found = nullptr;
    for (RecordingProgram* program : device.programs) {
        if (program->desc.fragment.size() >= fragment.size() &&
            program->desc.fragment.compare(program->desc.fragment.size() - fragment.size(), fragment.size(), fragment) == 0) {
            found = program;
        }
    }
    return found;
}

void runFrame(KRPostProcessing& post)
{
    post.beginScene(glm::vec4(0.0f));
    post.endScene(false, 0.0f, 1.0f, 0.0f, 0.0f);
}

KRPostProcessing::AreaFogData twentyZones()
{
    KRPostProcessing::AreaFogData fog;
    fog.areaFogEnabled = true;
    fog.mistActive = true;
    fog.numFogZones = 20;
    for (std::size_t i = 0; i < KRPostProcessing::kMaxFogZones; ++i) {
        fog.fogColors[i] = glm::vec3(static_cast<float>(i));
    }
    return fog;
}

// A ray scene of one top-level structure that marks the programs bound to it.
class OneStructureRayScene final : public KRTerrainRayScene {
public:
    explicit OneStructureRayScene(RecordingDevice& device) : m_structure(device.createTopLevelAS(8, "Ray scene")) {}
    KRRhiTopLevelAS* accelerationStructure() const override { return m_structure.get(); }
    KRRhiTopLevelAS* creatureStructure() const override { return nullptr; }
    KRRhiBuffer* cutoutBuffer() const override { return nullptr; }
    KRRhiTexture* alphaMasks() const override { return nullptr; }
    KRRhiTexture* colourTexture() const override { return nullptr; }
    void bindTo(KRRhiShaderProgram& program) override
    {
        program.bindAccelerationStructure("uScene", m_structure.get());
        program.setBool("rayTracedShadows", true);
    }

private:
    std::unique_ptr<KRRhiTopLevelAS> m_structure;
};

} // namespace

TEST(PostMultisampling, TheDeviceDecidesTheSampleCount)
{
    struct Case {
        const char* what;
        int requested, deviceMax, refuseAbove;
        int samples;
        std::vector<std::string> logged;
    };
    for (const Case& c : {Case{"more than the device offers", 8, 4, 64, 4,
                               {"[PostProcessing] MSAA 8x exceeds the device's 4x, trying 4x", "MSAA 4x scene framebuffer created (64x32)"}},
                          Case{"a device refusing 4 gets 2", 4, 8, 2, 2, {"MSAA 4x framebuffer failed", "MSAA 2x scene framebuffer created"}},
                          Case{"nothing works", 4, 8, 1, 0,
                               {"MSAA 2x framebuffer failed", "MSAA unavailable; scene stays single-sampled"}},
                          Case{"one sample is none", 1, 8, 64, 0, {}}}) {
        SCOPED_TRACE(c.what);
        RecordingDevice device;
        device.capabilities.maxSamples = c.deviceMax;
        device.refuseSamplesAbove = c.refuseAbove;
        KRPostProcessing post(device, 64, 32, "");
        post.setAntiAliasing(c.requested, false);
        const std::string log = capturedOutput([&] { post.beginScene(glm::vec4(0.0f)); });
        EXPECT_EQ(post.msaaSamples(), c.samples);
        for (const std::string& line : c.logged) EXPECT_THAT(log, HasSubstr(line));
        EXPECT_EQ(device.passes.back().desc.target, post.activeSceneTarget());
        const std::string again = capturedOutput([&] { post.beginScene(glm::vec4(0.0f)); });
        EXPECT_THAT(again, Not(HasSubstr("MSAA"))) << "an unchanged request rebuilds nothing";
    }
}

TEST(PostUniforms, FogZonesBlurAndPaniniReachTheComposite)
{
    RecordingDevice device;
    KRPostProcessing post(device, 64, 32, "");
    post.setAreaFogData(twentyZones());
    post.setDepthOfField(true, 10.0f, 20.0f, 4.0f);
    post.setSceneScale(1.5f);
    post.setPaniniProjection(0.7f);
    post.setViewProjection(glm::mat4(0.0f), glm::mat4(1.0f));
    runFrame(post);
    RecordingProgram* composite = programFor(device, "/shaders/underwater.fs");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->last("numFogZones"), std::vector<float>{16});
    EXPECT_EQ(composite->last("fogColors[15]"), std::vector<float>(3, 15.0f));
    EXPECT_EQ(composite->count("fogColors[16]"), 0);
    EXPECT_EQ(composite->count("fogAltitudes[16]"), 0);
    EXPECT_EQ(composite->last("dofMaxBlur"), std::vector<float>{6});
    EXPECT_EQ(composite->last("sceneScale"), std::vector<float>{1.5f});
    EXPECT_EQ(composite->last("paniniD"), std::vector<float>{0});
    EXPECT_EQ(composite->last("paniniTanHalf"), (std::vector<float>{1, 1}));

    post.setViewProjection(glm::mat4(2.0f), glm::mat4(1.0f));
    runFrame(post);
    EXPECT_FLOAT_EQ(composite->last("paniniD")[0], 0.7f);
    EXPECT_EQ(composite->last("paniniTanHalf"), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(composite->boundTexture("screenTexture"), post.sceneColour());
    EXPECT_EQ(composite->boundTexture("sunCloudCover"), post.sceneColour()) << "no cloud cover: the scene stands in";
}

TEST(PostUniforms, FxaaRunsAfterTheCompositeUnlessCrunchy)
{
    RecordingDevice device;
    KRPostProcessing post(device, 64, 32, "base");
    post.setAntiAliasing(0, true);
    runFrame(post);
    ASSERT_GE(device.passes.size(), 2u);
    EXPECT_STREQ(device.passes[device.passes.size() - 2].desc.label, "Composite");
    EXPECT_NE(device.passes[device.passes.size() - 2].desc.target, nullptr) << "into the FXAA target";
    EXPECT_STREQ(device.passes.back().desc.label, "FXAA");
    RecordingProgram* fxaa = programFor(device, "/shaders/fxaa.fs");
    ASSERT_NE(fxaa, nullptr);
    EXPECT_EQ(fxaa->last("inverseScreenSize"), (std::vector<float>{1.0f / 64, 1.0f / 32}));

    post.setCrunchiness(0.002f);
    runFrame(post);
    EXPECT_STREQ(device.passes.back().desc.label, "Composite");
    EXPECT_EQ(device.passes.back().desc.target, nullptr) << "straight to the window";
}

TEST(PostUniforms, EffectsCompositeAndFxaaAreMarkedOnTheGpuTimelineInOrder)
{
    RecordingDevice device;
    struct Attached {
        explicit Attached(RecordingDevice* timed) { KRGpuTimeline::attach(timed); }
        ~Attached() { KRGpuTimeline::attach(nullptr); }
    } attached(&device);
    capturedOutput(KRGpuTimeline::report); // forget what earlier tests measured
    KRPostProcessing post(device, 64, 32, "base");
    post.setAntiAliasing(0, true);
    capturedOutput([&] { runFrame(post); });
    // Stretches that shorten in marking order list in that order (the report puts the worst first).
    for (std::size_t i = 0; i < device.elapsedBegun.size(); ++i) {
        device.elapsedBegun[i]->elapsed = (10 - i) * 1000000u;
    }
    for (int i = 0; i < KRGpuTimeline::kFrameSlots; ++i) {
        KRGpuTimeline::endFrame();
    }
    const std::string report = capturedOutput(KRGpuTimeline::report);
    EXPECT_EQ(device.elapsedBegun.size(), 6u) << report;
    EXPECT_THAT(report, testing::ContainsRegex("PP_Bloom +10.000.*PP_Volumetric +9.000.*PP_SSAO +8.000.*"
                                               "PP_Mist +7.000.*PP_Composite +6.000.*PP_FXAA +5.000"));

    post.setCrunchiness(0.002f);
    runFrame(post);
    EXPECT_EQ(device.elapsedBegun.size(), 11u) << "no FXAA mark when the composite goes straight to the window";
}

TEST(PostEffects, AFailedEffectShaderTurnsOnlyThatEffectOff)
{
    KRPostProcessing::resetEffectsReport();
    RecordingDevice device;
    device.refuseProgramsNaming = "ssao.fs";
    KRPostProcessing post(device, 64, 32, "base");
    std::string log = capturedOutput([&] {
        post.setSSAO(true, 0.5f, 1.0f);
        post.setSSAO(true, 0.5f, 1.0f);
        post.setVolumetricLight(true, 0.6f, 0.0f);
        post.setSunScreenData({0.0f, 0.5f}, glm::vec3(1.0f), true);
        runFrame(post);
    });
    EXPECT_EQ(post.ssao(), nullptr);
    EXPECT_NE(post.volumetricLight(), nullptr);
    const std::string line = "[PostFX] SSAO unavailable (Shader compilation failed: base/shaders/ssao.fs); SSAO stays off\n";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("SSAO unavailable", first + line.size()), std::string::npos) << "logged once";
    EXPECT_THAT(log, HasSubstr("[PostFX] active: volumetric dof hdr\n"));
    EXPECT_NE(post.lastVolumetricLightTexture(), nullptr);
    RecordingProgram* composite = programFor(device, "/shaders/underwater.fs");
    EXPECT_EQ(composite->last("ssaoEnabled"), std::vector<float>{0});
    EXPECT_EQ(composite->last("volumetricLightEnabled"), std::vector<float>{1});

    post.setSunScreenData({0.0f, 0.5f}, glm::vec3(1.0f), false);
    runFrame(post);
    EXPECT_EQ(post.lastVolumetricLightTexture(), nullptr) << "no shafts while the sun is off screen";
}

TEST(PostEffects, NoShaderFolderMakesNoEffect)
{
    RecordingDevice device;
    KRPostProcessing post(device, 64, 32, "");
    post.setSSAO(true, 0.5f, 1.0f);
    post.setVolumetricLight(true, 0.6f, 0.0f);
    post.setVolumetricMist(true, 12);
    EXPECT_EQ(post.ssao(), nullptr);
    EXPECT_EQ(post.volumetricLight(), nullptr);
    EXPECT_EQ(post.volumetricMist(), nullptr);
}

TEST(PostEffects, BloomRunsOnlyWithHdrAndFeedsTheComposite)
{
    KRPostProcessing::resetEffectsReport();
    RecordingDevice device;
    KRPostProcessing post(device, 64, 32, "base");
    post.setDepthOfField(false, 0.0f, 1.0f, 0.0f);
    post.setHDR(false, 1.0f);
    post.setBloom(true, 0.5f, 1.0f);
    EXPECT_EQ(post.bloom(), nullptr) << "not made while HDR is off";
    std::string log = capturedOutput([&] { runFrame(post); });
    EXPECT_THAT(log, HasSubstr("[PostFX] active:\n"));
    RecordingProgram* composite = programFor(device, "/shaders/underwater.fs");
    EXPECT_EQ(composite->last("bloomEnabled"), std::vector<float>{0});

    post.setHDR(true, 1.0f);
    log = capturedOutput([&] { post.setBloom(true, 0.5f, 1.5f); });
    EXPECT_THAT(log, HasSubstr("[Bloom] Initialized at 64x32 (blur at 32x16)\n"));
    ASSERT_NE(post.bloom(), nullptr);
    device.passes.clear();
    log = capturedOutput([&] { runFrame(post); });
    EXPECT_THAT(log, HasSubstr("[PostFX] active: bloom hdr\n"));
    std::vector<std::string> labels;
    for (const auto& pass : device.passes) labels.emplace_back(pass.desc.label);
    const std::vector<std::string> expected = {"Bloom extract", "Bloom blur", "Bloom blur", "Bloom blur",
                                               "Bloom blur", "Bloom blur", "Bloom blur", "Composite"};
    EXPECT_EQ(std::vector<std::string>(labels.end() - 8, labels.end()), expected);
    RecordingProgram* extract = programFor(device, "/shaders/bloom_extract.fs");
    EXPECT_EQ(extract->last("threshold"), std::vector<float>{1.5f});
    EXPECT_EQ(extract->boundTexture("sceneTexture"), post.sceneColour());
    RecordingProgram* blur = programFor(device, "/shaders/bloom_blur.fs");
    EXPECT_EQ(blur->count("horizontal"), 6);
    EXPECT_EQ(blur->last("horizontal"), std::vector<float>{0}) << "the last pass is vertical, into A";
    EXPECT_EQ(composite->last("bloomEnabled"), std::vector<float>{1});
    EXPECT_EQ(composite->last("bloomTexture"), std::vector<float>{5});
    EXPECT_NE(composite->boundTexture("bloomTexture"), nullptr);
    EXPECT_NE(composite->boundTexture("bloomTexture"), blur->boundTexture("sourceTexture")) << "the glow is texture A";

    post.setBloom(false, 0.5f, 1.5f);
    runFrame(post);
    EXPECT_EQ(composite->last("bloomEnabled"), std::vector<float>{0}) << "switched off, its pass is skipped";
    EXPECT_NE(post.bloom(), nullptr) << "but the object lives on";
}

TEST(Bloom, BlurTargetsAreHalfTheSceneAndKeptForAnUnchangedSize)
{
    struct Case {
        int width, height;
        glm::ivec2 blur;
    };
    for (const Case& c : {Case{3, 3, {1, 1}}, Case{1920, 1080, {960, 540}}, Case{4, 5, {2, 2}}, Case{1, 200, {1, 100}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(KRBloom::blurSizeFor(c.width, c.height), c.blur);
    }
    RecordingDevice device;
    KRBloom bloom(device, 64, 32, "base");
    const auto extract = device.last("Bloom extract");
    ASSERT_NE(extract, nullptr);
    EXPECT_EQ(extract->desc.format, KRRhiFormat::RGBA16F);
    EXPECT_EQ(glm::ivec2(extract->desc.width, extract->desc.height), glm::ivec2(32, 16));
    bloom.resize(64, 32);
    EXPECT_EQ(device.last("Bloom extract"), extract) << "the same size keeps the textures";
    EXPECT_TRUE(extract->alive);
    bloom.resize(20, 10);
    EXPECT_FALSE(extract->alive);
    EXPECT_EQ(bloom.blurSize(), glm::ivec2(10, 5));
}

TEST(SSAO, TargetsKernelAndNoiseAreFixed)
{
    RecordingDevice device;
    KRSSAO wide(device, 1920, 1080, "base");
    EXPECT_EQ(wide.targetSize(), glm::ivec2(480, 270));
    EXPECT_EQ(wide.noiseScale(), glm::vec2(120.0f, 67.5f));
    RecordingDevice smallDevice;
    EXPECT_EQ(KRSSAO(smallDevice, 7, 3, "base").targetSize(), glm::ivec2(1, 1));

    const auto kernel = KRSSAO::generateKernel();
    EXPECT_EQ(kernel, KRSSAO::generateKernel());
    EXPECT_EQ(KRSSAO::generateNoise(), KRSSAO::generateNoise());
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        const float t = static_cast<float>(i) / 32.0f;
        EXPECT_LE(glm::length(kernel[i]), 0.1f + 0.9f * t * t + 1e-6f) << i;
        EXPECT_GE(kernel[i].z, 0.0f) << i;
    }
    // The noise texture holds the 16 rotations as half floats, blue and alpha 0.
    const auto noise = device.last("SSAO noise");
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->desc.format, KRRhiFormat::RGBA16F);
    EXPECT_EQ(noise->uploads.at({0, 0}).size(), 128u);

    auto depth = device.createTexture(KRRhiTextureDesc{}, "depth");
    wide.process(*depth, glm::mat4(1.0f), glm::mat4(1.0f), 0.5f, 1000.0f, 0.5f, 1.0f);
    wide.process(*depth, glm::mat4(1.0f), glm::mat4(1.0f), 0.5f, 1000.0f, 0.5f, 1.0f);
    RecordingProgram* ssao = programFor(device, "/shaders/ssao.fs");
    EXPECT_EQ(ssao->count("samples[0]"), 1) << "the kernel is sent once";
    EXPECT_EQ(ssao->count("samples[31]"), 1);
    EXPECT_EQ(ssao->count("projection"), 2);
    EXPECT_EQ(ssao->last("samples[31]"), (std::vector<float>{kernel[31].x, kernel[31].y, kernel[31].z}));
}

TEST(VolumetricLight, HalfTheSceneAndTheCloudFallback)
{
    RecordingDevice device;
    KRVolumetricLight light(device, 1920, 1080, "base");
    EXPECT_EQ(light.targetSize(), glm::ivec2(960, 540));
    RecordingDevice smallDevice;
    EXPECT_EQ(KRVolumetricLight(smallDevice, 1, 1, "base").targetSize(), glm::ivec2(1, 1));
    auto depth = device.createTexture(KRRhiTextureDesc{}, "depth");
    auto colour = device.createTexture(KRRhiTextureDesc{}, "colour");
    light.process(*depth, *colour, {0.5f, -0.5f}, glm::vec3(1.0f), 0.6f, 1.0f, nullptr, 0.8f);
    RecordingProgram* program = programFor(device, "/shaders/volumetric_light.fs");
    EXPECT_EQ(program->last("sunScreenPos"), (std::vector<float>{0.75f, 0.25f}));
    EXPECT_EQ(program->last("hasCloudCover"), std::vector<float>{0});
    EXPECT_EQ(program->boundTexture("cloudCover"), colour.get());
    EXPECT_EQ(program->last("skyOpen"), std::vector<float>{0.8f});
}

TEST(VolumetricMist, ZonesAndStepsAreCappedAndAFailedRayBuildFallsBack)
{
    RecordingDevice device;
    device.capabilities.rayQueries = true;
    device.refuseProgramsNaming = "USE_RAY_QUERY";
    KRVolumetricMist mist(device, 64, 32, "base");
    EXPECT_EQ(mist.targetSize(), glm::ivec2(32, 16));
    auto depth = device.createTexture(KRRhiTextureDesc{}, "depth");
    KRPostProcessing::AreaFogData fog = twentyZones();
    OneStructureRayScene rayScene(device);
    fog.rayScene = &rayScene;
    std::pair<KRRhiTexture*, KRRhiTexture*> out;
    const std::string log = capturedOutput([&] { out = mist.process(*depth, fog, 100, 2.0f); });
    EXPECT_THAT(log, HasSubstr("[VolumetricMist] ray program failed ("));
    EXPECT_FALSE(mist.usesRayProgram());
    EXPECT_NE(out.first, nullptr);
    EXPECT_NE(out.second, nullptr);
    RecordingProgram* plain = programFor(device, "/shaders/volumetric_mist.fs");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->last("marchSteps"), std::vector<float>{64});
    EXPECT_EQ(plain->last("numFogZones"), std::vector<float>{16});
    EXPECT_EQ(plain->count("fogEmissive[15]"), 1);
    EXPECT_EQ(plain->count("fogEmissive[16]"), 0);
    EXPECT_EQ(plain->last("useFogNoise"), std::vector<float>{0});
    // The same scene is not tried again.
    const std::string again = capturedOutput([&] { mist.process(*depth, fog, 0, 2.0f); });
    EXPECT_THAT(again, Not(HasSubstr("ray program failed")));
    EXPECT_EQ(plain->last("marchSteps"), std::vector<float>{0});
}

TEST(VolumetricMist, ARayBuildBindsTheSceneOncePerStructure)
{
    RecordingDevice device;
    device.capabilities.rayQueries = true;
    KRVolumetricMist mist(device, 64, 32, "base");
    auto depth = device.createTexture(KRRhiTextureDesc{}, "depth");
    KRPostProcessing::AreaFogData fog = twentyZones();
    OneStructureRayScene rayScene(device);
    fog.rayScene = &rayScene;
    fog.rayLightDirection = {0.0f, -1.0f, 0.5f};
    mist.process(*depth, fog, 8, 0.0f);
    mist.process(*depth, fog, 8, 0.0f);
    EXPECT_TRUE(mist.usesRayProgram());
    RecordingProgram* ray = device.programs.back();
    EXPECT_THAT(ray->desc.defines, HasSubstr("#define USE_RAY_QUERY 1"));
    EXPECT_EQ(ray->last("rayTracedShadows"), std::vector<float>{1});
    EXPECT_EQ(ray->count("rayTracedShadows"), 1) << "bound once for the scene's structure";
    EXPECT_EQ(ray->last("rayLightDirection"), (std::vector<float>{0.0f, -1.0f, 0.5f}));
}

TEST(ViewDistanceUniform, TheWorldAndTheMapModeWriteViewDistance)
{
    KRViewDistanceManager& manager = KRViewDistanceManager::instance();
    manager.reset();
    manager.setVisibilityMultiplier(0.5f);
    manager.missionViewRange = 3000.0f;
    RecordingDevice device;
    auto program = device.createProgram(KRRhiProgramDesc{});
    auto* recorded = static_cast<RecordingProgram*>(program.get());
    manager.applyToShader(program.get());
    EXPECT_EQ(recorded->last("view_distance"), std::vector<float>{3000});
    manager.applyMapModeToShader(program.get());
    EXPECT_EQ(recorded->last("view_distance"), std::vector<float>{100000});
    manager.reset();
}
