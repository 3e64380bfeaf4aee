// The map's world objects drawn without shadows on the recording device: what each model's
// program receives and in which order, that no texture unit carries two samplers (fog noise
// loaded, so its flow texture is bound too, and with a skin's companion maps), and which models
// are skipped.
#include "TerrainMapFixture.h"
#include "FogFieldImages.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "rhi/ShaderProgram.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <stb_image_write.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;

struct ObjectPassTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> terrain;
    Camera camera{{20 * 16, 120, 0}, glm::radians(60.0f), 16.0f / 9.0f, 1.0f, 5000.0f};

    ObjectPassTest()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        LegacyRscWriter rsc(0);
        rsc.texture(1)
            .model(LegacyRscModelWriter::block({32, 32, 32}, 1))
            .model(LegacyRscModelWriter::block({32, 64, 32}, 1).info(7, KRWorldObjectPlacement::kFloatsOnWater));
        testing::internal::CaptureStdout();
        fixture.loadResources(rsc);
        const auto runtime = fixture.folder / "runtime";
        EXPECT_EQ(FogFieldImages::writeTo(runtime), "");
        KRTerrainRendererOptions options;
        options.basePath = runtime.string();
        terrain = std::make_unique<TerrainRenderer>(
            fixture.device, fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10).object(20, 20, 0).object(22, 20, 1)),
            fixture.resources, options);
        testing::internal::GetCapturedStdout();
        camera.SetLookAt({0, -0.3f, 1});
    }
    ~ObjectPassTest() override
    {
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    KRWorldModel& model(int index) { return *fixture.resources->getWorldModel(index); }
    krtest::RecordingProgram& programOf(int index)
    {
        return static_cast<krtest::RecordingProgram&>(*model(index).getGeometry()->shader->program);
    }
    static std::vector<std::string> names(const krtest::RecordingProgram& program, std::size_t from)
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < program.calls.size(); ++i) out.push_back(program.calls[i].name);
        return out;
    }
    // Whether the names hold the expected ones in this order (others may stand between them).
    static bool inOrder(const std::vector<std::string>& names, const std::vector<std::string>& expected)
    {
        auto at = names.begin();
        for (const std::string& name : expected) {
            at = std::find(at, names.end(), name);
            if (at == names.end()) return false;
        }
        return true;
    }
};

TEST_F(ObjectPassTest, EachDrawnModelGetsItsUniformsInOrderAndEverySamplerHasItsOwnUnit)
{
    ASSERT_TRUE(terrain->fog().fogNoiseLoaded());
    ASSERT_EQ(&programOf(0), &programOf(1)) << "both models share the object program";
    krtest::RecordingProgram& program = programOf(0);
    const std::size_t mark = program.calls.size();
    const std::size_t drawsBefore = fixture.device.draws.size();
    terrain->RenderObjects(camera, nullptr);

    EXPECT_EQ(fixture.device.draws.size() - drawsBefore, 2u);
    EXPECT_EQ(program.sharedSamplerUnits(mark), std::vector<std::string>{});
    const std::vector<std::string> sent = names(program, mark);
    EXPECT_TRUE(inOrder(sent, {"visibilityMultiplier", "hdrEnabled", "cloudShadowStrength", "sunStrength",
                               "sunDayStrength", "ambientScale", "dawnFogIntensity", "timeOfDay", "todPosition",
                               "airlightEnabled", "lightGridOn", "lightAmplificationMode", "distanceColor", "cameraPos",
                               "uwClarity", "lightPosition", "reflectionClipPlane", "reflectionClipFloor",
                               "terrainWidth", "terrainHeight", "tileWidth", "uPushModelBase", "uPushModelSpan",
                               "numFogZones", "fogNoiseTexture", "fogFlowTexture", "useFogNoise", "hasObjectSurface",
                               "objectSurfaceMaps", "enableShadows", "enableCreatureShadows", "waterBobAmount",
                               "opaqueCoverage", "foliageRatio", "projection_view", "view", "projection", "time",
                               "windStrength", "gustAmpScale", "uLodFadeMode", "uLodFadeStart", "uLodFadeEnd",
                               "uLodFadeMode", "hasObjectSurface", "albedoIsBGR"}))
        << testing::PrintToString(sent);
    EXPECT_EQ(program.count("enableCloudShadows"), 0) << "sent only on the largest maps";

    struct Unit {
        const char* sampler;
        float unit;
    };
    for (const Unit& u : {Unit{"fogNoiseTexture", 16}, Unit{"fogFlowTexture", 17}, Unit{"objectSurfaceMaps", 14},
                          Unit{"fogMapTexture", 5}, Unit{"fogWeightTexture", 8}}) {
        SCOPED_TRACE(u.sampler);
        if (program.count(u.sampler) > 0) {
            EXPECT_EQ(program.last(u.sampler), std::vector<float>{u.unit});
        }
    }
    EXPECT_EQ(program.last("lightPosition"), (std::vector<float>{4000, 10000, 4000}));
    EXPECT_EQ(program.last("waterBobAmount"), std::vector<float>{1.0f}) << "the floating model came last";
    EXPECT_EQ(program.last("uLodFadeMode"), std::vector<float>{0.0f});
}

