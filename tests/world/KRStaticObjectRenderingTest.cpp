// Drawing static objects on a recording device: one instanced draw per model, the settings each
// model is given, and which models the shadow passes leave out.
#include <gtest/gtest.h>

#include <set>

#include "platform/Camera.h"
#include "render/core/KRFlashlightState.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFModel.h"
#include "world/KRInteriorVisibility.h"
#include "world/KRLightGrid.h"
#include "world/StaticObjectFixture.h"

namespace static_object_rendering_test {

using krtest::StaticObjectFixture;

// Pieces are keyed by the tile of their box's minimum x plus 100; the test says which keys are
// visible.
class ScriptedInterior final : public KRInteriorVisibility {
public:
    std::uint64_t keyFor(const glm::vec3& boxMin, const glm::vec3&) const override
    {
        constexpr float kFixtureTileLength = 256.0f;
        return std::uint64_t(std::lround(boxMin.x / kFixtureTileLength)) + 100;
    }
    std::uint64_t update(const glm::vec3&, const glm::vec3&, float halfAngle) override
    {
        lastHalfAngle = halfAngle;
        return state;
    }
    bool visible(std::uint64_t key) const override
    {
        ++visibleQueries;
        return shown.count(key) != 0;
    }
    bool cameraInside() const override { return inside; }

    std::uint64_t state = 1;
    std::set<std::uint64_t> shown;
    bool inside = false;
    float lastHalfAngle = 0.0f;
    mutable int visibleQueries = 0;
};

class StaticObjectRendering : public testing::Test {
protected:
    std::string triangle(const std::string& name)
    {
        return f.writeModel(name, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    }

    std::size_t drawsOf(const std::function<void()>& work)
    {
        const std::size_t before = f.terrain.device.draws.size();
        work();
        return f.terrain.device.draws.size() - before;
    }

    StaticObjectFixture f;
    Camera camera{glm::vec3(0.0f, 50.0f, 5.0f), 1.0f, 1.0f, 0.1f, 1000.0f};
};

TEST_F(StaticObjectRendering, EachModelIsOneInstancedDrawWithItsSettings)
{
    const std::string box = triangle("box.gltf"), hut = triangle("hut.gltf");
    f.manager.addLayer({StaticObjectFixture::place(box, {0, 0, 0}), StaticObjectFixture::place(box, {1, 0, 0}),
                        StaticObjectFixture::place(box, {2, 0, 0})},
                       StaticLayerCulling::None);
    f.manager.addLayer({StaticObjectFixture::place(hut, {0, 0, 3})}, StaticLayerCulling::Interior);
    f.manager.interiorLight = 0.25f;
    f.manager.dawnFogIntensity = 0.5f;
    f.manager.setTimeOfDay(7);
    EXPECT_EQ(f.manager.getTimeOfDay(), 2);
    f.manager.setTimeOfDay(-1);
    EXPECT_EQ(f.manager.getTimeOfDay(), 0);
    f.manager.setTimeOfDay(1);

    ASSERT_EQ(drawsOf([&] { f.manager.render(camera); }), 2u);
    const auto& draws = f.terrain.device.draws;
    EXPECT_EQ(draws[draws.size() - 2].instanceCount, 3);
    EXPECT_EQ(draws.back().instanceCount, 1);
    const std::vector<StaticObjectEntry>& entries = f.manager.getEntries();
    EXPECT_FLOAT_EQ(entries[0].model->interiorLight, 1.0f) << "no interior pieces";
    EXPECT_FLOAT_EQ(entries[1].model->interiorLight, 0.25f);
    EXPECT_FLOAT_EQ(entries[1].model->dawnFogIntensity, 0.5f);
    EXPECT_EQ(entries[1].model->getTimeOfDay(), 1);
    ASSERT_TRUE(draws.back().pipeline.fixedFunction.has_value());
    EXPECT_TRUE(draws.back().pipeline.fixedFunction->depth.test);
    EXPECT_FALSE(draws.back().pipeline.fixedFunction->blend);
}

TEST_F(StaticObjectRendering, ShadowPassesLeaveOutThePathsAskedFor)
{
    const std::string always = triangle("always.gltf"), bake = triangle("bake.gltf"), never = triangle("never.gltf");
    f.manager.addLayer({StaticObjectFixture::place(always, {0, 0, 0}), StaticObjectFixture::place(bake, {1, 0, 0}),
                        StaticObjectFixture::place(never, {2, 0, 0})},
                       StaticLayerCulling::None);
    f.manager.setCastsShadows(bake, StaticShadowCast::BakeOnly);
    f.manager.setCastsShadows(never, StaticShadowCast::BakeOnly);
    f.manager.setCastsShadows(never, StaticShadowCast::Never);
    f.manager.setCastsShadows(always, StaticShadowCast::Never);
    f.manager.setCastsShadows(always, StaticShadowCast::Always);

    ShaderProgram depth(f.terrain.device, "depth.vs", "depth.fs", "", "");
    const KRRhiFixedFunction state;
    const glm::mat4 light(1.0f);
    EXPECT_EQ(drawsOf([&] { f.manager.renderToShadowMap(&depth, light, state, StaticShadowPass::Bake); }), 2u);
    EXPECT_EQ(drawsOf([&] { f.manager.renderToShadowMap(&depth, light, state, StaticShadowPass::Frame); }), 1u);
    EXPECT_EQ(drawsOf([&] { f.manager.renderToDepth(&depth, light, state); }), 3u);
    EXPECT_EQ(drawsOf([&] { f.manager.renderToShadowMap(nullptr, light, state, StaticShadowPass::Bake); }), 0u);
    const auto* recorded = dynamic_cast<const krtest::RecordingProgram*>(depth.program.get());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->last("lightSpaceMatrix").size(), 16u);
    EXPECT_EQ(recorded->last("enableAlphaTest"), std::vector<float>{0.0f});
}

TEST_F(StaticObjectRendering, InteriorServiceDrawsOnlyTheVisiblePiecesAndRecomputesOnlyOnChange)
{
    const std::string room = triangle("room.gltf"), hall = triangle("hall.gltf");
    f.manager.addLayer({StaticObjectFixture::place(hall, {0, 0, 0})}, StaticLayerCulling::None);
    f.manager.addLayer({StaticObjectFixture::place(room, {10, 0, 0}), StaticObjectFixture::place(room, {20, 0, 0}),
                        StaticObjectFixture::place(hall, {30, 0, 0})},
                       StaticLayerCulling::Interior);
    const auto service = std::make_shared<ScriptedInterior>();
    f.manager.setInteriorVisibility(service);
    const std::vector<StaticObjectEntry>& entries = f.manager.getEntries();
    EXPECT_EQ(entries[0].instances[0].interiorKey, 0u) << "an outdoor piece is never keyed";
    EXPECT_EQ(entries[1].instances[1].interiorKey, 120u);

    service->shown = {120};
    f.manager.render(camera);
    auto& draws = f.terrain.device.draws;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].instanceCount, 1) << "the hall outside and its hidden interior copy";
    EXPECT_EQ(draws[1].instanceCount, 1) << "one of the two rooms";
    EXPECT_NEAR(service->lastHalfAngle, std::atan(1.0f / camera.projection[0][0]), 1e-6f);

    const int queries = service->visibleQueries;
    f.manager.render(camera);
    EXPECT_EQ(service->visibleQueries, queries) << "same key, nothing dirty: no recomputation";

    service->state = 2;
    service->shown = {110, 120, 130};
    f.manager.render(camera);
    EXPECT_EQ(draws[draws.size() - 2].instanceCount, 2);
    EXPECT_EQ(draws.back().instanceCount, 2);

    f.manager.setInteriorVisibility(nullptr);
    EXPECT_EQ(entries[1].instances[0].interiorKey, 0u);
    service->shown.clear();
    f.manager.render(camera);
    EXPECT_EQ(draws[draws.size() - 2].instanceCount, 2) << "without a service every instance is drawn";
}

