// The terrain renderer on a null device: where it takes its shaders from, which program variants
// it asks for, how it picks and uploads the classic light map, the appearance clamps and cloud
// exposure, the frame clock of the trail map and the chunks a view draws.
#include "TerrainMapFixture.h"

#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/core/Frustum.h"
#include "render/core/KRViewDistanceManager.h"
#include "legacy/KRTerrainTextureSet.h"
#include "world/KRTerrainTexelMaps.h"
#include "support/ScriptedClock.h"
#include "support/WorkingFolder.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

namespace {

using krtest::LegacyMapWriter;

struct TerrainRendererTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;

    // Without a base path the runtime folder is the fixture's empty folder (no fog images).
    std::unique_ptr<TerrainRenderer> renderer(std::shared_ptr<V2MapFile> map, const std::string& basePath = {})
    {
        KRTerrainRendererOptions options;
        options.basePath = basePath.empty() ? fixture.folder.path().string() : basePath;
        return std::make_unique<TerrainRenderer>(fixture.device, std::move(map), fixture.resources, options);
    }

    static krtest::RecordingProgram& terrainProgram(const TerrainRenderer& terrain)
    {
        return static_cast<krtest::RecordingProgram&>(*terrain.programs().terrain->program);
    }

    // Names of the uniform writes (not texture binds) recorded since the mark.
    static std::vector<std::string> namesSince(const krtest::RecordingProgram& program, std::size_t mark)
    {
        std::vector<std::string> names;
        for (std::size_t i = mark; i < program.calls.size(); ++i) {
            if (program.calls[i].what != "texture") names.push_back(program.calls[i].name);
        }
        return names;
    }
};

TEST_F(TerrainRendererTest, ShadersComeFromTheLoadedConfigurationNotFromConfigJsonInTheWorkingFolder)
{
    for (const std::string config : {"", "{ not json", "{\"basePath\": 7}", "{\"basePath\": \"/elsewhere\"}"}) {
        SCOPED_TRACE(config);
        const krtest::WorkingFolder folder(config);
        std::unique_ptr<TerrainRenderer> terrain;
        ASSERT_NO_THROW(terrain = renderer(fixture.loadFlat(), "/opt/tarvok/runtime"));
        EXPECT_EQ(std::filesystem::path(terrain->shaderFolder()), std::filesystem::path("/opt/tarvok/runtime/shaders"));
        EXPECT_NE(terrain->programs().terrain, nullptr);
        EXPECT_NE(terrain->programs().waterEdge, nullptr) << "the built-in water sources stand in for the folder's";
    }
}

struct DefinesCase {
    const char* name;
    bool huge, shadows, reflections, rayQueries, multisampled;
    const char* terrain;
    const char* water;
    bool waterRays;
};

TEST(TerrainProgramDefines, FollowTheMapAndTheDevicesRayAbilities)
{
    const DefinesCase cases[] = {
        {"nothing asked", false, false, false, true, true, "", "", false},
        {"huge map with ray shadows", true, true, false, true, false, "#define LOW_QUALITY 1",
         "#define USE_RAY_VISIBILITY 1", true},
        {"ray shadows, no multisampled tracing", false, true, false, true, false, "#define USE_RAY_VISIBILITY 1",
         "#define USE_RAY_VISIBILITY 1", true},
        {"ray shadows with multisampled tracing", false, true, false, true, true, "#define USE_RAY_QUERY 1",
         "#define USE_RAY_QUERY 1", false},
        {"reflections only", false, false, true, true, true, "", "#define USE_RAY_QUERY 1", false},
        {"device without ray queries", false, true, true, false, false, "", "", false},
    };
    for (const DefinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto switches = KRTerrainRaySwitches::from(c.shadows, c.reflections, c.rayQueries, c.multisampled, c.huge);
        const auto defines = KRTerrainProgramDefines::of(switches);
        EXPECT_EQ(defines.terrain, c.terrain);
        EXPECT_EQ(defines.waterSurface, c.water);
        EXPECT_EQ(defines.buildWaterRays, c.waterRays);
    }
}

