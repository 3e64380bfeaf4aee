// The sun shadow phase on the recording device over a flat fixture map: which configurations
// re-bake the static map, draw the local map (terrain, world objects, static objects, trophy
// avatars) and hand it to the terrain, and which reset the terrain's local inputs instead.
#include "render/KRSunShadowPhase.h"

#include "TerrainMapFixture.h"
#include "WorldModelShapes.h"

#include "config/KRGameConfiguration.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "player/core/Transform.h"
#include "support/ScopedValue.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace sun_shadow_phase_test {

// A flat map's terrain, a shadow manager baked over one world object, and counters of the draws
// the phase hands to its callbacks.
struct PhaseScene {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> terrain;
    KRShadowManager manager{KRShadowMapSizes{32, 32, 16}};
    std::unique_ptr<KRWorldModel> model;
    std::vector<KRWorldModel*> casters;
    KRGameConfiguration configuration;
    int terrainDepthDraws = 0;
    int avatarDraws = 0;

    PhaseScene()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        KRTexture::setDevice(&fixture.device);
        testing::internal::CaptureStdout();
        terrain = std::make_unique<TerrainRenderer>(fixture.device, fixture.loadFlat(), fixture.resources,
                                                    KRTerrainRendererOptions{});
        manager.initialize(fixture.device, "runtime/shaders");
        model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = krtest::ShapeBuilder().box({-8, 0, -8}, {8, 32, 8}).source();
        model->buildFromMesh(source);
        model->addNear(Transform(glm::vec3(100.0f, 0.0f, 100.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
        model->updateNearInstances();
        model->buildInstanceCells(128.0f);
        casters = {model.get()};
        manager.generateShadowMapWithCallback(casters, glm::vec3(128.0f), 128.0f, nullptr);
        manager.setLightDirection({0.3f, -1.0f, 0.0f}); // far enough from the bake to start a re-bake
        testing::internal::GetCapturedStdout();
    }
    ~PhaseScene()
    {
        model.reset();
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    KRSunShadowPhase phase(bool withTerrain)
    {
        KRSunShadowPhase::Dependencies dependencies;
        dependencies.shadowManager = [this] { return &manager; };
        if (withTerrain) dependencies.terrain = [this] { return terrain.get(); };
        dependencies.terrainDepth = [this](const glm::mat4&) { ++terrainDepthDraws; };
        dependencies.trophyAvatars = [this](ShaderProgram*, const glm::mat4&, const KRRhiFixedFunction&) { ++avatarDraws; };
        dependencies.configuration = &configuration;
        return KRSunShadowPhase(std::move(dependencies));
    }

    int passesLabelled(const char* label) const
    {
        return static_cast<int>(std::count_if(fixture.device.passes.begin(), fixture.device.passes.end(),
                                              [&](const auto& pass) { return std::strcmp(pass.desc.label, label) == 0; }));
    }
};

TEST(KRSunShadowPhase, ConfigurationsDecideTheReBakeTheLocalPassAndTheTerrainsInputs)
{
    struct Case {
        const char* name;
        bool dayCycle, bakePending, localShadows, selfShadow, classicLighting, classicObjects, withTerrain;
        bool rebake, local, terrainDepth, objects;
    };
    const Case cases[] = {
        {"no cycle: terrain only", false, false, true, true, false, false, true, false, true, true, false},
        {"no cycle, no self shadow: nothing", false, false, true, false, false, false, true, false, false, false, false},
        {"cycle: re-bake, terrain and objects", true, false, true, true, false, false, true, true, true, true, true},
        {"cycle without self shadow: objects only", true, false, true, false, false, false, true, true, true, false, true},
        {"full bake pending: no re-bake step", true, true, true, true, false, false, true, false, true, true, true},
        {"local shadows off", true, false, false, true, false, false, true, true, false, false, false},
        {"classic terrain lighting", true, false, true, true, true, false, true, true, false, false, false},
        {"classic object shadows", false, false, true, true, false, true, true, false, false, false, false},
        {"no terrain: re-bake only", true, false, true, true, false, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhaseScene fresh;
        fresh.configuration.video.terrainSelfShadow = c.selfShadow;
        fresh.configuration.video.classicTerrainLighting = c.classicLighting;
        krtest::ScopedValue<bool> classic(KRShadowManager::s_classic_object_shadows_active, c.classicObjects);
        fresh.terrain->dynamicShadowMap = fresh.manager.staticMap.texture.get(); // stale input from an earlier frame
        const int bakes = fresh.passesLabelled("Static shadows");
        KRSunShadowPhase::Frame frame;
        frame.center = {128.0f, 0.0f, 128.0f};
        frame.dayCycleActive = c.dayCycle;
        frame.staticBakePending = c.bakePending;
        frame.localShadows = c.localShadows;
        frame.casters = &fresh.casters;
        testing::internal::CaptureStdout();
        fresh.phase(c.withTerrain).run(frame);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fresh.passesLabelled("Static shadows") - bakes, c.rebake ? 1 : 0);
        EXPECT_EQ(fresh.passesLabelled("Local shadows"), c.local ? 1 : 0);
        EXPECT_EQ(fresh.terrainDepthDraws, c.terrainDepth ? 1 : 0);
        EXPECT_EQ(fresh.avatarDraws, c.objects ? 1 : 0);
        if (c.local) {
            EXPECT_EQ(fresh.fixture.device.passes.back().draws, c.objects ? 1 : 0) << "the world object near the centre";
            EXPECT_EQ(fresh.terrain->dynamicShadowMap, fresh.manager.localMap.texture.get());
            EXPECT_EQ(fresh.terrain->dynamicLightSpaceMatrix, fresh.manager.localLightSpaceMatrix);
            EXPECT_EQ(fresh.terrain->dynamicShadowDepthRange, fresh.manager.localDepthRange);
            EXPECT_EQ(fresh.terrain->localShadowReplacesStatic, c.dayCycle);
        } else if (c.withTerrain) {
            EXPECT_EQ(fresh.terrain->dynamicShadowMap, nullptr);
            EXPECT_EQ(fresh.terrain->dynamicLightSpaceMatrix, glm::mat4(1.0f));
            EXPECT_EQ(fresh.terrain->dynamicShadowDepthRange, 1000.0f);
            EXPECT_FALSE(fresh.terrain->localShadowReplacesStatic);
        }
    }
}

} // namespace sun_shadow_phase_test
