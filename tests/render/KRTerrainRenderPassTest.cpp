// The terrain render pass on the recording device over a flat fixture terrain: the ground is drawn
// only when asked, yet the terrain is updated every frame; rain occlusion only while it rains; the
// night-vision modes that amplify light; the static sun map handed to the ground once baked; the
// player's side of the water, sea state and death focus; the decals and how they are lit.
#include "render/KRTerrainRenderPass.h"

#include "TerrainMapFixture.h"

#include "config/KRGameConfiguration.h"
#include "hud/KRRadarSystem.h"
#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/KRRainOcclusionMap.h"
#include "render/core/KRPBRMaterial.h"
#include "support/ScopedValue.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <gtest/gtest.h>

namespace terrain_pass_test {

class StandInPlayer final : public KRTerrainRenderPass::Player {
public:
    bool underwater = true;
    bool dead = false;
    std::vector<glm::vec3> seaStates; // amplitude, swell, time

    glm::vec3 position() const override { return {500.0f, 10.0f, 500.0f}; }
    bool isUnderwater() const override { return underwater; }
    bool deathWaterFocus(glm::vec3& point, float& radius) const override
    {
        point = {1.0f, 2.0f, 3.0f}; // left in place even when there is no focus
        radius = 40.0f;
        return dead;
    }
    void setSeaState(float amplitude, float swell, double time) override
    {
        seaStates.emplace_back(amplitude, swell, static_cast<float>(time));
    }
};

class StandInDecals final : public KRTerrainRenderPass::Decals {
public:
    StandInDecals(std::vector<std::string>& order, std::string name, bool content)
        : m_order(order), m_name(std::move(name)), m_content(content)
    {
    }
    KRTerrainRenderPass::DecalLighting lighting;
    bool hasDecals() const override { return m_content; }
    void setLighting(const KRTerrainRenderPass::DecalLighting& given) override { lighting = given; }
    void render(const Camera&, double) override { m_order.push_back(m_name); }

private:
    std::vector<std::string>& m_order;
    std::string m_name;
    bool m_content;
};

struct GroundScene {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KRRainOcclusionMap> occlusion;
    KRShadowManager manager{KRShadowMapSizes{16, 16, 16}};
    KRRadarSystem radar;
    Transform terrainTransform;
    bool groundFlag = true;
    int flashlightPasses = 0;
    KRGameConfiguration configuration;
    StandInPlayer* player = nullptr;
    std::vector<std::string> decalsDrawn;
    StandInDecals footprints{decalsDrawn, "footprints", true};
    StandInDecals bloodTrail{decalsDrawn, "blood", true};
    StandInDecals scorch{decalsDrawn, "scorch", false};
    Camera camera{{500, 120, 500}, glm::radians(60.0f), 4.0f / 3.0f, 1.0f, 4000.0f};
    krtest::ScopedValue<int> ampMode{KRGeometry::s_global_light_amp_mode, 0};
    krtest::ScopedValue<float> veil{KRPBRMaterial::s_globalWeatherVeil, 0.0f};

    GroundScene()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        testing::internal::CaptureStdout();
        terrain = std::make_unique<TerrainRenderer>(fixture.device, fixture.loadFlat(), fixture.resources,
                                                    KRTerrainRendererOptions{});
        occlusion = std::make_unique<KRRainOcclusionMap>(fixture.device, 16);
        occlusion->update(glm::vec3(500.0f), 200.0f, 300.0f);
        manager.initialize(fixture.device, "runtime/shaders");
        testing::internal::GetCapturedStdout();
        camera.SetLookAt({1, -0.4f, 1});
    }
    ~GroundScene()
    {
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    KRTerrainRenderPass pass()
    {
        KRTerrainRenderPass::Dependencies d;
        d.terrain = [this] { return terrain.get(); };
        d.resources = [this] { return fixture.resources.get(); };
        d.radar = [this] { return &radar; };
        d.rainOcclusion = [this] { return occlusion.get(); };
        d.shadows = [this] { return &manager; };
        d.flashlightShadows = [this](double) { ++flashlightPasses; };
        d.player = [this] { return player; };
        d.footprints = [this] { return &footprints; };
        d.bloodTrail = [this] { return &bloodTrail; };
        d.scorch = [this] { return &scorch; };
        d.configuration = &configuration;
        d.terrainTransform = &terrainTransform;
        d.groundFlag = &groundFlag;
        return KRTerrainRenderPass(std::move(d));
    }

    // Runs one frame; the draws it made.
    std::size_t run(bool drawGround, float rain)
    {
        const std::size_t before = fixture.device.draws.size();
        KRTerrainRenderPass::Frame frame;
        frame.camera = &camera;
        frame.drawGround = drawGround;
        frame.rainIntensity = rain;
        frame.weatherVeil = 0.3f;
        frame.time = 7.0;
        testing::internal::CaptureStdout();
        pass().run(frame);
        testing::internal::GetCapturedStdout();
        return fixture.device.draws.size() - before;
    }
};

TEST(KRTerrainRenderPass, GroundDrawnOnlyWhenAskedRainOcclusionOnlyWhileItRains)
{
    const struct {
        bool drawGround;
        float rain;
    } frames[] = {{false, 0.5f}, {true, 0.0f}, {true, 0.5f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.drawGround) + " rain " + std::to_string(f.rain));
        GroundScene scene;
        scene.terrain->rainOcclusionMap = scene.manager.localMap.texture.get(); // stale from an earlier frame
        const std::size_t draws = scene.run(f.drawGround, f.rain);
        EXPECT_EQ(draws > 0, f.drawGround);
        EXPECT_EQ(scene.flashlightPasses, 1) << "the flashlight map is drawn either way";
        EXPECT_EQ(scene.terrain->appearance().rainIntensity, f.rain);
        EXPECT_EQ(scene.terrain->weatherVeil, 0.3f);
        EXPECT_EQ(KRPBRMaterial::s_globalWeatherVeil, 0.3f);
        const bool occluded = f.rain > 0.0f;
        EXPECT_EQ(scene.terrain->rainOcclusionMap, occluded ? scene.occlusion->depthTexture() : nullptr);
        EXPECT_EQ(scene.terrain->rainOcclusionMatrix, occluded ? scene.occlusion->lightSpaceMatrix() : glm::mat4(1.0f));
    }
}

