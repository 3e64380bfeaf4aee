// Every draw pass of the world objects and the water on the recording device, under every switch
// that binds more textures: rain (rain occlusion), fog noise (its noise and flow textures), the
// flashlight (its shadow map), the scene snapshots the water refracts, a planar reflection and
// the sun's shadow map. In no pass does a program give two of its samplers one texture unit.
#include "TerrainMapFixture.h"
#include "FogFieldImages.h"

#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "rhi/ShaderProgram.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace terrain_sampler_audit {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;

struct Switches {
    bool fogNoise, rain, flashlight, snapshots;
};

struct TerrainSamplerAudit : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    // Every terrain made stays alive, so the programs the device recorded all stay readable.
    std::vector<std::unique_ptr<TerrainRenderer>> terrains;
    TerrainRenderer* terrain = nullptr;
    KRShadowManager manager;
    std::unique_ptr<KRRhiTexture> occlusion, sceneColour, sceneDepth, reflection;
    Camera camera{{20 * 16, 120, 0}, glm::radians(60.0f), 16.0f / 9.0f, 1.0f, 5000.0f};

    TerrainSamplerAudit()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        LegacyRscWriter rsc(0);
        rsc.texture(1)
            .model(LegacyRscModelWriter::block({32, 32, 32}, 1))
            .model(LegacyRscModelWriter::block({32, 64, 32}, 1).info(7, KRWorldObjectPlacement::kFloatsOnWater))
            .water(0, 25, 0.5f, 0);
        testing::internal::CaptureStdout();
        fixture.loadResources(rsc);
        testing::internal::GetCapturedStdout();
        manager.staticMap.texture = texture("sun shadow");
        manager.flashlightMap.texture = texture("flashlight shadow");
        occlusion = texture("rain occlusion");
        sceneColour = texture("scene colour");
        sceneDepth = texture("scene depth");
        reflection = texture("reflection");
        camera.SetLookAt({0, -0.3f, 1});
    }
    ~TerrainSamplerAudit() override
    {
        terrains.clear();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    std::unique_ptr<KRRhiTexture> texture(const char* label)
    {
        return fixture.device.createTexture(KRRhiTextureDesc{}, label);
    }

    // A terrain over a map with both models, one of them in a lake; the fog noise images sit in its
    // runtime folder when asked for.
    void makeTerrain(bool fogNoise)
    {
        const auto runtime = fixture.folder / (fogNoise ? "noisy" : "plain");
        if (fogNoise) {
            EXPECT_EQ(FogFieldImages::writeTo(runtime), "");
        }
        KRTerrainRendererOptions options;
        options.basePath = runtime.string();
        LegacyMapWriter writer(KRMapType::Small);
        writer.fillHeight(10).object(20, 20, 0).object(22, 20, 1);
        for (int z = 18; z < 24; ++z) {
            for (int x = 21; x < 25; ++x) writer.water(x, z, 0);
        }
        testing::internal::CaptureStdout();
        terrains.push_back(std::make_unique<TerrainRenderer>(fixture.device, fixture.load(writer), fixture.resources, options));
        terrain = terrains.back().get();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(terrain->fog().fogNoiseLoaded(), fogNoise);
        for (int index = 0; index < fixture.resources->getWorldModelCount(); ++index) {
            fixture.resources->getWorldModel(index)->impostorReady = true;   // as the impostor baker leaves it
        }
    }

    void apply(const Switches& s)
    {
        terrain->setRainIntensity(s.rain ? 0.6f : 0.0f);
        terrain->rainOcclusionMap = occlusion.get();
        terrain->appearance().setFlashlightEnabled(s.flashlight, &manager);
        terrain->sceneColorTex = s.snapshots ? sceneColour.get() : nullptr;
        terrain->sceneDepthTex = s.snapshots ? sceneDepth.get() : nullptr;
    }

    // The units shared within the pass, by program, or empty when every sampler had its own.
    std::map<std::string, std::vector<std::string>> sharedUnitsOf(const std::function<void()>& pass)
    {
        std::vector<std::size_t> marks;
        for (const auto* program : fixture.device.programs) marks.push_back(program->calls.size());
        testing::internal::CaptureStdout();
        pass();
        testing::internal::GetCapturedStdout();
        std::map<std::string, std::vector<std::string>> shared;
        for (std::size_t i = 0; i < fixture.device.programs.size(); ++i) {
            const auto* program = fixture.device.programs[i];
            const auto units = program->sharedSamplerUnits(i < marks.size() ? marks[i] : 0);
            if (!units.empty()) shared[program->desc.vertex + " " + program->desc.fragment] = units;
        }
        return shared;
    }
};

TEST_F(TerrainSamplerAudit, NoPassGivesTwoSamplersOfAProgramOneUnitUnderAnySwitch)
{
    const glm::mat4 view = glm::lookAt(glm::vec3(352, 3000, 320), glm::vec3(352, 0, 320), glm::vec3(0, 0, -1));
    const glm::mat4 projection = glm::ortho(-400.0f, 400.0f, -400.0f, 400.0f, 1.0f, 5000.0f);
    auto prepass = std::make_unique<ShaderProgram>(fixture.device, "shaders/terrain_shadow_depth.vs",
                                                   "shaders/terrain_shadow_depth.fs", "", "");
    const std::vector<std::pair<const char*, std::function<void()>>> passes = {
        {"objects", [&] { terrain->RenderObjects(camera, nullptr); }},
        {"shadowed objects", [&] { terrain->RenderObjectsWithShadows(camera, &manager, nullptr); }},
        {"reflection billboards", [&] { terrain->RenderObjectsBillboard(camera, 0.0f, nullptr); }},
        {"water", [&] { terrain->RenderWater(); }},
        {"water with a reflection", [&] { terrain->RenderWater(reflection.get(), glm::mat4(1.0f)); }},
        {"ray-traced water", [&] { terrain->RenderWaterRays(camera, 2); }},
        {"object depth prepass", [&] { terrain->RenderObjectsToDepth(camera, *prepass); }},
        {"area map", [&] {
             terrain->RenderForMap(view, projection, {352, 3000, 320}, 255.0f);
             terrain->RenderObjectsForMap(view, projection, {352, 3000, 320}, 255.0f);
             terrain->RenderWaterForMap(view, projection, {352, 3000, 320}, 255.0f);
         }},
    };
    for (const bool fogNoise : {false, true}) {
        makeTerrain(fogNoise);
        for (int bits = 0; bits < 8; ++bits) {
            const Switches s{fogNoise, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            apply(s);
            for (const float range : {0.0f, 10.0f}) {   // without and with far sprites
                terrain->objectBillboards().setRange(range);
                for (const auto& [name, pass] : passes) {
                    SCOPED_TRACE(testing::Message() << name << (fogNoise ? ", fog noise" : "") << (s.rain ? ", rain" : "")
                                                    << (s.flashlight ? ", flashlight" : "")
                                                    << (s.snapshots ? ", scene snapshots" : "") << ", range " << range);
                    EXPECT_EQ(sharedUnitsOf(pass), (std::map<std::string, std::vector<std::string>>{}));
                }
            }
        }
    }
    terrain->appearance().setFlashlightEnabled(false, nullptr);
}

} // namespace terrain_sampler_audit