TEST_F(ObjectPassTest, HiddenModelsAndModelsOutOfViewSendNothing)
{
    struct Case {
        const char* name;
        bool hideFirst;
        glm::vec3 look;
        std::size_t draws;
    };
    const Case cases[] = {
        {"both in view", false, {0, -0.3f, 1}, 2},
        {"the first hidden", true, {0, -0.3f, 1}, 1},
        {"looking away", false, {0, -0.3f, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model(0).hidden = c.hideFirst;
        camera.SetLookAt(c.look);
        krtest::RecordingProgram& program = programOf(0);
        const std::size_t mark = program.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        terrain->RenderObjects(camera, nullptr);
        EXPECT_EQ(fixture.device.draws.size() - drawsBefore, c.draws);
        const std::vector<std::string> sent = names(program, mark);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "uPushModelBase"), static_cast<long>(c.draws));
    }
}

TEST_F(ObjectPassTest, BeyondTheBillboardRangeModelsDrawAsSpritesAndBothInTheCrossfadeBand)
{
    for (int index : {0, 1}) {
        ASSERT_NE(model(index).getFarGeometry(), nullptr);
        model(index).impostorReady = true;   // as the impostor baker leaves it
    }
    struct Case {
        const char* name;
        float rangeTiles, cameraZ;
        std::size_t meshDraws, spriteDraws;
    };
    // The objects stand about 340 units from the camera at z = 0 and 150 from one at z = 200.
    const Case cases[] = {
        {"sprites off", 0, 0, 2, 0},
        {"beyond the band", 10, 0, 0, 8},
        {"inside the band", 10, 200, 2, 8},
        {"well inside the range", 128, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        terrain->objectBillboards().setRange(c.rangeTiles);
        camera.SetPos({20 * 16, 120, c.cameraZ});
        krtest::RecordingProgram& program = programOf(0);
        const std::size_t mark = program.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        terrain->RenderObjects(camera, nullptr);

        std::size_t fringe = 0;
        for (std::size_t i = drawsBefore; i < fixture.device.draws.size(); ++i) {
            const auto& fixed = fixture.device.draws[i].pipeline.fixedFunction;
            fringe += fixed && !fixed->depth.write ? 1 : 0;
        }
        EXPECT_EQ(fixture.device.draws.size() - drawsBefore, c.meshDraws + c.spriteDraws);
        EXPECT_EQ(fringe, c.spriteDraws / 2) << "the fringe writes no depth";
        EXPECT_EQ(program.sharedSamplerUnits(mark), std::vector<std::string>{});
        const std::vector<std::string> sent = names(program, mark);
        if (c.spriteDraws > 0) {
            EXPECT_TRUE(inOrder(sent, {"uBillboard", "uCameraUp", "uBillboardNormal", "enableCreatureShadows",
                                       "uLodFadeMode", "uLodFadeStart", "uLodFadeEnd", "basic_texture", "albedoIsBGR",
                                       "uBillboardFringe", "uBillboardQuad", "uBillboardQuad", "uBillboardFringe",
                                       "uBillboardQuad", "uBillboardQuad", "uBillboardFringe", "uBillboard",
                                       "albedoIsBGR", "uLodFadeMode", "enableShadows", "enableCreatureShadows"}))
                << testing::PrintToString(sent);
        }
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "uBillboard"), c.spriteDraws > 0 ? 4 : 0)
            << "on and off for each model";
        EXPECT_EQ(program.last("uLodFadeMode"), std::vector<float>{0.0f});
        EXPECT_EQ(program.last("uBillboard").empty() ? 0.0f : program.last("uBillboard")[0], 0.0f);
    }
}