TEST_F(StaticObjectRendering, CameraInsideKeepsAllInteriorModelsOutOfTheFrameShadowOnly)
{
    const std::string room = triangle("room.gltf"), hall = triangle("hall.gltf");
    f.manager.addLayer({StaticObjectFixture::place(hall, {0, 0, 0})}, StaticLayerCulling::None);
    f.manager.addLayer({StaticObjectFixture::place(room, {10, 0, 0}), StaticObjectFixture::place(hall, {20, 0, 0})},
                       StaticLayerCulling::Interior);
    const auto service = std::make_shared<ScriptedInterior>();
    f.manager.setInteriorVisibility(service);
    ShaderProgram depth(f.terrain.device, "depth.vs", "depth.fs", "", "");
    const KRRhiFixedFunction state;
    const auto castersIn = [&](StaticShadowPass pass) {
        return drawsOf([&] { f.manager.renderToShadowMap(&depth, glm::mat4(1.0f), state, pass); });
    };

    // The depth draws go one per instance: two halls and a room.
    EXPECT_EQ(castersIn(StaticShadowPass::Frame), 3u) << "camera outside";
    service->inside = true;
    EXPECT_EQ(castersIn(StaticShadowPass::Frame), 2u) << "the room model is interior only; the hall is mixed";
    EXPECT_EQ(castersIn(StaticShadowPass::Bake), 3u);
}

