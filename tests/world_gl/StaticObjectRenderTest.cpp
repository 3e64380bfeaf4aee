// Static objects drawn on a real OpenGL device and read back: the copies of one model are one
// instanced draw, and the shadow passes draw only the paths they should.
#include "GLTestContext.h"
#include "StaticObjectFixture.h"

#include "platform/Camera.h"
#include "rhi/ShaderProgram.h"
#include "rhi/gl/KRGLCallCounter.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace static_object_render_test {

constexpr int kSide = 64;

class StaticObjectRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kSide, kSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRPBRMaterial::setShaderDevice(&m_gl->device());
        camera.setOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
        manager = std::make_unique<KRStaticObjectManager>(m_gl->device());
    }
    void TearDown() override
    {
        if (!m_gl) return;
        manager.reset();
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    }

    std::vector<std::uint8_t> frame(const std::function<void()>& draws)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        draws();
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    }

    // Whether the pixel under a world point was drawn, through a projection-view matrix.
    static bool drawnAt(const std::vector<std::uint8_t>& image, const glm::mat4& projectionView, const glm::vec3& world)
    {
        const glm::vec4 clip = projectionView * glm::vec4(world, 1.0f);
        const int x = std::clamp(int((clip.x / clip.w + 1.0f) / 2.0f * kSide), 0, kSide - 1);
        const int y = std::clamp(int((clip.y / clip.w + 1.0f) / 2.0f * kSide), 0, kSide - 1);
        const std::size_t i = (std::size_t(y) * kSide + std::size_t(x)) * 4;
        return image[i] + image[i + 1] + image[i + 2] > 0;
    }

    // Without a map a tile is 256 units: cubes of 4 units at x = -12.8, 0 and 12.8.
    ConfigStaticObject cubeAt(const std::string& file, float tilesX)
    {
        ConfigStaticObject object = krtest::StaticObjectFixture::place(file, {tilesX, 0, 0});
        object.scale = glm::vec3(0.25f);
        return object;
    }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::StaticObjectFixture files;
    std::unique_ptr<KRStaticObjectManager> manager;
    Camera camera{glm::vec3(0.0f, 0.0f, 40.0f), 1.0f, 1.0f, 0.1f, 100.0f};
};

TEST_F(StaticObjectRender, ThreeCopiesOfAModelAreOneDraw)
{
    const std::string cube = files.cube();
    manager->addLayer({cubeAt(cube, -0.05f), cubeAt(cube, 0.0f), cubeAt(cube, 0.05f)}, StaticLayerCulling::None);
    KRGLCallCounter::startRecording();
    const std::vector<std::uint8_t> image = frame([&] { manager->render(camera); });
    KRGLCallCounter::stopRecording();
    std::uint64_t draws = 0;
    for (const auto& [name, count] : KRGLCallCounter::recorded())
        if (name.rfind("glDraw", 0) == 0) draws += count;
    EXPECT_EQ(draws, 1u);
    const glm::mat4 projectionView =
        camera.projection * glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
    for (float x : {-12.8f, 0.0f, 12.8f}) EXPECT_TRUE(drawnAt(image, projectionView, {x, 0, 2})) << x;
    for (float x : {-6.4f, 6.4f}) EXPECT_FALSE(drawnAt(image, projectionView, {x, 0, 2})) << "gap at " << x;
}

TEST_F(StaticObjectRender, ShadowPassesDrawOnlyThePathsTheyShould)
{
    std::ofstream(files.folder / "depth.vs") << "#version 410 core\n"
                                                "layout(location = 0) in vec3 position;\n"
                                                "uniform mat4 lightSpaceMatrix; uniform mat4 model;\n"
                                                "void main() { gl_Position = lightSpaceMatrix * model * vec4(position, 1.0); }\n";
    std::ofstream(files.folder / "depth.fs") << "#version 410 core\nout vec4 colour;\n"
                                                "void main() { colour = vec4(1.0); }\n";
    ShaderProgram depth(m_gl->device(), (files.folder / "depth.vs").string(), (files.folder / "depth.fs").string(), "",
                        "");
    const std::string always = files.writeModel("always.gltf", {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    const std::string bake = files.writeModel("bake.gltf", {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    const std::string never = files.writeModel("never.gltf", {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    manager->addLayer({cubeAt(always, -0.05f), cubeAt(bake, 0.0f), cubeAt(never, 0.05f)}, StaticLayerCulling::None);
    manager->setCastsShadows(bake, StaticShadowCast::BakeOnly);
    manager->setCastsShadows(never, StaticShadowCast::Never);

    const glm::mat4 light = glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, -10.0f, 10.0f);
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.cull = 0;
    struct Case {
        StaticShadowPass pass;
        bool always, bake, never;
    };
    for (const Case& c : {Case{StaticShadowPass::Bake, true, true, false}, Case{StaticShadowPass::Frame, true, false, false}}) {
        const std::vector<std::uint8_t> image = frame([&] { manager->renderToShadowMap(&depth, light, state, c.pass); });
        EXPECT_EQ(drawnAt(image, light, {-12.8f, -0.5f, 0}), c.always) << int(c.pass);
        EXPECT_EQ(drawnAt(image, light, {0.0f, -0.5f, 0}), c.bake) << int(c.pass);
        EXPECT_EQ(drawnAt(image, light, {12.8f, -0.5f, 0}), c.never) << int(c.pass);
    }
}

} // namespace static_object_render_test