TEST_F(TerrainRendererTest, BuildsTheSurfaceTexturesWithTheirFormatsAndTheSecondaryMapOnce)
{
    const auto terrain = renderer(fixture.loadFlat());
    EXPECT_EQ(terrain->rotationMap()->desc().format, KRRhiFormat::R8);
    EXPECT_EQ(terrain->secondaryIndexMap()->desc().format, KRRhiFormat::RG8);
    EXPECT_EQ(terrain->textureIndexMap()->desc().format, KRRhiFormat::RGBA8);
    const KRRhiTextureDesc& noise = terrain->detailNoiseTexture()->desc();
    EXPECT_EQ(noise.mipLevels, 0) << "full chain";
    EXPECT_EQ(noise.sampler.wrapS, 0) << "repeat";
    EXPECT_EQ(noise.sampler.mipFilter, 2);

    const KRRhiTexture* secondary = terrain->secondaryIndexMap();
    terrain->ensureSecondaryTextureIndexMap();
    terrain->setEdgeBlending(false);
    EXPECT_EQ(terrain->secondaryIndexMap(), secondary) << "built at most once";
}

TEST_F(TerrainRendererTest, SplatRulesRebuildTheIndexMapOnlyWhenTheyChange)
{
    const auto terrain = renderer(fixture.loadFlat());
    const KRRhiTexture* loaded = terrain->textureIndexMap();
    terrain->setSplatRules(30.0f, {{1, {2}}});
    const KRRhiTexture* rebuilt = terrain->textureIndexMap();
    EXPECT_NE(rebuilt, loaded);
    terrain->setSplatRules(30.0f, {{1, {2}}});
    terrain->setEdgeBlending(true);
    EXPECT_EQ(terrain->textureIndexMap(), rebuilt) << "unchanged rules, and one exists already";
}

TEST_F(TerrainRendererTest, ClassicLightMapUploadsByChoiceAndCache)
{
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).fillLight(100, 200, 30));
    const auto terrain = renderer(map);
    const KRTerrainClassicLightmap& classic = terrain->classicLightmap();

    terrain->setClassicLightmapEnabled(true);
    EXPECT_FALSE(classic.enabled()) << "nothing uploaded yet";

    terrain->configureClassicLightmap(true, 0);
    const KRRhiTexture* day = classic.texture();
    terrain->configureClassicLightmap(true, 0);
    EXPECT_EQ(classic.texture(), day) << "the same request uploads once";
    EXPECT_TRUE(classic.enabled());
    EXPECT_TRUE(classic.full());
    EXPECT_EQ(classic.size(), 256);

    map->lightMapNight.clear();
    terrain->configureClassicLightmap(true, 2);
    EXPECT_FALSE(classic.enabled()) << "no night light map";
    EXPECT_EQ(classic.texture(), day) << "the older texture stays";

    terrain->configureClassicLightmap(false, 0);
    EXPECT_FALSE(classic.enabled()) << "no baked object shadows";
    EXPECT_EQ(classic.texture(), day);

    map->classicShadowsBaked = true;
    map->baselineLightDay = map->lightMapDay;
    terrain->configureClassicLightmap(false, 0);
    EXPECT_TRUE(classic.enabled());
    EXPECT_FALSE(classic.full()) << "the object-shadow modulator";
    EXPECT_NE(classic.texture(), day);

    terrain->uploadClassicLightmap(std::vector<std::uint8_t>(10, 1), 3);
    EXPECT_FALSE(classic.enabled()) << "not size x size bytes";
}

TEST_F(TerrainRendererTest, PerMapUniformsCarryTheFadeColourAndTheMapSize)
{
    fixture.loadResources(krtest::LegacyRscWriter(4).texture(0x7C00).skyColours({0, 0, 0}, {51, 102, 255}, {0, 0, 0}));
    const auto terrain = renderer(fixture.loadFlat());
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    const std::size_t mark = program.calls.size();
    terrain->updateShaderUniforms();

    const std::vector<std::string> expected = {"view_distance", "distanceColor", "terrainWidth", "terrainHeight",
                                               "tileWidth", "uTerrainTextures"};
    EXPECT_EQ(namesSince(program, mark), expected);
    EXPECT_EQ(program.last("distanceColor"), (std::vector<float>{0.2f, 0.4f, 1.0f, 1.0f}));
    EXPECT_EQ(program.last("uTerrainTextures"), std::vector<float>{7.0f});
    EXPECT_EQ(program.boundTexture("uTerrainTextures"), fixture.resources->terrainTextures().textureArray());
    EXPECT_EQ(terrain->distanceColor, glm::vec4(0.2f, 0.4f, 1.0f, 1.0f));
}

