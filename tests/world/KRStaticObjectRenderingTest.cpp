// Drawing static objects on a recording device: one instanced draw per model, the settings each
// model is given, and which models the shadow passes leave out.
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "rhi/ShaderProgram.h"
#include "world/KRGLTFModel.h"
#include "world/StaticObjectFixture.h"

namespace static_object_rendering_test {

using krtest::StaticObjectFixture;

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

} // namespace static_object_rendering_test