TEST(KRTerrainRenderPass, OnlyNightVisionModesOneAndTwoAmplifyLight)
{
    const struct {
        bool usable, heldOff;
        int mode, amplification;
    } cases[] = {{true, false, 1, 1}, {true, false, 2, 2}, {true, false, 3, 0},
                 {true, false, 0, 0}, {false, false, 2, 0}, {true, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GroundScene scene;
        scene.radar.nightVisionUsable = c.usable;
        scene.radar.nightVisionHeldOff = c.heldOff;
        scene.radar.nightVisionMode = c.mode;
        scene.run(false, 0.0f);
        EXPECT_EQ(scene.terrain->appearance().lightAmplificationMode, c.amplification);
        EXPECT_EQ(KRGeometry::s_global_light_amp_mode, c.amplification);
    }
}

TEST(KRTerrainRenderPass, TheGroundTakesTheStaticSunMapOnceItIsBaked)
{
    GroundScene scene;
    scene.run(true, 0.0f);
    EXPECT_EQ(scene.terrain->sunShadowMap, nullptr) << "nothing baked yet";
    testing::internal::CaptureStdout();
    scene.manager.generateShadowMapWithCallback({}, glm::vec3(2048.0f, 0.0f, 2048.0f), 2048.0f, nullptr);
    testing::internal::GetCapturedStdout();
    scene.run(true, 0.0f);
    EXPECT_EQ(scene.terrain->sunShadowMap, scene.manager.staticMap.texture.get());
    EXPECT_EQ(scene.terrain->sunLightSpaceMatrix, scene.manager.lightSpaceMatrix);
    EXPECT_EQ(scene.terrain->sunShadowDepthRange, scene.manager.depthRange);
}

TEST(KRTerrainRenderPass, ThePlayerGivesTheWaterSideSeaStateAndDeathFocus)
{
    const struct {
        bool player, underwater, dead;
        float radius;
    } cases[] = {{false, false, false, 0.0f}, {true, true, false, 0.0f}, {true, false, true, 40.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.player) + std::to_string(c.underwater) + std::to_string(c.dead));
        GroundScene scene;
        StandInPlayer player;
        player.underwater = c.underwater;
        player.dead = c.dead;
        if (c.player) scene.player = &player;
        scene.terrain->deathFocusStrength = 9.0f; // from an earlier frame
        scene.run(false, 0.0f);
        EXPECT_EQ(scene.terrain->cameraUnderwater, c.underwater);
        EXPECT_EQ(scene.terrain->deathFocusStrength, c.radius);
        EXPECT_EQ(scene.terrain->deathFocusPos, c.player ? glm::vec3(1, 2, 3) : glm::vec3(0.0f));
        const std::vector<glm::vec3> calm{{0.0f, 0.0f, 7.0f}}; // no water at the player
        EXPECT_EQ(player.seaStates, c.player ? calm : std::vector<glm::vec3>{});
    }
}

TEST(KRTerrainRenderPass, DecalsWithMarksFollowTheGroundInOrderAllLitAlike)
{
    GroundScene scene;
    scene.configuration.sun.dayStrength = 0.0f;
    scene.configuration.sun.ambientScale = 2.0f;
    krtest::ScopedValue<float> sun{KRGeometry::s_global_sun_strength, 0.5f};
    krtest::ScopedValue<float> ambient{KRGeometry::s_global_ambient_scale, 0.5f};
    scene.run(false, 0.0f);
    EXPECT_TRUE(scene.decalsDrawn.empty()) << "no ground, no decals";
    scene.run(true, 0.0f);
    EXPECT_EQ(scene.decalsDrawn, (std::vector<std::string>{"footprints", "blood"})) << "scorch marks without a mark are skipped";
    const KRTerrainRenderPass::DecalLighting& lit = scene.bloodTrail.lighting;
    EXPECT_EQ(lit.sunFactor, 1.0f) << "a day strength of 0 counts as full sun";
    EXPECT_EQ(lit.ambientFactor, 0.25f);
    EXPECT_EQ(lit.weatherVeil, 0.3f);
    EXPECT_EQ(lit.cameraPosition, scene.camera.position);
    EXPECT_EQ(lit.lightDirection, scene.manager.lightDirection);
    EXPECT_EQ(scene.footprints.lighting.ambientFactor, 0.25f);
}

TEST(KRTerrainRenderPass, DecalsWithoutAShadowManagerAreLitFromTheDefaultDirection)
{
    Camera camera({0, 0, 0}, 1.0f, 1.0f, 1.0f, 10.0f);
    const auto lighting = KRTerrainRenderPass::decalLighting(nullptr, nullptr, camera, 0.0f);
    EXPECT_EQ(lighting.lightDirection, glm::vec3(-0.4f, -0.85f, -0.4f));
    EXPECT_EQ(lighting.sunFactor, 1.0f);
}

} // namespace terrain_pass_test