TEST_F(TerrainRendererTest, CloudExposureIsWorkedOutOnceForUnchangedInputs)
{
    const std::uint16_t grey = (14 << 10) | (14 << 5) | 14;
    fixture.loadResources(krtest::LegacyRscWriter(4).texture(0x7C00).skyTexel(1, grey));
    const auto terrain = renderer(fixture.loadFlat());
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    terrain->appearance().cloudShadowStrength = 0.8f;

    std::ostringstream log;
    std::streambuf* saved = std::cout.rdbuf(log.rdbuf());
    terrain->applyTerrainCloudExposure(&program);
    terrain->applyTerrainCloudExposure(&program);
    std::cout.rdbuf(saved);

    EXPECT_EQ(program.count("terrainCloudExposure"), 2);
    EXPECT_GT(program.last("terrainCloudExposure").at(0), 1.0f) << "a grey, cloudy sky";
    std::size_t lines = 0;
    for (std::size_t at = log.str().find("[Terrain] Cloud exposure"); at != std::string::npos;
         at = log.str().find("[Terrain] Cloud exposure", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u);
    EXPECT_NE(terrain->cloudSkyTexture(), nullptr);
}

TEST(TerrainAppearance, ClampsItsSettingsAndDropsTheFlashlightManagerWhenOff)
{
    KRTerrainAppearance look;
    const std::pair<float, float> visibility[] = {{0.0f, 0.1f}, {5.0f, 1.0f}, {0.5f, 0.5f}, {std::nanf(""), 1.0f}};
    for (const auto& [given, stored] : visibility) {
        look.setVisibilityMultiplier(given);
        EXPECT_EQ(look.visibilityMultiplier, stored);
    }
    look.setTimeOfDay(-3);
    EXPECT_EQ(look.timeOfDay, 0);
    look.setTimeOfDay(7);
    EXPECT_EQ(look.timeOfDay, 2);
    look.setLightAmplificationMode(9);
    EXPECT_EQ(look.lightAmplificationMode, 2);
    auto* manager = reinterpret_cast<KRShadowManager*>(&look);
    look.setFlashlightEnabled(true, manager);
    EXPECT_EQ(look.flashlightShadowManager, manager);
    look.setFlashlightEnabled(false, manager);
    EXPECT_EQ(look.flashlightShadowManager, nullptr);
}

TEST(TerrainAppearance, CloudExposureLiftsCloudySkiesOnly)
{
    const std::uint16_t white = 0x7FFF;
    const std::uint16_t grey = (10 << 10) | (10 << 5) | 10;
    const std::vector<std::uint16_t> clear(64, white);
    std::vector<std::uint16_t> cloudy(64, grey);
    std::fill(cloudy.begin(), cloudy.begin() + 16, white);

    EXPECT_NEAR(KRTerrainAppearance::cloudExposureOf(clear, 0.8f, false), 1.0f, 1e-5f);
    EXPECT_NEAR(KRTerrainAppearance::cloudExposureOf(clear, 0.8f, true), 1.0f, 1e-5f);
    EXPECT_NEAR(KRTerrainAppearance::cloudExposureOf(cloudy, 0.0f, false), 1.0f, 1e-5f);
    const float cloudyExposure = KRTerrainAppearance::cloudExposureOf(cloudy, 0.8f, false);
    EXPECT_GT(cloudyExposure, 1.0f);
    EXPECT_GT(KRTerrainAppearance::cloudExposureOf(cloudy, 0.8f, true), cloudyExposure)
        << "HDR raises bright pixels by up to 85 %, so the cloudy mean falls further behind";
    EXPECT_EQ(KRTerrainAppearance::cloudExposureOf({}, 0.8f, true), 1.0f);
}

TEST_F(TerrainRendererTest, PerMapTexturesHoldTheMapsTexels)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.flags(2, 3, 0x10 | 2).texture(2, 3, 0x0105, 0x0203).texture(3, 3, 7, 0);
    const auto map = fixture.load(writer);
    const auto terrain = renderer(map);
    const auto texel = [&](const char* label, int x, int y, int size, int channel) {
        const auto record = fixture.device.last(label);
        return static_cast<int>(record->uploads.at({0, 0}).at(static_cast<std::size_t>((x + y * 256) * size + channel)));
    };

    EXPECT_EQ(texel("Terrain rotation map", 2, 3, 1, 0), 6);
    EXPECT_EQ(texel("Terrain secondary index map", 2, 3, 2, 0), 0x03);
    EXPECT_EQ(texel("Terrain secondary index map", 2, 3, 2, 1), 0x02);
    EXPECT_EQ(texel("Terrain texture index map", 2, 3, 4, 0), 0x05);
    EXPECT_EQ(texel("Terrain texture index map", 2, 3, 4, 1), 0x01);
    EXPECT_EQ(texel("Terrain texture index map", 2, 3, 4, 2), 2);
    EXPECT_EQ(texel("Terrain texture index map", 2, 3, 4, 3), 4) << "rotated; a flat edge to 7 is soft";
    const auto noise = fixture.device.last("Terrain detail noise");
    EXPECT_EQ(noise->uploads.at({0, 0}), KRTerrainTexelMaps::detailNoise());
    EXPECT_EQ(noise->mipGenerations, 1);
    for (const char* label : {"Terrain rotation map", "Terrain secondary index map", "Terrain texture index map"}) {
        const KRRhiTextureDesc& desc = fixture.device.last(label)->desc;
        EXPECT_EQ(desc.mipLevels, 1) << label;
        EXPECT_EQ(desc.sampler.minFilter, 0) << label;
        EXPECT_EQ(desc.sampler.wrapS, 1) << label;
    }
}

