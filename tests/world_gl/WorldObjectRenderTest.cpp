// The map's world objects drawn by the terrain renderer's object pass on a real OpenGL device and
// read back: seen from above, an arm-shaped object points where its cell's rotation turns it;
// seen from the side, objects stand at the map's object height, on the water surface or at an
// editor's custom offset. GL debug output is on; any GL error fails.
#include "GLTestContext.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "render/core/KRViewDistanceManager.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRWorldObjectFilterPanel.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace world_object_render {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using Image = std::vector<std::uint8_t>;

constexpr int kSide = 64;
constexpr std::uint16_t kOrange = (28 << 10) | (16 << 5) | 4;
enum Model : std::uint16_t { kArm, kBlock, kFloating };

std::vector<std::string> g_glErrors;

void GLAPIENTRY noteDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR) g_glErrors.emplace_back(message);
}

bool covered(const Image& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return false;
    const auto pixel = krtest::pixelAt(image, kSide, x, y);
    return pixel[0] + pixel[1] + pixel[2] > 30;
}

class WorldObjectRender : public testing::Test {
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
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(noteDebugMessage, nullptr);
        g_glErrors.clear();
        // An arm 16 units long along the model's +x, a 16-unit cube, and a floating cube.
        LegacyRscModelWriter arm;
        arm.box({0, 0, -16}, {128, 64, 16}, 0).texture(256, kOrange | 0x8000).spriteTexel(kOrange | 0x8000);
        LegacyRscWriter writer(4);
        writer.texture(1)
            .model(arm)
            .model(LegacyRscModelWriter::block({128, 128, 128}, kOrange))
            .model(LegacyRscModelWriter::block({128, 128, 128}, kOrange).info(7, KRWorldObjectPlacement::kFloatsOnWater))
            .water(0, 10, 0.5f, 0);
        const std::string bytes = writer.bytes();
        m_rscBytes.assign(bytes.begin(), bytes.end());
        resources = std::make_shared<V2MapRscFile>(m_gl->device(), KRMapType::Small, m_rscBytes, "AREA.RSC",
                                                   m_folder.path().string());
    }

    void TearDown() override
    {
        if (!m_gl) return;
        glDebugMessageCallback(nullptr, nullptr);
        EXPECT_TRUE(g_glErrors.empty()) << g_glErrors.front();
        terrain.reset();
        resources.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }

    void load(const LegacyMapWriter& writer)
    {
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        map = std::make_shared<V2MapFile>(KRMapType::Small, std::span<const std::uint8_t>(data, bytes.size()),
                                          "OBJECTS.MAP", resources, false);
        terrain = std::make_unique<TerrainRenderer>(m_gl->device(), map, resources, KRTerrainRendererOptions{});
    }

    // An orthographic view of the square of the given half-width around the centre, looking along
    // the direction; pixel x grows along `right`, pixel rows (bottom first) along the camera's up.
    static Camera orthographic(const glm::vec3& centre, const glm::vec3& direction, const glm::vec3& up, float half)
    {
        Camera camera(centre - direction * 400.0f, 1.0f, 1.0f, 1.0f, 1000.0f);
        camera.setOrientation(direction, up);
        camera.projection = glm::ortho(-half, half, -half, half, 1.0f, 1000.0f);
        camera.viewProjection = camera.projection * camera.getViewMatrix();
        return camera;
    }

    Image frame(const Camera& camera)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        const KRRhiFixedFunction state = TerrainRenderer::objectState(false, false);
        terrain->RenderObjects(camera, &state);
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    }

    krtest::TempDirectory m_folder;
    std::vector<std::uint8_t> m_rscBytes;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::ScopedValue<float> m_viewDistance{KRViewDistanceManager::instance().effectiveViewDistance, 100000.0f};
};