TEST_F(ObjectPassTest, TheReflectionsBillboardPassDrawsFarInstancesWithTheFarMeshesProgram)
{
    for (int index : {0, 1}) model(index).impostorReady = true;
    struct Case {
        const char* name;
        float minDistance;
        bool hideFirst;
        std::size_t draws;
    };
    const Case cases[] = {
        {"everything beyond 0", 0, false, 2},
        {"the first model hidden", 0, true, 1},
        {"nothing that far", 3000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model(0).hidden = c.hideFirst;
        auto& far = static_cast<krtest::RecordingProgram&>(*model(1).getFarGeometry()->getShader()->program);
        const std::size_t mark = far.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        terrain->reflectionClipPlane = {0, 1, 0, -40};
        terrain->RenderObjectsBillboard(camera, c.minDistance, nullptr);

        EXPECT_EQ(fixture.device.draws.size() - drawsBefore, c.draws);
        const std::vector<std::string> sent = names(far, mark);
        if (c.draws == 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        EXPECT_TRUE(inOrder(sent, {"projection_view", "uBillboard", "uCameraRight", "uCameraUp", "enableShadows",
                                   "cameraPos", "visibilityMultiplier", "dawnFogIntensity", "timeOfDay", "todPosition",
                                   "airlightEnabled", "distanceColor", "terrainWidth", "terrainHeight", "tileWidth",
                                   "numFogZones", "useFogNoise", "reflectionClipPlane", "reflectionClipFloor",
                                   "uBillboard", "reflectionClipPlane", "reflectionClipFloor"}))
            << testing::PrintToString(sent);
        EXPECT_EQ(far.count("fogNoiseTexture"), 0) << "no fog noise on the billboards";
        EXPECT_GT(far.last("uCameraUp")[1], 0.0f) << "up stays up for a camera looking down";
        EXPECT_EQ(far.last("uBillboard"), std::vector<float>{0.0f});
        EXPECT_EQ(far.last("reflectionClipPlane"), (std::vector<float>{0, 0, 0, 0})) << "reset after the draw";
    }
}

// The companion maps of a model's skin used to take units 1, 2, 5 and 15, where the sun shadow,
// the sky, the fog map and the beads normal go: the fog map and the height map met on unit 5.
TEST_F(ObjectPassTest, CompanionMapsOfAModelsSkinTakeUnitsOfTheirOwnBesideTheFogMaps)
{
    ASSERT_NE(terrain->fog().fogMap(), nullptr);
    const std::string map = (fixture.folder / "companion.png").string();
    const std::vector<std::uint8_t> texel{128, 128, 255, 255};
    stbi_write_png(map.c_str(), 1, 1, 4, texel.data(), 4);
    KRTexture& skin = *model(0).getGeometry()->getTexture();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(skin.applyNormalMap(map) && skin.applyMaterialMap(map) && skin.applyHeightMap(map) &&
                skin.applyResponseMap(map));
    testing::internal::GetCapturedStdout();

    krtest::RecordingProgram& program = programOf(0);
    const std::size_t mark = program.calls.size();
    terrain->RenderObjects(camera, nullptr);

    EXPECT_EQ(program.sharedSamplerUnits(mark), std::vector<std::string>{});
    EXPECT_EQ(program.boundTexture("creatureHeightMap"), skin.heightMap());
    EXPECT_EQ(program.boundTexture("fogMapTexture"), terrain->fog().fogMap());
    std::set<float> units;
    for (const char* sampler : {"basic_texture", "fogMapTexture", "fogWeightTexture", "fogNoiseTexture", "fogFlowTexture",
                                "objectSurfaceMaps", "creatureNormalMap", "creatureMaterialMap", "creatureHeightMap",
                                "creatureResponseMap"}) {
        SCOPED_TRACE(sampler);
        ASSERT_EQ(program.last(sampler).size(), 1u);
        units.insert(program.last(sampler).front());
    }
    EXPECT_EQ(units.size(), 10u) << "ten samplers, ten units";
    skin.releaseSidecars();
}

// The shadowed pass on the same two models, which share one program.
TEST_F(ObjectPassTest, WithoutAShadowManagerTheShadowedPassIsThePlainOne)
{
    krtest::ScriptedClock clock(42.0);
    krtest::RecordingProgram& program = programOf(0);
    terrain->RenderObjects(camera, nullptr);   // the first pass also uploads what later passes reuse
    std::vector<std::vector<std::string>> sent;
    std::vector<std::size_t> draws;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t mark = program.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        if (pass == 0) terrain->RenderObjects(camera, nullptr);
        if (pass == 1) terrain->RenderObjectsWithShadows(camera, nullptr, nullptr);
        sent.push_back(names(program, mark));
        draws.push_back(fixture.device.draws.size() - drawsBefore);
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(draws[0], 2u);
    EXPECT_EQ(draws[1], 2u);
}

TEST_F(ObjectPassTest, TheShadowedPassPreparesEachProgramOnceAndNoSwitchMakesTwoSamplersShareAUnit)
{
    ASSERT_TRUE(terrain->fog().fogNoiseLoaded());
    KRShadowManager manager;
    manager.staticMap.texture = fixture.device.createTexture(KRRhiTextureDesc{}, "sun shadow");
    manager.flashlightMap.texture = fixture.device.createTexture(KRRhiTextureDesc{}, "flashlight shadow");
    manager.lightPosition = {100, 5000, 300};
    const auto occlusion = fixture.device.createTexture(KRRhiTextureDesc{}, "rain occlusion");
    terrain->rainOcclusionMap = occlusion.get();
    struct Case {
        const char* name;
        float rain;
        bool flashlight;
    };
    for (const Case& c : {Case{"dry", 0.0f, false}, Case{"rain", 0.6f, false}, Case{"flashlight", 0.0f, true},
                          Case{"rain and flashlight", 0.6f, true}}) {
        SCOPED_TRACE(c.name);
        terrain->setRainIntensity(c.rain);
        terrain->appearance().setFlashlightEnabled(c.flashlight, &manager);
        krtest::RecordingProgram& program = programOf(0);
        const std::size_t mark = program.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        terrain->RenderObjectsWithShadows(camera, &manager, nullptr);

        EXPECT_EQ(fixture.device.draws.size() - drawsBefore, 2u);
        EXPECT_EQ(program.sharedSamplerUnits(mark), std::vector<std::string>{});
        const std::vector<std::string> sent = names(program, mark);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "weatherVeil"), 1) << "frame inputs once for the shared program";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "uPushModelBase"), 2) << "model inputs for each model";
        EXPECT_TRUE(inOrder(sent, {"projection_view", "time", "rainIntensity", "weatherVeilTint", "hasRainOcclusion",
                                   "hasRivulets", "lightDirection", "lightPosition", "enableCloudShadows", "cameraPos",
                                   "numFogZones", "visibilityMultiplier", "view_distance", "enableFlashlight",
                                   "windStrength", "uPushModelBase", "waterBobAmount", "enableShadows",
                                   "lightSpaceMatrix", "hasObjectSurface", "uLodFadeMode"}))
            << testing::PrintToString(sent);
        EXPECT_EQ(program.last("hasRainOcclusion"), std::vector<float>{c.rain > 0.0f ? 1.0f : 0.0f});
        EXPECT_EQ(program.last("enableFlashlight"), std::vector<float>{c.flashlight ? 1.0f : 0.0f});
        EXPECT_EQ(program.last("enableCloudShadows"), std::vector<float>{1.0f});
        EXPECT_EQ(program.boundTexture("shadowMap"), manager.staticMap.texture.get());
        EXPECT_EQ(program.last("enableShadows"), std::vector<float>{1.0f}) << "restored after the sprites";
    }
    EXPECT_EQ(terrain->objectLightPosition, manager.lightPosition);
    terrain->appearance().setFlashlightEnabled(false, nullptr);
    terrain->RenderObjects(camera, nullptr);
    EXPECT_EQ(programOf(0).last("lightPosition"), (std::vector<float>{100, 5000, 300}))
        << "the plain pass keeps the last shadowed light position";
}