TEST_F(TerrainRendererTest, ClassicLightMapSendsItsUnitAndSwitches)
{
    const auto terrain = renderer(fixture.load(LegacyMapWriter(KRMapType::Small).fillLight(10, 20, 30)));
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    terrain->configureClassicLightmap(true, 1);
    EXPECT_EQ(program.last("classicLightmap"), std::vector<float>{14.0f});
    EXPECT_EQ(program.last("enableClassicLightmap"), std::vector<float>{1.0f});
    EXPECT_EQ(program.last("classicLightmapFull"), std::vector<float>{1.0f});
    EXPECT_EQ(fixture.device.last("Terrain classic lightmap")->uploads.at({0, 0}).front(), 10) << "dusk";

    terrain->configureClassicLightmap(false, 1);
    EXPECT_EQ(program.last("enableClassicLightmap"), std::vector<float>{0.0f});
    EXPECT_EQ(program.last("classicLightmapFull"), std::vector<float>{0.0f});
}

// ---- per frame ----

class RecordedTrails final : public KRTerrainTrails {
public:
    std::vector<float> decays;
    int stamps = 0, uploads = 0;
    void decay(float seconds) override { decays.push_back(seconds); }
    void processStampQueue() override { ++stamps; }
    void uploadToGPU() override { ++uploads; }
    bool hasGPUTexture() const override { return false; }
    void bind(KRRhiShaderProgram&, std::string_view, int) override {}
};

Camera cameraAt(const glm::vec3& position, const glm::vec3& look)
{
    Camera camera(position, glm::radians(60.0f), 1.0f, 1.0f, 3000.0f);
    camera.SetLookAt(look);
    return camera;
}

TEST_F(TerrainRendererTest, TrailsFadeByMainViewTimeWhateverTheSecondaryViewsDo)
{
    krtest::ScriptedClock clock(10.0);
    const auto terrain = renderer(fixture.loadFlat());
    auto trails = std::make_unique<RecordedTrails>();
    RecordedTrails& recorded = *trails;
    terrain->setTrailMap(std::move(trails));
    const Transform transform;
    const Camera main = cameraAt({100, 50, 100}, {0, -0.5f, 1});
    const Camera reflection = cameraAt({100, -50, 100}, {0, 0.5f, 1});

    terrain->Update(transform, main, false);
    EXPECT_TRUE(recorded.decays.empty()) << "no earlier frame";
    clock.set(10.3);
    terrain->Update(transform, reflection, true);
    clock.set(10.5);
    terrain->Update(transform, main, false);
    ASSERT_EQ(recorded.decays.size(), 1u);
    EXPECT_NEAR(recorded.decays[0], 0.5f, 1e-5f) << "from the previous main view, not the reflection";

    clock.set(12.0);
    terrain->Update(transform, main, false);
    EXPECT_EQ(recorded.decays.size(), 1u) << "a gap of a second or more skips the fade";
    EXPECT_EQ(recorded.stamps, 3);
    EXPECT_EQ(recorded.uploads, 3);
}

