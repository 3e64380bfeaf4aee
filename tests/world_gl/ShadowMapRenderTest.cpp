// The shadow manager's maps drawn on a real OpenGL device: a probe program samples a map over a
// patch of flat ground into the window (white lit, black shadowed) and the test reads it back.
// A baked roof darkens the ground its shadow falls on; with a sway cutoff of 0.15 a roof of sway
// weight 0.1 reaches the static map and one of 0.5 does not, while the flashlight map holds both;
// a skin 0.998 opaque is alpha-tested (its holes cast nothing), one 0.999 opaque is drawn whole;
// a leaning tree's crown casts its local shadow where it leans.
#include "GLDepthProbe.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "player/core/Transform.h"
#include "rhi/ShaderProgram.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "WorldModelShapes.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace shadow_map_render {

using krtest::ShapeBuilder;

constexpr int kSide = 64;
constexpr float kHalf = 48.0f; // the window shows ground x, z in [-48, 48]
constexpr int kSkinTexels = KRWorldModel::kSkinSide * KRWorldModel::kSkinSide;

// A flat square roof at the height over [x0, x1] x [z0, z1].
void roof(ShapeBuilder& shape, float x0, float x1, float z0, float z1, float height)
{
    shape.triangle({x0, height, z0}, {x1, height, z0}, {x1, height, z1});
    shape.triangle({x0, height, z0}, {x1, height, z1}, {x0, height, z1});
}

class ShadowMapRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kSide, kSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRTexture::setDevice(&m_gl->device());
        KRGeometry::setShaderDevice(&m_gl->device());
        KRSimpleGeometry::setShaderDevice(&m_gl->device());
        KRGeometry::configure({});
        m_probe = std::make_unique<krtest::GLDepthProbe>(*m_gl, m_folder.path());
        testing::internal::CaptureStdout();
        manager.initialize(m_gl->device(), KR_SHADER_SOURCE_FOLDER);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(manager.shadowProgram, nullptr);
        ASSERT_NE(manager.instancedShadowProgram, nullptr);
    }

    void TearDown() override
    {
        if (!m_gl) return;
        model.reset();
        m_probe.reset();
        manager.shadowProgram.reset();
        manager.instancedShadowProgram.reset();
        manager.animatedShadowProgram.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    // Builds the model from the shape, placed once at the origin; vertices with x < 0 get the
    // first sway weight, the others the second.
    void place(const ShapeBuilder& shape, float westWeight, float eastWeight,
               std::vector<std::uint16_t> skin = std::vector<std::uint16_t>(kSkinTexels, 0xFFFF))
    {
        model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = shape.source();
        source.skin = std::move(skin);
        testing::internal::CaptureStdout();
        model->buildFromMesh(source);
        model->addNear(Transform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
        model->updateNearInstances();
        model->buildInstanceCells(128.0f);
        testing::internal::GetCapturedStdout();
        KRGeometry& geometry = *model->getGeometry();
        for (Vertex& vertex : geometry.vertices) {
            vertex.foliage.x = vertex.position.x < 0.0f ? westWeight : eastWeight;
        }
        geometry.vertexBuffer->write(geometry.vertices.data(), geometry.vertices.size() * sizeof(Vertex));
        geometry.windInfluence = 1.0f;
    }

    std::vector<std::uint8_t> probe(KRShadowManager::DepthMap& map, const glm::mat4& lightSpace)
    {
        return m_probe->sample(map.texture.get(), lightSpace, kHalf);
    }
    bool lit(const std::vector<std::uint8_t>& image, float x, float z) const { return m_probe->lit(image, kHalf, x, z); }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::TempDirectory m_folder;
    std::unique_ptr<krtest::GLDepthProbe> m_probe;
    KRShadowManager manager{KRShadowMapSizes{256, 256, 256}};
    std::unique_ptr<KRWorldModel> model;
    krtest::ScopedValue<float> m_cutoff{KRWorldModel::s_swayShadowCutoff, 0.15f};
};

TEST_F(ShadowMapRender, ABakedRoofDarkensTheGroundItsShadowFallsOn)
{
    ShapeBuilder shape;
    roof(shape, -8.0f, 8.0f, -8.0f, 8.0f, 16.0f);
    place(shape, 0.0f, 0.0f);
    manager.setLightDirection({1.0f, -1.0f, 0.0f}); // the shadow falls 16 units towards +x
    manager.generateShadowMapWithCallback({model.get()}, glm::vec3(0.0f), 48.0f, nullptr);
    const auto image = probe(manager.staticMap, manager.lightSpaceMatrix);
    EXPECT_FALSE(lit(image, 16.0f, 0.0f)) << "under the roof's shadow";
    EXPECT_TRUE(lit(image, -16.0f, 0.0f)) << "on the sunny side";
    EXPECT_TRUE(lit(image, 16.0f, 24.0f)) << "beside the shadow";
    EXPECT_TRUE(lit(image, 40.0f, 0.0f)) << "beyond the shadow";
}

TEST_F(ShadowMapRender, OnlyTheStillPartOfAPlantReachesTheStaticMapButBothReachTheFlashlight)
{
    ShapeBuilder shape;
    roof(shape, -30.0f, -14.0f, -8.0f, 8.0f, 16.0f); // sway weight 0.1
    roof(shape, 14.0f, 30.0f, -8.0f, 8.0f, 16.0f);   // sway weight 0.5
    place(shape, 0.1f, 0.5f);
    manager.setLightDirection({0.0f, -1.0f, 0.0f});
    manager.generateShadowMapWithCallback({model.get()}, glm::vec3(0.0f), 48.0f, nullptr);
    const auto sun = probe(manager.staticMap, manager.lightSpaceMatrix);
    EXPECT_FALSE(lit(sun, -22.0f, 0.0f)) << "weight 0.1 is below the cutoff";
    EXPECT_TRUE(lit(sun, 22.0f, 0.0f)) << "weight 0.5 sways: drawn live, not baked";

    manager.beginFlashlightShadowPass({0.0f, 100.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    manager.renderFlashlightCasters({model.get()}, {0.0f, 100.0f, 0.0f}, 200.0f);
    manager.endFlashlightShadowPass();
    const auto torch = probe(manager.flashlightMap, manager.flashlightSpaceMatrix);
    EXPECT_FALSE(lit(torch, -22.0f, 0.0f));
    EXPECT_FALSE(lit(torch, 22.0f, 0.0f)) << "every part of a plant casts in the flashlight";
    EXPECT_TRUE(lit(torch, 0.0f, 0.0f));
}

// A crown 8 units square at height 40 over a foot at the origin, under a sun straight overhead:
// upright its shadow lies round the foot; leaning 0.5 rad toward +x the crown turns about the foot
// by the whole lean, so its shadow falls about 19 units east.
TEST_F(ShadowMapRender, ALeaningCrownCastsItsLocalShadowWhereItLeans)
{
    ShapeBuilder shape;
    roof(shape, -4.0f, 4.0f, -4.0f, 4.0f, 40.0f);
    shape.triangle({-30.0f, 0.0f, 30.0f}, {-29.9f, 0.0f, 30.0f}, {-29.9f, 0.0f, 30.1f}); // the foot's height
    place(shape, 0.0f, 0.0f);
    manager.setLightDirection({0.0f, -1.0f, 0.0f});
    const auto localShadow = [&](const KRShadowManager::CasterLean& lean) {
        manager.beginDynamicShadowPass(glm::vec3(0.0f), 48.0f);
        manager.renderDynamicRigidCasters({model.get()}, glm::vec3(0.0f), 48.0f, lean);
        manager.endDynamicShadowPass();
        return probe(manager.localMap, manager.localLightSpaceMatrix);
    };
    const auto upright = localShadow({});
    EXPECT_FALSE(lit(upright, 0.0f, 0.0f));
    EXPECT_TRUE(lit(upright, 19.0f, 0.0f));

    const auto leaning = localShadow([](KRRhiShaderProgram& program) {
        const glm::vec4 tree(0.0f, 0.0f, 0.5f, 0.0f); // anchor x, z; lean toward +x
        program.setInt("uFlexCount", 1);
        program.setVec4Array("uFlex", &tree, 1);
    });
    EXPECT_TRUE(lit(leaning, 0.0f, 0.0f)) << "the crown has left the foot";
    EXPECT_FALSE(lit(leaning, 19.0f, 0.0f)) << "its shadow falls where it leans";
    EXPECT_TRUE(lit(leaning, 19.0f, 12.0f));
}

TEST_F(ShadowMapRender, OnlyASkinBelow0999OpaqueIsAlphaTested)
{
    // Every face samples skin texel (106, 128), inside a block of holes around it.
    const struct {
        int columns, rows;   // the block of holes, centred on row 128
        bool shadowed;
    } cases[] = {
        {13, 5, true},   // 65 holes: 0.99901 opaque, drawn whole
        {12, 11, false}, // 132 holes: 0.99799 opaque, alpha-tested, and the sampled texel is a hole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns * c.rows);
        ShapeBuilder shape;
        roof(shape, -8.0f, 8.0f, -8.0f, 8.0f, 16.0f);
        for (CarFace& face : shape.faces) {
            for (int k = 0; k < 3; ++k) {
                face.tu[k] = 106;
                face.tv[k] = 128;
            }
        }
        std::vector<std::uint16_t> skin(kSkinTexels, 0xFFFF);
        for (int row = 128 - c.rows / 2; row <= 128 + c.rows / 2; ++row) {
            for (int column = 100; column < 100 + c.columns; ++column) {
                skin[static_cast<std::size_t>(row * KRWorldModel::kSkinSide + column)] = 0;
            }
        }
        place(shape, 0.0f, 0.0f, skin);
        manager.setLightDirection({0.0f, -1.0f, 0.0f});
        manager.generateShadowMapWithCallback({model.get()}, glm::vec3(0.0f), 48.0f, nullptr);
        const auto image = probe(manager.staticMap, manager.lightSpaceMatrix);
        EXPECT_EQ(!lit(image, 0.0f, 0.0f), c.shadowed);
    }
}

} // namespace shadow_map_render
