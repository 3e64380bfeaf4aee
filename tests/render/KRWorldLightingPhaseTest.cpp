// The frame's lights on the recording device: flashes fading by age and capped at 32, the
// gathering order of the light sources (night lights only at night), spot lights cut to what they
// reach over a fixture hill, the stored direction and cone fixes, and the viewer's flashlight
// (shadow frame, shadow pass, terrain switch, the torch the shaders read).
#include "render/KRWorldLightingPhase.h"

#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "render/KRLightReach.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRTransientLightService.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace world_lighting_test {

using krtest::LegacyMapWriter;

KRLightSource lightAt(float x, float intensity = 1.0f, int kind = 0)
{
    KRLightSource light;
    light.kind = kind;
    light.position = {x, 8.0f, 100.0f};
    light.direction = {1.0f, 0.0f, 0.0f};
    light.intensity = intensity;
    light.range = 50.0f;
    return light;
}

TEST(KRTransientLightService, FlashesFadeWithTheSquareOfTheTimeLeftAndTheOldestMakesRoom)
{
    KRTransientLightService flashes;
    flashes.flash(lightAt(0.0f, 8.0f), 2.0f, 10.0);
    const struct {
        double now;
        float intensity; // -1: not collected
    } ages[] = {{9.9, -1.0f}, {10.0, 8.0f}, {11.0, 2.0f}, {11.5, 0.5f}, {12.0, -1.0f}};
    for (const auto& age : ages) {
        std::vector<KRLightSource> lights;
        flashes.collect(age.now, lights);
        if (age.intensity < 0.0f) {
            EXPECT_TRUE(lights.empty()) << age.now;
        } else {
            ASSERT_EQ(lights.size(), 1u) << age.now;
            EXPECT_FLOAT_EQ(lights[0].intensity, age.intensity) << age.now;
        }
    }
    flashes.update(12.0);
    EXPECT_EQ(flashes.size(), 0u) << "over at its end";

    for (int i = 0; i < 33; ++i) flashes.flash(lightAt(static_cast<float>(i)), 1.0f, 20.0);
    EXPECT_EQ(flashes.size(), 32u);
    std::vector<KRLightSource> lights;
    flashes.collect(20.0, lights);
    EXPECT_EQ(lights.front().position.x, 1.0f) << "the first flash was dropped";
    EXPECT_EQ(lights.back().position.x, 32.0f);
    for (const float duration : {0.0f, -1.0f}) flashes.flash(lightAt(99.0f), duration, 20.0);
    KRLightSource dark = lightAt(99.0f, 0.0f);
    flashes.flash(dark, 1.0f, 20.0);
    EXPECT_EQ(flashes.size(), 32u) << "no duration or no light: ignored";
}

struct LightingScene {
    krtest::TerrainMapFixture fixture;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<TerrainRenderer> terrain;
    KRShadowManager manager{KRShadowMapSizes{16, 16, 16}};
    KRTransientLightService flashes;
    bool flashlightOn = false;
    bool night = false;
    int terrainDepthDraws = 0;

    LightingScene()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        KRTexture::setDevice(&fixture.device);
        // Flat ground at 0 with a hill from cell x 10 (world x 160) on.
        LegacyMapWriter writer(KRMapType::Small);
        for (int x = 10; x < 20; ++x) {
            for (int y = 0; y < krtest::kTerrainSide; ++y) writer.height(x, y, 60);
        }
        testing::internal::CaptureStdout();
        map = fixture.load(writer);
        terrain = std::make_unique<TerrainRenderer>(fixture.device, map, fixture.resources, KRTerrainRendererOptions{});
        manager.initialize(fixture.device, "runtime/shaders");
        testing::internal::GetCapturedStdout();
    }
    ~LightingScene()
    {
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRViewerTorch::g_torch = nullptr;
    }

    KRWorldLightingPhase phase()
    {
        KRWorldLightingPhase::Dependencies d;
        d.device = &fixture.device;
        d.shadowManager = [this] { return &manager; };
        d.terrain = [this] { return terrain.get(); };
        d.mapResources = [this] { return fixture.resources.get(); };
        d.map = [this] { return map.get(); };
        d.flashlight.isOn = [this] { return flashlightOn; };
        d.flashlight.isNight = [this] { return night; };
        d.flashlight.lightAt = [](const glm::vec3& p, const glm::vec3& d) {
            KRLightSource torch = lightAt(0.0f, 6.0f, 1);
            torch.position = p;
            torch.direction = d;
            return torch;
        };
        d.transientLights = &flashes;
        d.heldLights = [](double, KRWorldLightingPhase::LightList& l) { l.push_back(lightAt(1.0f)); };
        d.nightLights = [](KRWorldLightingPhase::LightList& l) { l.push_back(lightAt(3.0f)); };
        d.timedLights = [](double, KRWorldLightingPhase::LightList& l) { l.push_back(lightAt(4.0f)); };
        d.structureLights = [](double, KRWorldLightingPhase::LightList& l) { l.push_back(lightAt(5.0f)); };
        d.effectLights = [](KRWorldLightingPhase::LightList& l) { l.push_back(lightAt(6.0f)); };
        d.terrainDepth = [this](const glm::mat4&) { ++terrainDepthDraws; };
        return KRWorldLightingPhase(std::move(d));
    }

    int flashlightPasses() const
    {
        return static_cast<int>(std::count_if(fixture.device.passes.begin(), fixture.device.passes.end(), [](const auto& p) {
            return p.desc.label != nullptr && std::strcmp(p.desc.label, "Flashlight shadows") == 0;
        }));
    }
};

