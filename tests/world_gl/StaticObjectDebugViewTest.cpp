// The static objects' debug overlays drawn on a real OpenGL device, seen from straight above
// and read back: the wire box's edge and a blocked tile take the colours sent, the box's
// inside and an unmarked tile keep the clear colour.
#include "GLTestContext.h"
#include "StaticObjectFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace static_object_debug_view_test {

constexpr int kSide = 64;
const float kClear[3] = {0.1f, 0.4f, 0.1f};

struct Pixel {
    int r, g, b;
};

class StaticObjectDebugView : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kSide, kSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRTexture::setDevice(&m_gl->device());
        KRSimpleGeometry::setShaderDevice(&m_gl->device());
        KRSimpleGeometry::setShaderFolder(KR_SHADER_SOURCE_FOLDER);
        objects = std::make_unique<krtest::StaticObjectFixture>();
        map = objects->terrain.loadFlat();
        manager = std::make_unique<KRStaticObjectManager>(m_gl->device());
        manager->initialize(map.get(), nullptr);
    }
    void TearDown() override
    {
        if (!m_gl) return;
        manager.reset();
        objects.reset();
        KRSimpleGeometry::setShaderFolder("shaders");
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    // Straight down onto the ground square [x0, x0 + size] × [z0, z0 + size].
    void lookDownOn(float x0, float z0, float size)
    {
        const glm::vec3 centre{x0 + size / 2, 0, z0 + size / 2};
        projectionView = glm::ortho(-size / 2, size / 2, -size / 2, size / 2, 1.0f, 4000.0f) *
                         glm::lookAt(centre + glm::vec3(0, 2000, 0), centre, glm::vec3(0, 0, -1));
    }

    std::vector<std::uint8_t> frame(const std::function<void()>& draws)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {kClear[0], kClear[1], kClear[2], 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        draws();
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    }

    // The pixel under a world point on the ground (rows bottom first).
    Pixel at(const std::vector<std::uint8_t>& image, const glm::vec3& world) const
    {
        const glm::vec4 clip = projectionView * glm::vec4(world, 1.0f);
        const int x = std::clamp(int((clip.x / clip.w + 1.0f) / 2.0f * kSide), 0, kSide - 1);
        const int y = std::clamp(int((clip.y / clip.w + 1.0f) / 2.0f * kSide), 0, kSide - 1);
        const std::size_t i = (std::size_t(y) * kSide + std::size_t(x)) * 4;
        return {image[i], image[i + 1], image[i + 2]};
    }

    static Pixel clearPixel() { return {int(kClear[0] * 255 + 0.5f), int(kClear[1] * 255 + 0.5f), int(kClear[2] * 255 + 0.5f)}; }

    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<krtest::StaticObjectFixture> objects;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<KRStaticObjectManager> manager;
    glm::mat4 projectionView{1.0f};
};

TEST_F(StaticObjectDebugView, WireBoxEdgesAreOrangeAndTheirInsideStaysClear)
{
    lookDownOn(28, 28, 24);
    EXPECT_EQ(frame([&] { manager->renderDebugAABBs(projectionView); })[0], clearPixel().r) << "nothing colliding";
    // A 16-unit cube over tile (2, 2): its box runs from 32 to 48 on x and z.
    manager->addLayer({krtest::StaticObjectFixture::place(objects->cube(), {2.5f, 0, 2.5f})}, StaticLayerCulling::None);
    const std::vector<std::uint8_t> image = frame([&] { manager->renderDebugAABBs(projectionView); });
    const Pixel edge = at(image, {32, 0, 40});
    EXPECT_EQ(edge.r, 255);
    EXPECT_NEAR(edge.g, 128, 1);
    EXPECT_EQ(edge.b, 0);
    const Pixel inside = at(image, {40, 0, 40});
    EXPECT_EQ(inside.r, clearPixel().r);
    EXPECT_EQ(inside.g, clearPixel().g);
}

TEST_F(StaticObjectDebugView, BlockedTilesAreRedAndOthersKeepTheirColour)
{
    map->setWalkableFlagsAt({1, 1}, 2);
    map->setWalkableFlagsAt({2, 1}, 3);
    map->setWalkableFlagsAt({3, 1}, 1);
    lookDownOn(0, 0, 64);
    const std::vector<std::uint8_t> image = frame([&] { manager->renderDebugBlockedTiles(projectionView); });
    for (const glm::vec3& blocked : {glm::vec3(24, 0, 24), glm::vec3(40, 0, 24)}) {
        const Pixel p = at(image, blocked);
        EXPECT_EQ(p.r, 255);
        EXPECT_NEAR(p.g, 51, 1);
        EXPECT_NEAR(p.b, 51, 1);
    }
    for (const glm::vec3& open : {glm::vec3(56, 0, 24), glm::vec3(8, 0, 8), glm::vec3(32, 0, 24)}) {
        const Pixel p = at(image, open);
        EXPECT_EQ(p.r, clearPixel().r) << "at " << open.x << ", " << open.z;
        EXPECT_EQ(p.g, clearPixel().g);
        EXPECT_EQ(p.b, clearPixel().b);
    }
}

} // namespace static_object_debug_view_test