TEST_F(ObjectPassTest, TheDepthPrepassDrawsTheSeenModelsButNotHiddenOnes)
{
    auto prepass = std::make_unique<ShaderProgram>(fixture.device, "shaders/model_depth.vs", "shaders/model_depth.fs", "", "");
    auto& recorded = static_cast<krtest::RecordingProgram&>(*prepass->program);
    struct Case {
        const char* name;
        bool hideFirst;
        std::size_t draws;
    };
    for (const Case& c : {Case{"both", false, 2}, Case{"the first hidden", true, 1}}) {
        SCOPED_TRACE(c.name);
        model(0).hidden = c.hideFirst;
        const std::size_t mark = recorded.calls.size();
        const std::size_t drawsBefore = fixture.device.draws.size();
        terrain->RenderObjectsToDepth(camera, *prepass);
        ASSERT_EQ(fixture.device.draws.size() - drawsBefore, c.draws);
        const auto& draw = fixture.device.draws.back();
        EXPECT_EQ(draw.pipeline.program, prepass->program.get());
        EXPECT_EQ(draw.pipeline.fixedFunction->writeMask, 15);
        EXPECT_EQ(draw.pipeline.fixedFunction->cull, 0);
        EXPECT_EQ(draw.instanceCount, 1);
        const std::vector<std::string> sent = names(recorded, mark);
        EXPECT_TRUE(inOrder(sent, {"lightSpaceMatrix", "time", "swayViewOrigin", "swayMin", "swayMax", "windStrength",
                                   "uPushModelBase", "uPushModelSpan", "enableAlphaTest"}))
            << testing::PrintToString(sent);
        EXPECT_EQ(recorded.last("swayMax"), std::vector<float>{2.0f});
    }
}

} // namespace