TEST_F(TerrainRendererTest, SecondaryViewsLeaveTheMainCameraButSetTheFrameMatrices)
{
    krtest::ScriptedClock clock(5.0);
    const auto terrain = renderer(fixture.loadFlat());
    const Camera main = cameraAt({100, 50, 100}, {0, -0.5f, 1});
    const Camera probe = cameraAt({900, 80, 400}, {1, 0, 0});
    const Transform transform({1, 2, 3}, glm::vec3(0.0f), glm::vec3(1.0f));

    terrain->Update(transform, main, false);
    clock.set(5.25);
    terrain->Update(transform, probe, true);

    EXPECT_EQ(terrain->cameraPosition, main.position);
    EXPECT_EQ(terrain->viewMatrix, main.getViewMatrix());
    EXPECT_EQ(terrain->frameMVP, probe.viewProjection * transform.getModelMatrix());
    EXPECT_EQ(terrain->frameModelMatrix, transform.getModelMatrix());
    EXPECT_EQ(terrain->lastUpdateTime, 5.25);
    EXPECT_EQ(terrain->lastMainUpdateTime, 5.0);
}

TEST_F(TerrainRendererTest, MainViewUpdateSendsTheFrameUniformsInTableOrder)
{
    const auto terrain = renderer(fixture.loadFlat());
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    const std::size_t mark = program.calls.size();
    terrain->Update(Transform(), cameraAt({100, 50, 100}, {0, -0.5f, 1}), false);

    const std::vector<std::string> expected = {
        "MVP", "model", "view", "projection", "time", "cameraPos", "uwClarity", "view_distance",
        "visibilityMultiplier", "hdrEnabled", "sunStrength", "ambientScale", "terrainSunSheen", "dawnFogIntensity",
        "timeOfDay", "todPosition", "todContinuous", "sunWorldDir", "sunColor", "airlightEnabled", "lightningFlash",
        "lightningDir", "lightningColor", "lightningReveal", "lightGridOn", "numDynamicLights",
        "lightAmplificationMode", "editorMode", "reflectionClipPlane", "reflectionClipFloor", "edgeBlending",
        "uTextureIndexMap", "slimGeometry", "uTextureIndexMap", "uTextureIndexMapB"};
    EXPECT_EQ(namesSince(program, mark), expected);
}

TEST_F(TerrainRendererTest, ChunkedDrawSendsTheCommonUniformsInTableOrder)
{
    const auto terrain = renderer(fixture.loadFlat());
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    const Camera camera = cameraAt({100, 50, 100}, {0, -0.5f, 1});
    terrain->Update(Transform(), camera, false);
    const std::size_t mark = program.calls.size();
    terrain->RenderChunked(camera, nullptr);

    const std::vector<std::string> expected = {
        "rainIntensity", "weatherVeil", "weatherVeilTint", "uTerrainTextures", "underwaterStateTexture",
        "puddlesEnabled", "puddleFill", "underwaterFogColorTexture",
        "skyTexture", "cloudShadowStrength", "uSurfaceMaterial", "hasSurfaceMaterials", "uDerivedSlotBase",
        "uTextureIndexMap", "uTextureIndexMapB", "uDetailTexture", "trailsEnabled", "enableClassicLightmap",
        "enableDynamicShadows", "numFogZones", "fogMapTexture", "fogWeightTexture", "heightmapScale", "fogFields",
        "useFogNoise", "cameraFogIndex", "cameraZoneDepth", "skyTexture"};
    EXPECT_EQ(namesSince(program, mark), expected);
    EXPECT_EQ(program.boundTexture("uTextureIndexMap"), terrain->textureIndexMap());
    EXPECT_EQ(program.boundTexture("uDetailTexture"), terrain->detailNoiseTexture());
}

