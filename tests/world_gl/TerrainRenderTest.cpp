// The terrain drawn on a real OpenGL device and read back: a small generated map seen straight
// down shows every tile's texture with the orientation its direction gives (shared-grid and
// per-tile geometry alike), a perspective view draws exactly the chunks the CPU test picks, and a
// fog zone whitens the ground it covers; every water program builds, and a lake is drawn at its
// level over the ground, tinted by the sky it reflects. GL debug output is on; any GL error fails.
#include "GLTestContext.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "render/core/Frustum.h"
#include "render/core/KRViewDistanceManager.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "physics/KRPhysicsWorld.h"
#include "rhi/ShaderProgram.h"
#include "world/KRInstancedWater.h"
#include "world/KRMapSegmentRuntime.h"
#include "world/KRStaticObjectManager.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/KRTerrainMeshBuilder.h"
#include "world/TerrainRenderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace terrain_render {

using krtest::LegacyMapWriter;
using krtest::LegacyRscWriter;
using Image = std::vector<std::uint8_t>;

constexpr int kSide = 64;             // pixels of the view
constexpr int kTiles = 8;             // tiles across the view
constexpr int kPixelsPerTile = kSide / kTiles;
constexpr float kTile = 16.0f;

constexpr int kLakeLevel = 18;      // raw height units, as the ground's

constexpr std::uint16_t kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F, kGrey = (12 << 10) | (12 << 5) | 12;
enum Layer : std::uint16_t { Grey = 0, Red = 1, Green = 2, Blue = 3, Marked = 4 };
enum class Hue { Red, Green, Blue, Other };

std::ostream& operator<<(std::ostream& out, Hue hue)
{
    const char* names[] = {"red", "green", "blue", "other"};
    return out << names[static_cast<int>(hue)];
}

std::vector<std::string> g_glErrors;

void GLAPIENTRY recordDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR) {
        g_glErrors.emplace_back(message);
    }
}

// 128 x 128 texels: red in the quarter of u and v below one half, blue elsewhere.
std::vector<std::uint16_t> markedTexture()
{
    std::vector<std::uint16_t> texels(128 * 128, kBlue);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            texels[static_cast<std::size_t>(x + y * 128)] = kRed;
        }
    }
    return texels;
}

Hue hueAt(const Image& image, int x, int y)
{
    const auto pixel = krtest::pixelAt(image, kSide, x, y);
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    if (r > 2 * g && r > 2 * b && r > 40) return Hue::Red;
    if (g > 2 * r && g > 2 * b && g > 40) return Hue::Green;
    if (b > 2 * r && b > 2 * g && b > 40) return Hue::Blue;
    return Hue::Other;
}