TEST_F(WorldObjectRender, FromAboveAnArmPointsWhereItsCellsRotationTurnsIt)
{
    struct Case {
        int rotation;
        glm::vec2 arm;   // world x, z direction the arm points
    };
    const Case cases[] = {{0, {1, 0}}, {1, {0, -1}}, {2, {-1, 0}}, {3, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        load(LegacyMapWriter(KRMapType::Small).object(4, 4, kArm).flags(4, 4, static_cast<std::uint16_t>(c.rotation << 2)));
        const glm::vec3 anchor = map->getObjectAnchor(4, 4);
        // Looking down with world -z up the image: 1 pixel = 1 world unit.
        const Image image = frame(orthographic(anchor, {0, -1, 0}, {0, 0, -1}, kSide / 2.0f));
        const auto pixelOf = [](glm::vec2 offset) {
            return glm::ivec2(kSide / 2 + static_cast<int>(offset.x), kSide / 2 - static_cast<int>(offset.y));
        };
        for (const glm::vec2 direction : {glm::vec2(1, 0), glm::vec2(0, -1), glm::vec2(-1, 0), glm::vec2(0, 1)}) {
            const glm::ivec2 at = pixelOf(direction * 10.0f);
            EXPECT_EQ(covered(image, at.x, at.y), direction == c.arm) << "toward " << direction.x << ", " << direction.y;
        }
    }
}

TEST_F(WorldObjectRender, FromTheSideObjectsStandAtTheirHeights)
{
    KRTerrainModificationSystem overlay;
    struct Case {
        const char* name;
        Model model;
        bool custom;
        float bottom;   // world height of the object's foot
    };
    const Case cases[] = {
        {"the map's object height", kBlock, false, 5 * 4.0f},
        {"floating on water", kFloating, false, 10 * 4.0f},
        {"an editor's custom offset", kBlock, true, 2 * 4.0f + 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(LegacyMapWriter(KRMapType::Small).fillHeight(2).object(4, 4, c.model).objectHeight(4, 4, 5).water(4, 4, 0));
        if (c.custom) {
            overlay.bind(map, 32);
            testing::internal::CaptureStdout();
            overlay.placeObject(4, 4, c.model, 0, KRTerrainModificationSystem::ObjectHeightMode::Custom, 12.0f);
            terrain->objectPlacement().setModificationSystem(&overlay);
            terrain->rebuildObjects();
            testing::internal::GetCapturedStdout();
        }
        const glm::vec3 anchor = map->getObjectAnchor(4, 4);
        // Looking along -z from the south, heights 0..64 up the image: 1 pixel = 1 world unit.
        const Image image = frame(orthographic({anchor.x, 32.0f, anchor.z}, {0, 0, -1}, {0, 1, 0}, kSide / 2.0f));
        const int foot = static_cast<int>(c.bottom);
        EXPECT_FALSE(covered(image, kSide / 2, foot - 2)) << "below the foot";
        EXPECT_TRUE(covered(image, kSide / 2, foot + 2)) << "just above the foot";
        EXPECT_TRUE(covered(image, kSide / 2, foot + 14)) << "near the top";
        EXPECT_FALSE(covered(image, kSide / 2, foot + 18)) << "above the top";
    }
}

TEST_F(WorldObjectRender, AfterSoloTheNextFrameLacksTheOtherModelsPixels)
{
    // A block west of the centre and an arm to the east, seen from above.
    load(LegacyMapWriter(KRMapType::Small).object(4, 4, kBlock).object(6, 4, kArm));
    const glm::vec3 west = map->getObjectAnchor(4, 4);
    const glm::vec3 east = map->getObjectAnchor(6, 4);
    const glm::vec3 centre = (west + east) * 0.5f;
    const Camera above = orthographic(centre, {0, -1, 0}, {0, 0, -1}, kSide / 2.0f);
    const int blockX = kSide / 2 + static_cast<int>(west.x - centre.x);
    const int armX = kSide / 2 + static_cast<int>(east.x - centre.x) + 8;
    const Image both = frame(above);
    ASSERT_TRUE(covered(both, blockX, kSide / 2));
    ASSERT_TRUE(covered(both, armX, kSide / 2));
    KRWorldObjectFilterPanel::solo(*resources, kArm);
    const Image solo = frame(above);
    EXPECT_FALSE(covered(solo, blockX, kSide / 2)) << "the block is hidden";
    EXPECT_TRUE(covered(solo, armX, kSide / 2)) << "the soloed arm stays";
    KRWorldObjectFilterPanel::setAllHidden(*resources, false);
    EXPECT_TRUE(covered(frame(above), blockX, kSide / 2));
}

} // namespace world_object_render