TEST_F(StaticObjectRendering, LightGridsAreUploadedWhenChangedAndHandedToEveryModel)
{
    f.manager.addLayer({StaticObjectFixture::place(triangle("hut.gltf"), {0, 0, 0})}, StaticLayerCulling::None);
    auto grid = std::make_shared<KRLightGrid>();
    grid->size = 4;
    for (int i = 0; i < 16; ++i) grid->cells.emplace_back(float(i), 0.0f, 0.0f, 1.0f);
    grid->secondCells = {glm::vec4(-1.0f), glm::vec4(-2.0f)};
    grid->rooms = {glm::vec4(5.0f)};
    grid->version = 1;
    f.manager.lightGrid.grid = grid;

    f.manager.render(camera);
    const auto texture = f.terrain.device.last("Light grid");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->desc.format, KRRhiFormat::RGBA32F);
    EXPECT_EQ(texture->desc.width, 8);
    EXPECT_EQ(texture->desc.height, 4);
    EXPECT_EQ(texture->desc.sampler.minFilter, 0);
    ASSERT_EQ(texture->writes.size(), 1u);
    const std::vector<float> texels = texture->writes[0].floats();
    ASSERT_EQ(texels.size(), 8u * 4u * 4u);
    EXPECT_EQ(texels[2 * 4 * 3], 3.0f) << "cell 3 at texel 6";
    EXPECT_EQ(texels[4 * 1], -1.0f) << "second cell 0 at texel 1";
    EXPECT_EQ(texels[4 * 3], -2.0f) << "second cell 1 at texel 3";
    EXPECT_EQ(texels[4 * 5], 0.0f) << "no second cell 2";
    const auto rooms = f.terrain.device.last("Light grid rooms");
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->desc.width, 4);
    EXPECT_EQ(rooms->writes[0].floats()[0], 5.0f);
    const KRGLTFModel& model = *f.manager.getEntries()[0].model;
    EXPECT_EQ(model.lightGrid.grid, grid.get());
    EXPECT_TRUE(model.lightGrid.roomCounts());
    EXPECT_FALSE(model.lampGrid.counts()) << "no lamp grid published";

    f.manager.render(camera);
    EXPECT_EQ(texture->writes.size(), 1u) << "unchanged version: no upload";
    grid->version = 2;
    f.manager.render(camera);
    EXPECT_EQ(texture->writes.size(), 2u);
    EXPECT_EQ(f.terrain.device.last("Light grid"), texture) << "same size: the texture is kept";

    grid->size = 0;
    f.manager.render(camera);
    EXPECT_FALSE(texture->alive);
    EXPECT_FALSE(rooms->alive);
    EXPECT_FALSE(model.lightGrid.counts());
}

TEST_F(StaticObjectRendering, FlashlightUniformsReachTheModelsProgram)
{
    f.manager.addLayer({StaticObjectFixture::place(triangle("hut.gltf"), {0, 0, 0})}, StaticLayerCulling::None);
    const auto* program = dynamic_cast<const krtest::RecordingProgram*>(KRGLTFModel::getShader()->program.get());
    ASSERT_NE(program, nullptr);
    KRRhiTextureDesc desc;
    const std::unique_ptr<KRRhiTexture> shadowMap = f.terrain.device.createTexture(desc, "flashlight shadow");
    KRFlashlightState flashlight;
    flashlight.position = {1, 2, 3};
    flashlight.coneAngleDegrees = 90.0f;
    flashlight.outerAngleDegrees = 180.0f;
    flashlight.range = 300.0f;
    flashlight.colour = {1.0f, 0.5f, 0.25f};
    flashlight.shadowMap = shadowMap.get();

    f.manager.setFlashlightParameters(&flashlight);
    EXPECT_EQ(program->last("enableFlashlight"), std::vector<float>{1.0f});
    EXPECT_EQ(program->last("flashlightPosition"), (std::vector<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(program->last("flashlightConeAngle").at(0), 3.14159f / 2.0f);
    EXPECT_FLOAT_EQ(program->last("flashlightOuterAngle").at(0), 3.14159f) << "a five-digit pi";
    EXPECT_EQ(program->last("flashlightRange"), std::vector<float>{300.0f});
    EXPECT_EQ(program->last("flashlightColor"), (std::vector<float>{1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(program->last("flashlightShadowMap"), std::vector<float>{5.0f});
    EXPECT_EQ(program->boundTexture("flashlightShadowMap"), shadowMap.get());
    EXPECT_EQ(program->last("flashlightSpaceMatrix").size(), 16u);

    f.manager.setFlashlightParameters(nullptr);
    EXPECT_EQ(program->last("enableFlashlight"), std::vector<float>{0.0f});
}

} // namespace static_object_rendering_test