class TerrainRender : public testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        m_gl = krtest::GLTestContext::open(kSide, kSide, whyNot);
        if (!m_gl) KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNot);
        KRTexture::setDevice(&m_gl->device());
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(recordDebugMessage, nullptr);
        g_glErrors.clear();
        LegacyRscWriter writer(4);
        writer.texture(kGrey).texture(kRed).texture(kGreen).texture(kBlue).texture(markedTexture());
        writer.fog(0xFFFFFF, 200.0f, 0, 1.0f, 0.0f);
        writer.skyTexel(1, kGreen).water(Blue, kLakeLevel, 0.0f, 0x800000);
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
        resources.reset();
        KRTexture::setDevice(nullptr);
    }

    std::unique_ptr<TerrainRenderer> renderer(const LegacyMapWriter& writer)
    {
        const std::string bytes = writer.bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        auto map = std::make_shared<V2MapFile>(KRMapType::Small, std::span<const std::uint8_t>(data, bytes.size()),
                                               "TERRAIN.MAP", resources, false);
        return std::make_unique<TerrainRenderer>(m_gl->device(), map, resources, KRTerrainRendererOptions{});
    }

    // Straight down over tiles [firstTile, firstTile + kTiles) both ways: pixel x grows with world
    // x, pixel rows (bottom first) grow toward smaller z.
    static Camera topDown(int firstTile)
    {
        const float half = kTiles * kTile / 2.0f;
        const glm::vec3 centre(firstTile * kTile + kTile / 2.0f + half, 500.0f, firstTile * kTile + kTile / 2.0f + half);
        Camera camera(centre, 1.0f, 1.0f, 1.0f, 1000.0f);
        camera.setOrientation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        camera.projection = glm::ortho(-half, half, -half, half, 1.0f, 1000.0f);
        camera.viewProjection = camera.projection * camera.getViewMatrix();
        return camera;
    }

    Image frame(TerrainRenderer& terrain, const Camera& camera, bool water = false)
    {
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        terrain.Update(Transform(), camera, false);
        const KRRhiFixedFunction state = KRTerrainChunkDraw::groundState(false);
        terrain.RenderWithShadows(camera, nullptr, false, &state);
        if (water) terrain.RenderWater();
        m_gl->device().cmd().endPass();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return m_gl->readWindow();
    }

    // The hue at a point of tile (i, j) of the view, given in tile fractions.
    static Hue tileHue(const Image& image, int i, int j, float fx, float fz)
    {
        const int px = static_cast<int>((static_cast<float>(i) + fx) * kPixelsPerTile);
        const int rowFromTop = static_cast<int>((static_cast<float>(j) + fz) * kPixelsPerTile);
        return hueAt(image, px, kSide - 1 - rowFromTop);
    }

    krtest::TempDirectory m_folder;
    std::vector<std::uint8_t> m_rscBytes;
    std::shared_ptr<V2MapRscFile> resources;
    std::unique_ptr<krtest::GLTestContext> m_gl;
    krtest::ScopedValue<float> m_viewDistance{KRViewDistanceManager::instance().effectiveViewDistance, 100000.0f};
};

// Tiles 0..7 of the view: columns of red, green and blue; the last column carries the marked
// texture in every direction and rotation.
LegacyMapWriter tileMap()
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int z = 0; z <= kTiles; ++z) {
        for (int x = 0; x <= kTiles; ++x) {
            const Layer layer = x == kTiles - 1 ? Marked : static_cast<Layer>(Red + x % 3);
            writer.texture(x, z, layer, 0);
            writer.flags(x, z, static_cast<std::uint16_t>((z % 4) | (z >= 4 ? 0x10 : 0)));
        }
    }
    return writer;
}

// The corner of a tile (fractions along x and z) that shows texture coordinate (0, 0).
glm::vec2 cornerOfOrigin(int direction)
{
    const auto uv = KRTerrainMeshBuilder::uvForDirection(direction);
    const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int c = 0; c < 4; ++c) {
        if (uv[static_cast<std::size_t>(c)] == glm::vec2(0.0f)) return corners[c];
    }
    return {0, 0};
}

TEST_F(TerrainRender, TopDownShowsEveryTilesTextureTurnedByItsDirection)
{
    for (const bool fat : {false, true}) {
        SCOPED_TRACE(fat ? "per-tile geometry" : "shared-grid geometry");
        krtest::ScopedEnvironment environment;
        if (fat) environment.set("KR_TERRAIN_FAT_GEOMETRY", "1");
        const auto terrain = renderer(tileMap());
        ASSERT_NE(terrain->programs().terrain, nullptr);
        EXPECT_NE(terrain->programs().terrainMap, nullptr) << "compiles and links on this driver";
        EXPECT_NE(terrain->programs().terrainShadowDepth, nullptr);
        ASSERT_EQ(terrain->chunks().slimGeometry(), !fat);
        const Image image = frame(*terrain, topDown(0));

        for (int j = 0; j < kTiles; ++j) {
            for (int i = 0; i + 1 < kTiles; ++i) {
                const Hue expected = static_cast<Hue>(i % 3);
                EXPECT_EQ(tileHue(image, i, j, 0.5f, 0.5f), expected) << "tile " << i << ", " << j;
            }
            const glm::vec2 origin = cornerOfOrigin(j % 4);
            const glm::vec2 marked = 0.25f + 0.5f * origin;   // middle of the red quarter
            const glm::vec2 opposite = 0.75f - 0.5f * origin;
            EXPECT_EQ(tileHue(image, kTiles - 1, j, marked.x, marked.y), Hue::Red) << "direction " << j % 4 << " row " << j;
            EXPECT_EQ(tileHue(image, kTiles - 1, j, opposite.x, opposite.y), Hue::Blue) << "row " << j;
        }
    }
}

