// The map's world objects drawn by the terrain renderer's object pass on a real OpenGL device and
// read back: seen from above, an arm-shaped object points where its cell's rotation turns it;
// seen from the side, objects stand at the map's object height, on the water surface or at an
// editor's custom offset; the area map lays its water over the objects in it; beyond the billboard
// range objects are sprites and in the crossfade band both; the shadowed pass darkens what the sun
// map shadows and a char mark blackens its spot; a heavy body leans a yielding pole away. GL debug
// output is on; any GL error fails.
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
#include "world/KRFoliagePushField.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRWorldObjectFilterPanel.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"
#include "platform/KRClock.h"
#include "render/core/KRAirlight.h"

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
constexpr std::uint16_t kBlue = (2 << 10) | (4 << 5) | 28;
enum Model : std::uint16_t { kArm, kBlock, kFloating, kTower, kSlab, kPlate, kPole };

std::vector<std::string> g_glErrors;

void GLAPIENTRY noteDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR) g_glErrors.emplace_back(message);
}

// An orange box between the two corners (model units).
LegacyRscModelWriter slab(glm::vec3 low, glm::vec3 high)
{
    LegacyRscModelWriter writer;
    writer.box(low, high, 0).texture(256, kOrange | 0x8000).spriteTexel(kOrange | 0x8000);
    return writer.info(0, static_cast<std::int32_t>(high.x)).info(2, static_cast<std::int32_t>(high.y));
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
            .model(LegacyRscModelWriter::block({256, 256, 256}, kOrange).spriteTexel(kBlue | 0x8000))
            .model(slab({-64, 64, -64}, {64, 96, 64}))
            .model(slab({-512, 0, -512}, {512, 16, 512}))
            .model(LegacyRscModelWriter::block({32, 512, 32}, kOrange))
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

    // Through the shadowed pass when a shadow manager is given.
    Image frame(const Camera& camera, KRShadowManager* shadows = nullptr)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        const KRRhiFixedFunction state = TerrainRenderer::objectState(false, false);
        terrain->RenderObjectsWithShadows(camera, shadows, &state);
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

// A first-game lake (water flags over ground at 20): its body is registered with the resource file
// at the map's level for it, and a floating block in it stands at that level.
TEST_F(WorldObjectRender, OnAFirstGameMapAFloatingObjectStandsAtItsLakesLevel)
{
    LegacyMapWriter writer(KRMapType::V1);
    writer.fillHeight(20).object(40, 40, kFloating);
    for (int z = 38; z <= 42; ++z) {
        for (int x = 38; x <= 42; ++x) writer.flags(x, z, 0x80);
    }
    const std::string bytes = writer.bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    testing::internal::CaptureStdout();
    map = std::make_shared<V2MapFile>(KRMapType::V1, std::span<const std::uint8_t>(data, bytes.size()), "LAKE.MAP",
                                      resources, false);
    terrain = std::make_unique<TerrainRenderer>(m_gl->device(), map, resources, KRTerrainRendererOptions{});
    testing::internal::GetCapturedStdout();
    const glm::vec3 anchor = map->getObjectAnchor(40, 40);
    const float level = map->getWaterHeightAt(40, 40);
    ASSERT_GT(level, 40.0f) << "above the ground";
    ASSERT_FLOAT_EQ(terrain->getHighestWaterLevelAt(anchor.x, anchor.z), level) << "the lake's body";

    // Looking along -z from the south, the level in the middle of the image: 1 pixel = 1 world unit.
    const Image image = frame(orthographic({anchor.x, level, anchor.z}, {0, 0, -1}, {0, 1, 0}, kSide / 2.0f));
    EXPECT_FALSE(covered(image, kSide / 2, kSide / 2 - 2)) << "below the water line";
    EXPECT_TRUE(covered(image, kSide / 2, kSide / 2 + 2)) << "just above it";
    EXPECT_TRUE(covered(image, kSide / 2, kSide / 2 + 14)) << "near its top";
    EXPECT_FALSE(covered(image, kSide / 2, kSide / 2 + 18)) << "above its top";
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

// The area map from above: the ground, then the objects, then the water blended over them, so an
// object standing in the lake shows dimmed through it while one on dry ground keeps its colour.
TEST_F(WorldObjectRender, TheAreaMapLaysTheWaterOverTheObjectsStandingInIt)
{
    LegacyMapWriter writer(KRMapType::Small);
    // Far enough from the map's border for the area map's border fade.
    for (int z = 30; z < 40; ++z)
        for (int x = 30; x < 38; ++x) writer.water(x, z, 0);
    load(writer.object(35, 34, kBlock).object(40, 34, kBlock));
    const glm::vec3 wet = map->getObjectAnchor(35, 34), dry = map->getObjectAnchor(40, 34);
    const glm::vec3 centre = 0.5f * (wet + dry);
    // Looking down with world -z up the image: 1 pixel = 2 world units.
    const Camera camera = orthographic(centre, {0, -1, 0}, {0, 0, -1}, kSide);
    const auto areaMap = [&](bool water) {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        const glm::mat4 view = camera.getViewMatrix();
        terrain->RenderForMap(view, camera.projection, camera.position, 255.0f);
        terrain->RenderObjectsForMap(view, camera.projection, camera.position, 255.0f);
        if (water) terrain->RenderWaterForMap(view, camera.projection, camera.position, 255.0f);
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    };
    const auto pixel = [&](const Image& image, float worldX) {
        return krtest::pixelAt(image, kSide, kSide / 2 + static_cast<int>((worldX - centre.x) / 2.0f), kSide / 2);
    };
    frame(camera);   // the main view's pass leaves the object program lit, as the game's frames do
    const Image without = areaMap(false);
    const Image with = areaMap(true);

    const auto dryBlock = pixel(with, dry.x);
    EXPECT_GT(dryBlock[0], 150) << "the orange block on dry ground";
    EXPECT_EQ(dryBlock, pixel(without, dry.x)) << "no water over it";
    const auto wetBefore = pixel(without, wet.x), wetAfter = pixel(with, wet.x);
    EXPECT_EQ(wetBefore, dryBlock) << "both blocks alike under the open sky";
    EXPECT_LT(wetAfter[0], wetBefore[0] / 2) << "the water laid over the block in the lake";
    EXPECT_GT(wetAfter[0], pixel(with, wet.x + 24.0f)[0]) << "the block still shows through the water";
}

// Three towers seen from the side along -z, 32 units apart: the nearest well inside the billboard
// range is its orange mesh, the farthest beyond the crossfade band its blue sprite, and the one in
// the middle of the band shows both, the mesh's pixels and the sprite's interleaved with none left
// empty. With the range at 0 every tower is its mesh.
TEST_F(WorldObjectRender, BeyondTheBillboardRangeObjectsAreSpritesAndInTheCrossfadeBandBoth)
{
    load(LegacyMapWriter(KRMapType::Small).object(28, 36, kTower).object(30, 30, kTower).object(32, 20, kTower));
    resources->getWorldModel(kTower)->impostorReady = true;
    const glm::vec3 middle = map->getObjectAnchor(30, 30);
    // 10 tiles: cutoff 160, crossfade band 112..208 around the middle tower's distance of 160.
    Camera camera({middle.x, 8.0f, middle.z + 160.0f}, 1.0f, 1.0f, 1.0f, 1000.0f);
    camera.setOrientation({0, 0, -1}, {0, 1, 0});
    camera.projection = glm::ortho(-48.0f, 48.0f, -48.0f, 48.0f, 1.0f, 1000.0f);
    camera.viewProjection = camera.projection * camera.getViewMatrix();
    const auto column = [&](int cellX) { return kSide / 2 + static_cast<int>((16.0f * (cellX - 30)) * kSide / 96.0f); };
    const auto orange = [](std::array<std::uint8_t, 4> p) { return p[0] > 150 && p[2] < 100; };
    const auto blue = [](std::array<std::uint8_t, 4> p) { return p[2] > 150 && p[0] < 100; };

    terrain->objectBillboards().setRange(10.0f);
    const Image image = frame(camera);
    EXPECT_TRUE(orange(krtest::pixelAt(image, kSide, column(28), kSide / 2))) << "near: the mesh";
    EXPECT_TRUE(blue(krtest::pixelAt(image, kSide, column(32), kSide / 2))) << "far: the sprite";
    int meshPixels = 0, spritePixels = 0, empty = 0;
    for (int y = kSide / 2 - 3; y <= kSide / 2 + 3; ++y) {
        for (int x = kSide / 2 - 3; x <= kSide / 2 + 3; ++x) {
            const auto pixel = krtest::pixelAt(image, kSide, x, y);
            meshPixels += orange(pixel) ? 1 : 0;
            spritePixels += blue(pixel) ? 1 : 0;
            empty += covered(image, x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(meshPixels, 10) << "in the band: the mesh dissolving out";
    EXPECT_GT(spritePixels, 10) << "in the band: the sprite dissolving in";
    EXPECT_EQ(empty, 0) << "together they cover every pixel";

    terrain->objectBillboards().setRange(0.0f);
    const Image meshes = frame(camera);
    EXPECT_TRUE(orange(krtest::pixelAt(meshes, kSide, column(32), kSide / 2))) << "no sprites at range 0";
    EXPECT_TRUE(orange(krtest::pixelAt(meshes, kSide, kSide / 2, kSide / 2)));
}

// A plate 2 units thick, 128 wide, with a slab 16 wide floating 8 to 12 units above it one tile
// east of its centre, the sun low in the east: seen from above through the shadowed pass, the plate
// is darker than in the unshadowed pass just west of the slab, where its shadow falls, and alike
// far from it. A char mark on the plate blackens it.
TEST_F(WorldObjectRender, TheShadowedPassDarkensWhatTheSunMapShadowsAndCharBlackensItsMark)
{
    load(LegacyMapWriter(KRMapType::Small).object(40, 40, kPlate).object(41, 40, kSlab));
    const glm::vec3 plate = map->getObjectAnchor(40, 40);
    // The shading sun straight along the plate's top normal, whichever way its faces wind.
    const KRWorldModel& plateModel = *resources->getWorldModel(kPlate);
    glm::vec3 top(0.0f);
    for (const Vertex& vertex : plateModel.getGeometry()->vertices) {
        if (vertex.position.y >= plateModel.boundsMax.y - 0.01f) top += vertex.normal;
    }
    ASSERT_GT(glm::length(top), 0.0f);
    krtest::ScopedValue<glm::vec3> sun(KRAirlight::g_sunWorldDir, glm::normalize(top));
    KRShadowManager shadows{KRShadowMapSizes{256, 256, 256}};
    testing::internal::CaptureStdout();
    shadows.initialize(m_gl->device(), KR_SHADER_SOURCE_FOLDER);
    shadows.setLightDirection({-1.0f, -1.0f, 0.0f});   // shadows fall toward -x by their height
    shadows.generateShadowMapWithCallback({resources->getWorldModel(kPlate), resources->getWorldModel(kSlab)}, plate,
                                          64.0f, nullptr);
    testing::internal::GetCapturedStdout();
    const Camera above = orthographic(plate, {0, -1, 0}, {0, 0, -1}, kSide / 2.0f);
    const auto green = [&](const Image& image, float dx) {
        return static_cast<int>(krtest::pixelAt(image, kSide, kSide / 2 + static_cast<int>(dx), kSide / 2)[1]);
    };

    const Image shadowed = frame(above, &shadows);
    const Image plain = frame(above);
    EXPECT_LT(green(shadowed, 4.0f) + 40, green(plain, 4.0f)) << "in the slab's shadow";
    EXPECT_EQ(green(shadowed, -20.0f), green(plain, -20.0f)) << "in the sun";

    terrain->objectCharField().add({plate.x - 24.0f, plate.y + 2.0f, plate.z}, 6.0f, krClockSeconds() - 2.0, 100.0f,
                                   0.0f, false);
    const Image charred = frame(above);
    EXPECT_LT(green(charred, -24.0f) * 4, green(plain, -24.0f)) << "the mark's centre is burnt";
    EXPECT_EQ(green(charred, 4.0f), green(plain, 4.0f)) << "outside the mark";
    shadows.shadowProgram.reset();
    shadows.instancedShadowProgram.reset();
    shadows.animatedShadowProgram.reset();
}

// A pole 4 units wide and 64 tall that yields like a tree, a heavy body standing against its west
// side: over half a second the pole leans away east, its top by several units, its foot not.
TEST_F(WorldObjectRender, AHeavyBodyAgainstAYieldingPoleLeansItAway)
{
    load(LegacyMapWriter(KRMapType::Small).object(40, 40, kPole));
    resources->getWorldModel(kPole)->yieldOverride = 1;
    const glm::vec3 pole = map->getObjectAnchor(40, 40);
    // Looking along -z from the south, heights 0..64 up the image: 1 pixel = 1 world unit.
    const Camera side = orthographic({pole.x, pole.y + 32.0f, pole.z}, {0, 0, -1}, {0, 1, 0}, kSide / 2.0f);
    const auto eastmost = [&](const Image& image, int row) {
        int last = -1;
        for (int x = 0; x < kSide; ++x) last = covered(image, x, row) ? x : last;
        return last;
    };
    const Image upright = frame(side);

    KRFoliagePushField push;
    terrain->setFoliagePushField(&push);
    KRFoliagePusher body;
    body.x = pole.x - 6.0f;
    body.z = pole.z;
    body.groundY = body.bellyY = pole.y;
    body.topY = pole.y + 40.0f;
    body.bodyRadius = body.legRadius = 10.0f;
    body.weight = 6.0f;
    Image leaning;
    for (int i = 1; i <= 30; ++i) {
        push.beginFrame(i / 60.0, pole);
        push.add(1, body);
        leaning = frame(side);
    }
    terrain->setFoliagePushField(nullptr);

    EXPECT_GE(eastmost(leaning, 58), eastmost(upright, 58) + 4) << "the top leans east";
    EXPECT_LE(eastmost(leaning, 2), eastmost(upright, 2) + 1) << "the foot stays";
}

} // namespace world_object_render