TEST(KRWorldLightingPhase, GathersEverySourceInOrderWithNightLightsOnlyAtNight)
{
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night);
        LightingScene scene;
        scene.night = night;
        scene.flashes.flash(lightAt(2.0f), 1.0f, 0.0);
        auto phase = scene.phase();
        phase.beginFrame({0, 50, 0}, {0, 0, -1}, 0.0);
        std::vector<float> order;
        for (const KRLightSource& light : phase.frameLights()) order.push_back(light.position.x);
        const std::vector<float> expected = night ? std::vector<float>{1, 2, 3, 4, 5, 6} : std::vector<float>{1, 2, 4, 5, 6};
        EXPECT_EQ(order, expected);
        EXPECT_EQ(KRDynamicLights::g_held.size(), order.size());
        EXPECT_EQ(KRDynamicLights::g_cameraPos, glm::vec3(0, 50, 0));
    }
}

TEST(KRWorldLightingPhase, SpotLightsAreCutToTheHillTheyHitPointLightsKeepTheirRange)
{
    LightingScene scene;
    KRLightSource spot = lightAt(140.0f, 1.0f, 1);
    spot.direction = {2.0f, 0.0f, 0.0f}; // any length
    KRLightSource point = lightAt(140.0f, 1.0f, 0);
    KRLightSource aimless = lightAt(0.0f, 1.0f, 0);
    aimless.direction = glm::vec3(0.0f);
    aimless.innerConeDegrees = 30.0f;
    aimless.outerConeDegrees = 20.0f;
    auto phase = [&] {
        KRWorldLightingPhase::Dependencies d;
        d.map = [&] { return scene.map.get(); };
        d.mapResources = [&] { return scene.fixture.resources.get(); };
        d.heldLights = [&](double, KRWorldLightingPhase::LightList& l) { l = {spot, point, aimless}; };
        return KRWorldLightingPhase(std::move(d));
    }();
    phase.beginFrame({0, 50, 0}, {0, 0, -1}, 0.0);
    const float reach = KRLightReach::along(*scene.map, *scene.fixture.resources, spot.position, {1, 0, 0}, 50.0f);
    ASSERT_LT(reach, 50.0f) << "the hill 20 units ahead stops the beam";
    ASSERT_EQ(KRDynamicLights::g_held.size(), 3u);
    EXPECT_EQ(KRDynamicLights::g_held[0].range, reach + 6.0f);
    EXPECT_EQ(KRDynamicLights::g_held[0].direction, glm::vec3(1, 0, 0));
    EXPECT_EQ(KRDynamicLights::g_held[1].range, 50.0f);
    EXPECT_EQ(KRDynamicLights::g_held[2].direction, glm::vec3(0, 0, -1)) << "a zero direction points down -z";
    EXPECT_FLOAT_EQ(KRDynamicLights::g_held[2].outerConeDegrees, 30.01f);
}

TEST(KRWorldLightingPhase, TheFlashlightIsShadowMappedOnlyWhileItIsOn)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        LightingScene scene;
        scene.flashlightOn = on;
        auto phase = scene.phase();
        phase.beginFrame({30, 40, 50}, {0, 0, -1}, 0.0);
        EXPECT_EQ(phase.torchActive(), on);
        EXPECT_EQ(KRViewerTorch::g_torch != nullptr, on);
        EXPECT_EQ(phase.frameLights().size(), 4u) << "the viewer's own flashlight is not a dynamic light";
        testing::internal::CaptureStdout();
        phase.renderFlashlightShadowPass(0.0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(scene.flashlightPasses(), on ? 1 : 0);
        EXPECT_EQ(scene.terrainDepthDraws, on ? 1 : 0);
        EXPECT_EQ(scene.terrain->appearance().flashlightEnabled, on);
        EXPECT_EQ(scene.terrain->appearance().flashlightShadowManager, on ? &scene.manager : nullptr);
        if (on) {
            EXPECT_EQ(scene.manager.flashlightPosition, glm::vec3(30, 40, 50));
            EXPECT_EQ(KRViewerTorch::g_torch->spaceMatrix, scene.manager.flashlightSpaceMatrix);
            EXPECT_EQ(KRViewerTorch::g_torch->shadowMap, scene.manager.flashlightMap.texture.get());
        }
    }
}

} // namespace world_lighting_test