TEST_F(TerrainRender, APerspectiveViewDrawsExactlyTheChunksTheCpuPicks)
{
    const auto terrain = renderer(LegacyMapWriter(KRMapType::Small).fillHeight(10));
    Camera camera({600.0f, 300.0f, 500.0f}, glm::radians(50.0f), 1.0f, 1.0f, 2500.0f);
    camera.SetLookAt({0.8f, -0.4f, 0.6f});
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    std::uint64_t expected = 0;
    for (const KRTerrainChunk& chunk : terrain->chunks().chunks()) {
        expected += KRTerrainChunkDraw::inView(chunk, frustum, camera.position) ? 1 : 0;
    }
    TerrainRenderer::s_chunksDrawn = TerrainRenderer::s_chunksTotal = 0;

    const Image image = frame(*terrain, camera);

    EXPECT_EQ(TerrainRenderer::s_chunksDrawn, expected);
    EXPECT_EQ(TerrainRenderer::s_chunksTotal, terrain->chunks().chunks().size());
    EXPECT_LT(expected, TerrainRenderer::s_chunksTotal);
    int covered = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) covered += hueAt(image, x, y) == Hue::Red ? 1 : 0;
    EXPECT_GT(covered, kSide * kSide / 4) << "the red ground fills the lower view";
}

TEST_F(TerrainRender, AFogZoneWhitensTheGroundItCoversOnly)
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int j = 0; j < 128; ++j) {
        for (int i = 0; i < 128; ++i) {
            writer.fog(i, j, i < 32 ? 1 : 0);   // map columns 0..63 fogged
        }
    }
    for (int z = 0; z < 256; ++z)
        for (int x = 0; x < 256; ++x) writer.texture(x, z, Red, 0);
    const auto terrain = renderer(writer);
    const auto redness = [](const Image& image) {
        const auto p = krtest::pixelAt(image, kSide, kSide / 2, kSide / 2);
        return static_cast<int>(p[0]) - (static_cast<int>(p[1]) + static_cast<int>(p[2])) / 2;
    };

    const Image clearInside = frame(*terrain, topDown(10));
    const Image clearOutside = frame(*terrain, topDown(150));
    terrain->fog().fogEnabled = true;
    const Image foggedInside = frame(*terrain, topDown(10));
    const Image foggedOutside = frame(*terrain, topDown(150));

    EXPECT_EQ(terrain->fog().numFogZones(), 1);
    EXPECT_GT(redness(clearInside), 100);
    EXPECT_LT(redness(foggedInside), redness(clearInside) / 2) << "white fog over the red ground";
    EXPECT_EQ(foggedOutside, clearOutside) << "no fog beyond the zone";
}