TEST_F(TerrainRendererTest, BindsTheTrunkFieldAndBuildsTheWaterWithItsFlowMapFromTheDataFolder)
{
    const auto map = fixture.loadFlat();
    const auto terrain = renderer(map, "/opt/tarvok/runtime");

    EXPECT_EQ(terrain->trunkFlexField().map(), map.get());
    ASSERT_NE(terrain->instancedWater(), nullptr);
    EXPECT_EQ(std::filesystem::path(terrain->instancedWater()->flowMapPath()),
              std::filesystem::path("/opt/tarvok/runtime/game/images/waterfall_default.png"));
    ASSERT_NE(terrain->underwaterStateTexture(), nullptr);
    const auto state = fixture.device.last("Terrain underwater state");
    ASSERT_TRUE(state);
    const std::vector<float> levels = state->writes.back().floats();
    EXPECT_EQ(levels.size(), std::size_t(krtest::kTerrainSide) * krtest::kTerrainSide * 3);
    EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](float v) { return v == 0.0f; }))
        << "no water surfaces: every cell dry";
}

TEST_F(TerrainRendererTest, WaterProgramsGetTheirOwnFrameLists)
{
    const auto terrain = renderer(fixture.loadFlat(), fixture.runtimeWithWaterSources());
    const auto& programs = terrain->programs();
    auto& edge = static_cast<krtest::RecordingProgram&>(*programs.waterEdge->program);
    auto& ocean = static_cast<krtest::RecordingProgram&>(*programs.oceanWater->program);
    auto& editor = static_cast<krtest::RecordingProgram&>(*programs.waterEditor->program);
    const std::size_t edgeMark = edge.calls.size(), editorMark = editor.calls.size();
    terrain->cameraUnderwater = true;
    terrain->Update(Transform(), cameraAt({100, 50, 100}, {0, -0.5f, 1}), false);

    const std::vector<std::string> edgeNames = {
        "MVP", "model", "time", "cameraPos", "tileWidth", "terrainWidth", "terrainHeight", "view_distance",
        "visibilityMultiplier", "dawnFogIntensity", "timeOfDay", "todPosition", "todContinuous", "sunWorldDir",
        "sunColor", "airlightEnabled", "distanceColor"};
    EXPECT_EQ(namesSince(edge, edgeMark), edgeNames);
    const std::vector<std::string> editorNames = {"MVP", "model", "terrainWidth", "terrainHeight", "cameraPos",
                                                  "view_distance", "time"};
    EXPECT_EQ(namesSince(editor, editorMark), editorNames);
    EXPECT_EQ(ocean.last("cameraUnderwater"), std::vector<float>{1.0f});
    EXPECT_EQ(ocean.last("oceanExtent"),
              std::vector<float>{1.05f * KRViewDistanceManager::instance().shaderViewDistance()});
    EXPECT_EQ(edge.last("terrainWidth"), std::vector<float>{256.0f});
}

TEST_F(TerrainRendererTest, FogUniformsTellSuppressedProgramsThereAreNoZonesButKeepTheTable)
{
    fixture.resources->setFogZones({RscFogZone{}, RscFogZone{}});
    LegacyMapWriter writer(KRMapType::Small);
    writer.fog(10, 10, 2);
    const auto terrain = renderer(fixture.load(writer));
    krtest::RecordingProgram& program = terrainProgram(*terrain);
    KRTerrainFog& fog = terrain->fog();
    fog.fogEnabled = true;
    fog.fogSuppressed = true;
    fog.setupFogUniforms(&program, true, 13, 14, 2);

    EXPECT_EQ(program.last("numFogZones"), std::vector<float>{0.0f});
    EXPECT_EQ(program.count("fogColors[1]"), 1);
    EXPECT_EQ(program.count("fogAltitudes[0]"), 1);
    EXPECT_EQ(program.last("fogMapTexture"), std::vector<float>{5.0f});
    EXPECT_EQ(program.last("fogWeightTexture"), std::vector<float>{8.0f});
    EXPECT_EQ(program.last("fogFields"), std::vector<float>{2.0f});
    EXPECT_EQ(program.last("useFogNoise"), std::vector<float>{0.0f}) << "no fields array without the images";

    fog.fogSuppressed = false;
    fog.setupFogUniforms(&program, false, 13, 14, -1);
    EXPECT_EQ(program.last("numFogZones"), std::vector<float>{2.0f});
    EXPECT_EQ(program.count("fogNoiseTexture"), 0);
}