// A segment box raised over red ground draws its top in its own texture layer, its collider
// stops shots, and destroying the run-time removes the collider and then the mesh.
TEST_F(TerrainRender, ASegmentBoxDrawsInItsLayerAndCollidesUntilDestroyed)
{
    auto terrain = renderer(LegacyMapWriter(KRMapType::Small));
    KRStaticObjectManager objects(m_gl->device());
    KRPhysicsWorld world;
    objects.registerPhysicsCollision(&world);
    // Over tiles 2..3 of the view both ways: x and z from 40 to 72, 30 units up.
    const KRMapSegment::Segment box = KRMapSegment::makeBox({40, 30, 40}, {72, 60, 72}, Blue);
    auto runtime = KRMapSegmentRuntime::forSession({box}, {&terrain->chunks(), &objects, {}});
    ASSERT_NE(runtime, nullptr);
    const Camera camera = topDown(0);
    const Image withBox = frame(*terrain, camera);
    EXPECT_EQ(tileHue(withBox, 2, 2, 0.5f, 0.5f), Hue::Blue);
    EXPECT_EQ(tileHue(withBox, 3, 3, 0.5f, 0.5f), Hue::Blue);
    EXPECT_EQ(tileHue(withBox, 5, 5, 0.5f, 0.5f), Hue::Red);
    const KRPhysicsWorld::RaycastResult hit = world.raycastObjects({56, 200, 56}, {56, -50, 56});
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.point.y, 60.0f, 0.05f);

    bool colliderGoneFirst = false;
    terrain->chunks().setGroundMeshesChanged([&] { colliderGoneFirst = world.bodyCount() == 0; });
    runtime.reset();
    EXPECT_TRUE(colliderGoneFirst);
    EXPECT_FALSE(world.raycastObjects({56, 200, 56}, {56, -50, 56}).hit);
    EXPECT_EQ(tileHue(frame(*terrain, camera), 2, 2, 0.5f, 0.5f), Hue::Red);
    objects.unregisterPhysicsCollision();
}

TEST_F(TerrainRender, EveryWaterProgramBuildsWithEachOfItsVariants)
{
    struct Case {
        const char* name;
        KRTerrainRaySwitches switches;
    };
    const Case cases[] = {
        {"plain", KRTerrainRaySwitches{}},
        {"ray visibility, with the rays pass", KRTerrainRaySwitches::from(true, false, true, false, false)},
        {"ray queries", KRTerrainRaySwitches::from(false, true, true, true, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRTerrainPrograms programs;
        programs.build(m_gl->device(), "shaders", c.switches);
        for (ShaderProgram* program : {programs.waterSurface.get(), programs.waterEdge.get(), programs.oceanWater.get(),
                                       programs.oceanFloor.get(), programs.waterEditor.get(), programs.waterMap.get()}) {
            EXPECT_NE(program, nullptr);
        }
        EXPECT_EQ(programs.waterRays != nullptr, c.switches.rayVisibility);
    }
}

// Ground rising eastward through the lake's level: the water covers the low columns and the ground
// comes out of it where it is higher than the level, so the shore line shows the level. The blue
// body reflects the green sky seen from above.
TEST_F(TerrainRender, ALakeCoversTheGroundBelowItsLevelAndReflectsTheSky)
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int z = 0; z < 16; ++z) {
        for (int x = 0; x < 16; ++x) {
            writer.height(x, z, static_cast<std::uint8_t>(4 * x)).texture(x, z, Red, 0).water(x, z, 0);
        }
    }
    const auto terrain = renderer(writer);
    ASSERT_NE(terrain->programs().waterSurface, nullptr);
    ASSERT_NE(terrain->instancedWater(), nullptr);
    ASSERT_GT(terrain->instancedWater()->totalInstances(), 0);
    const Image dry = frame(*terrain, topDown(0));
    const Image wet = frame(*terrain, topDown(0), true);

    // Height point x stands at world x = 16 (x + 0.5), the ground there at 4 x raw units: it meets
    // the level 18 at x = 4.5, world x 80, pixel (80 - 8) / 2 = 36.
    const int shorePixel = 36;
    for (int row : {10, 32, 50}) {
        SCOPED_TRACE(row);
        for (int x : {4, 16, shorePixel - 6}) {
            const auto p = krtest::pixelAt(wet, kSide, x, row);
            EXPECT_NE(p, krtest::pixelAt(dry, kSide, x, row)) << "water over the low ground at pixel " << x;
            EXPECT_GT(p[1], 60) << "the green sky in the water at pixel " << x;
            EXPECT_GT(p[1], p[0]) << "at pixel " << x;
        }
        for (int x : {shorePixel + 6, 50, 60}) {
            EXPECT_EQ(hueAt(wet, x, row), Hue::Red) << "dry ground above the level at pixel " << x;
            EXPECT_EQ(krtest::pixelAt(wet, kSide, x, row), krtest::pixelAt(dry, kSide, x, row));
        }
    }
}

} // namespace terrain_render