TEST_F(TerrainRendererTest, DrawsExactlyTheChunksInViewNearestFirst)
{
    const auto terrain = renderer(fixture.loadFlat());
    const Camera camera = cameraAt({1000, 200, 1000}, {1, -0.3f, 0.4f});
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    std::set<const KRTerrainChunk*> expected;
    for (const KRTerrainChunk& chunk : terrain->chunks().chunks()) {
        if (KRTerrainChunkDraw::inView(chunk, frustum, camera.position)) {
            expected.insert(&chunk);
        }
    }
    TerrainRenderer::s_chunksDrawn = TerrainRenderer::s_chunksTotal = 0;
    const std::size_t drawsBefore = fixture.device.draws.size();

    terrain->RenderChunked(camera, nullptr);
    EXPECT_EQ(fixture.device.draws.size() - drawsBefore, expected.size());

    const auto& entries = terrain->drawList().entries();
    std::set<const KRTerrainChunk*> drawn;
    for (const auto& entry : entries) {
        drawn.insert(entry.second);
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_LT(drawn.size(), terrain->chunks().chunks().size()) << "the view culls something";
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(TerrainRenderer::s_chunksTotal, terrain->chunks().chunks().size());
    EXPECT_EQ(TerrainRenderer::s_chunksDrawn, drawn.size());
}

TEST(TerrainCullReport, PrintsTheCountersWithTheCulledShareAndStartsThemAgain)
{
    const struct {
        std::uint64_t drawn, total;
        const char* line;
    } cases[] = {
        {0, 0, "[TerrainCull] drew 0 / 0 chunks"},
        {64, 64, "[TerrainCull] drew 64 / 64 chunks (0% culled)"},
        {5, 64, "[TerrainCull] drew 5 / 64 chunks (92% culled)"},
        {0, 1024, "[TerrainCull] drew 0 / 1024 chunks (100% culled)"},
    };
    for (const auto& c : cases) {
        TerrainRenderer::s_chunksDrawn = c.drawn;
        TerrainRenderer::s_chunksTotal = c.total;
        EXPECT_EQ(TerrainRenderer::takeCullReport(), c.line);
        EXPECT_EQ(TerrainRenderer::s_chunksDrawn, 0u);
        EXPECT_EQ(TerrainRenderer::s_chunksTotal, 0u);
    }
}

TEST(TerrainDrawList, AChunkUnderTheCameraIsDrawnEvenWhenTheFrustumLooksAway)
{
    KRTerrainChunk chunk;
    chunk.boundsMin = {0, 0, 0};
    chunk.boundsMax = {512, 10, 512};
    std::vector<KRTerrainChunk> list;
    list.push_back(std::move(chunk));
    const Camera camera = cameraAt({-10, 5000, 200}, {0, 1, 0.001f});   // one tile west of the box, looking up
    KRTerrainDrawList drawList;
    drawList.collect(list, camera.viewProjection, camera.position);
    ASSERT_EQ(drawList.entries().size(), 1u);
    EXPECT_FLOAT_EQ(drawList.entries()[0].first, 10.0f * 10.0f + (5000.0f - 10.0f) * (5000.0f - 10.0f));
}

TEST(TerrainObjectState, BlendAndClipChooseFactorsAndClipDistances)
{
    const KRRhiFixedFunction blended = TerrainRenderer::objectState(true, false);
    EXPECT_TRUE(blended.blend);
    EXPECT_EQ(blended.srcColor, KRRhiBlendFactor::SrcAlpha);
    EXPECT_EQ(blended.dstAlpha, KRRhiBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(blended.clipDistances, 0);
    EXPECT_EQ(blended.cull, 0);
    const KRRhiFixedFunction clipped = TerrainRenderer::objectState(false, true);
    EXPECT_FALSE(clipped.blend);
    EXPECT_EQ(clipped.srcColor, KRRhiBlendFactor::One);
    EXPECT_EQ(clipped.dstColor, KRRhiBlendFactor::Zero);
    EXPECT_EQ(clipped.clipDistances, 2);
    EXPECT_TRUE(clipped.depth.test && clipped.depth.write);
    EXPECT_EQ(clipped.depth.compare, KRRhiCompare::Less);
}

} // namespace
