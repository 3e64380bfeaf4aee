// A map editor session on a real OpenGL device, driven frame by frame with synthetic mouse and key
// input through the editor's input handler and tool controller, the editor objects assembled in
// the session's order: a Raise stroke over a chunk corner, Cmd+Z and Cmd+Shift+Z once per press,
// a Shift-drag of texture paint held to one row, NOWAY paint with its marker line, water paint,
// Rotate Tile and its undo, then a save. A fresh session loads the file into its map: the heights,
// the heightmap texture read back, the saved document and a top-down view show every edit. GL
// errors fail the test.
#include "GLTestContext.h"
#include "ScriptedWindow.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "platform/KRInputFrame.h"
#include "platform/shell/EditorInputHandler.h"
#include "platform/shell/KREditorPanel.h"
#include "platform/shell/KREditorToolController.h"
#include "player/core/Transform.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/gl/KRGLTexture.h"
#include "support/LegacyMapWriter.h"
#include "support/LegacyRscWriter.h"
#include "support/ScriptedClock.h"
#include "support/ScopedValue.h"
#include "support/TempDirectory.h"
#include "world/KREditorController.h"
#include "world/KRFlagRenderer.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/KRTerrainMeshBuilder.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/TerrainRenderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using krtest::LegacyMapWriter;
using krtest::LegacyRscWriter;
using Tool = KREditorPanel::EditorTool;
using Image = std::vector<std::uint8_t>;

constexpr int kSide = 64;   // pixels of the top-down view
constexpr int kTiles = 8;   // tiles across it
constexpr int kPixelsPerTile = kSide / kTiles;
constexpr float kTile = 16.0f;
constexpr int kGround = 10;   // raw height of the flat map

enum Layer : std::uint16_t { Grey = 0, Red = 1, Green = 2, Blue = 3, Marked = 4 };
enum Key : int { Z = 90, LeftShift = 340, LeftSuper = 343 };
constexpr int kLeftButton = 0, kRightButton = 1;
constexpr std::uint16_t kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F, kGrey = (12 << 10) | (12 << 5) | 12;

// Tile (3, 3) carries the marked texture: red in the quarter of u and v below one half, blue elsewhere.
constexpr int kMarkedTile = 3;

std::vector<std::string> g_glErrors;

void GLAPIENTRY recordDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR) g_glErrors.emplace_back(message);
}

std::vector<std::uint16_t> markedTexture()
{
    std::vector<std::uint16_t> texels(128 * 128, kBlue);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) texels[static_cast<std::size_t>(x + y * 128)] = kRed;
    }
    return texels;
}

LegacyMapWriter sessionMap()
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.fillHeight(kGround);
    writer.texture(kMarkedTile, kMarkedTile, Marked, Marked);
    return writer;
}

enum class Hue { Red, Green, Blue, Other };

Hue hueAt(const Image& image, int x, int y)
{
    const auto pixel = krtest::pixelAt(image, kSide, x, y);
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    if (r > 2 * g && r > 2 * b && r > 40) return Hue::Red;
    if (g > 2 * r && g > 2 * b && g > 40) return Hue::Green;
    if (b > 2 * r && b > 2 * g && b > 40) return Hue::Blue;
    return Hue::Other;
}

// The hue at a point of tile (i, j) of the top-down view over tiles 0 .. 7, in tile fractions.
Hue tileHue(const Image& image, int i, int j, float fx = 0.5f, float fz = 0.5f)
{
    const int px = static_cast<int>((static_cast<float>(i) + fx) * kPixelsPerTile);
    const int rowFromTop = static_cast<int>((static_cast<float>(j) + fz) * kPixelsPerTile);
    return hueAt(image, px, kSide - 1 - rowFromTop);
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

// The middle of the marked tile's red quarter for a direction.
glm::vec2 redQuarter(int direction)
{
    return 0.25f + 0.5f * cornerOfOrigin(direction);
}

glm::vec3 anchor(int tileX, int tileZ)
{
    return {static_cast<float>(tileX + 1) * kTile, kGround * 4.0f, static_cast<float>(tileZ + 1) * kTile};
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One editor session: the map, its renderer and edit overlay, and the editor objects in the
// session's set-up order.
struct Session {
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<KRTerrainModificationSystem> overlay = std::make_shared<KRTerrainModificationSystem>();
    std::unique_ptr<TerrainRenderer> terrain;
    std::shared_ptr<KREditorController> controller;
    EditorInputHandler handler;
    KREditorPanel panel;
    KRFlagRenderer flags;
    krtest::ScriptedWindow window;
    KREditorToolController tools;
    EditorToolFrame frame;
};

class EditorSessionRender : public testing::Test {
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
        writer.water(Blue, 20, 0.0f, 0x800000);
        const std::string bytes = writer.bytes();
        m_rscBytes.assign(bytes.begin(), bytes.end());
        m_resources = std::make_shared<V2MapRscFile>(m_gl->device(), KRMapType::Small, m_rscBytes, "AREA.RSC",
                                                     m_folder.path().string());
        const std::string mapBytes = sessionMap().bytes();
        m_mapBytes.assign(mapBytes.begin(), mapBytes.end());
    }

    void TearDown() override
    {
        if (!m_gl) return;
        m_session.reset();
        glDebugMessageCallback(nullptr, nullptr);
        EXPECT_TRUE(g_glErrors.empty()) << g_glErrors.front();
        m_resources.reset();
        KRTexture::setDevice(nullptr);
    }

    std::shared_ptr<V2MapFile> freshMap() const
    {
        return std::make_shared<V2MapFile>(KRMapType::Small, std::span<const std::uint8_t>(m_mapBytes), "TERRAIN.MAP",
                                           m_resources, false);
    }

    // The session set-up: the file loaded into the map first, then the renderer, the editor
    // controller and panel, the editing overlay bound with the renderer's chunk size, and the flags.
    Session& startSession(const std::filesystem::path& savedFile = {})
    {
        m_session = std::make_unique<Session>();
        Session& s = *m_session;
        s.map = freshMap();
        testing::internal::CaptureStdout();
        if (!savedFile.empty()) {
            KRTerrainModificationSystem patch;
            patch.bind(s.map, 32);
            patch.bindRscFile(m_resources);
            EXPECT_TRUE(patch.loadFor(savedFile.string(), nullptr));
            patch.applyToMapData();
            for (const auto& [cell, water] : patch.waterModifications) {
                s.map->setWaterIndexAt(cell % 256, cell / 256, water.waterIndex);
            }
        }
        s.terrain = std::make_unique<TerrainRenderer>(m_gl->device(), s.map, m_resources, KRTerrainRendererOptions{});
        s.controller = std::make_shared<KREditorController>(256.0f, 256.0f, kTile, s.map, m_resources, 1.0f,
                                                            AspectRatio::Standard, 1.0f, 8000.0f);
        s.handler.Bind(s.controller);
        s.overlay->bind(s.map, s.terrain->chunks().chunkSize());
        s.overlay->bindRscFile(m_resources);
        s.terrain->bindModificationSystem(s.overlay.get());
        s.panel.bind(s.controller);
        s.panel.bindInputHandler(&s.handler);
        s.panel.bindRscFile(m_resources);
        s.panel.bindMapFile(s.map);
        s.panel.bindModificationSystem(s.overlay);
        EXPECT_TRUE(s.flags.initialize(m_gl->device(), KRTerrainRendererOptions{}.shaderFolder()));
        s.flags.bind(s.map);
        s.flags.scanFlags();
        m_log = testing::internal::GetCapturedStdout();
        s.frame.window = &s.window;
        s.frame.deltaTime = 1.0 / 60.0;
        s.frame.framebufferWidth = 640;
        s.frame.framebufferHeight = 480;
        s.frame.inputHandler = &s.handler;
        s.frame.panel = &s.panel;
        s.frame.controller = s.controller.get();
        s.frame.modifications = s.overlay.get();
        s.frame.terrainRenderer = s.terrain.get();
        s.frame.flagRenderer = &s.flags;
        s.frame.mapFile = s.map.get();
        return s;
    }

    // Hovers 600 units over the point, looking nearly straight down.
    void hoverOver(const glm::vec3& point)
    {
        const float down = glm::radians(-89.0f);
        m_session->controller->setPosition({point.x, 600.0f, point.z});
        m_session->controller->lookAt({0.0f, std::sin(down), std::cos(down)});
        m_session->handler.SetLookAngles(0.0f, -89.0f);
    }
    glm::dvec2 cursorAt(const glm::vec3& point) const
    {
        const Camera& camera = *m_session->controller->getCamera();
        const glm::vec4 clip = camera.projection * camera.getViewMatrix() * glm::vec4(point, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {(ndc.x + 1.0) / 2.0 * 640.0, (1.0 - (ndc.y + 1.0) / 2.0) * 480.0};
    }
    // One editor frame with these keys and buttons held and the cursor over the world point.
    void step(std::initializer_list<int> keys, std::initializer_list<int> buttons = {}, glm::vec3 cursor = anchor(0, 0))
    {
        KRInputFrame input;
        for (int key : keys) input.setKey(key);
        for (int button : buttons) input.setMouseButton(button);
        const glm::dvec2 at = cursorAt(cursor);
        input.cursorX = at.x;
        input.cursorY = at.y;
        m_session->window.next = input;
        m_session->window.pump();
        m_clock.advance(1.0 / 60.0);
        testing::internal::CaptureStdout();
        m_session->tools.processFrame(m_session->frame);
        m_log += testing::internal::GetCapturedStdout();
    }
    // A press and release of the left button over the point.
    void click(const glm::vec3& point)
    {
        step({}, {kLeftButton}, point);
        step({}, {}, point);
    }
    std::size_t logged(const std::string& line) const
    {
        std::size_t count = 0;
        for (std::size_t at = m_log.find(line); at != std::string::npos; at = m_log.find(line, at + 1)) ++count;
        return count;
    }

    // Straight down over tiles 0 .. 7.
    static Camera topDown()
    {
        const float half = kTiles * kTile / 2.0f;
        const glm::vec3 centre(kTile / 2.0f + half, 500.0f, kTile / 2.0f + half);
        Camera camera(centre, 1.0f, 1.0f, 1.0f, 1000.0f);
        camera.setOrientation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        camera.projection = glm::ortho(-half, half, -half, half, 1.0f, 1000.0f);
        camera.viewProjection = camera.projection * camera.getViewMatrix();
        return camera;
    }
    Image view()
    {
        const Camera camera = topDown();
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        m_session->terrain->Update(Transform(), camera, false);
        const KRRhiFixedFunction state = KRTerrainChunkDraw::groundState(false);
        m_session->terrain->RenderWithShadows(camera, nullptr, false, &state);
        m_gl->device().cmd().endPass();
        return m_gl->readWindow();
    }
    // The heightmap texture's value of a cell, read back from the device.
    float uploadedHeight(int x, int z) const
    {
        auto* texture = static_cast<KRGLTexture*>(m_session->terrain->heightmapTexture());
        const int side = texture->desc().width;
        std::vector<float> texels(static_cast<std::size_t>(side * texture->desc().height));
        glGetTextureImage(texture->name(), 0, GL_RED, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(float)),
                          texels.data());
        return texels.at(static_cast<std::size_t>(x + z * side));
    }
    int rawAt(int x, int z) const { return m_session->overlay->getModifiedHeight(x, z); }
    // The flag markers alone, seen from the side along -z through the point, 64 units across.
    Image markersSeenFrom(const glm::vec3& point)
    {
        const glm::vec3 eye = point + glm::vec3(0.0f, 16.0f, 200.0f);
        const glm::mat4 projectionView = glm::ortho(-32.0f, 32.0f, -32.0f, 32.0f, 1.0f, 400.0f) *
                                         glm::lookAt(eye, eye - glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        KRRhiPassDesc pass;
        pass.color[0].load = KRRhiLoadClear;
        pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
        pass.depth.load = KRRhiLoadClear;
        m_gl->device().cmd().beginPass(pass);
        m_session->flags.render(projectionView, eye, 512.0f);
        m_gl->device().cmd().endPass();
        return m_gl->readWindow();
    }

    krtest::ScriptedClock m_clock{100.0};
    krtest::TempDirectory m_folder;
    std::vector<std::uint8_t> m_rscBytes, m_mapBytes;
    std::shared_ptr<V2MapRscFile> m_resources;
    std::unique_ptr<krtest::GLTestContext> m_gl;
    std::unique_ptr<Session> m_session;
    std::string m_log;
    krtest::ScopedValue<float> m_viewDistance{KRViewDistanceManager::instance().effectiveViewDistance, 100000.0f};
};

// The Raise brush of size 2 at tile 31's anchor raises cell (31, 31), the last of chunk (0, 0) on
// both axes (its falloff leaves the neighbours at the rim alone), so chunks (1, 0), (0, 1) and
// (1, 1), whose geometry meets the cell, rebuild with it.
constexpr int kCorner = 31;

TEST_F(EditorSessionRender, EditsMadeWithMouseAndKeysAreSavedAndLoadedBackIntoAFreshSession)
{
    Session& session = startSession();
    KREditorPanel& panel = session.panel;
    step({}, {kRightButton});
    step({});
    ASSERT_TRUE(session.handler.pointerMode) << "edit mode";

    // A Raise stroke of three frames over the chunk corner: one snapshot, four chunks each frame.
    const glm::vec3 corner = anchor(kCorner, kCorner);
    hoverOver(corner);
    panel.activeTool = Tool::Terraform;
    panel.terraformMode = KREditorPanel::Raise;
    panel.brushSize = 2;
    panel.brushStrength = 8.0f;
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) step({}, {kLeftButton}, corner);
    step({}, {}, corner);
    EXPECT_EQ(logged("[TerrainRenderer] Rebuilt 4 chunks\n"), 3u) << m_log;
    EXPECT_EQ(session.overlay->undoStack.size(), 1u);
    const int raised = rawAt(kCorner, kCorner);
    EXPECT_EQ(raised, kGround + 6) << "two units a frame";
    EXPECT_EQ(rawAt(kCorner + 1, kCorner), kGround);
    EXPECT_EQ(session.map->getRawHeightAt(kCorner + kCorner * 256), kGround) << "a stroke leaves the map data alone";
    EXPECT_FLOAT_EQ(uploadedHeight(kCorner, kCorner), static_cast<float>(raised) * 4.0f) << "the heightmap has the stroke";
    EXPECT_FLOAT_EQ(uploadedHeight(kCorner + 1, kCorner), kGround * 4.0f);

    // Cmd+Z held over two frames undoes once; Cmd+Shift+Z brings the stroke back.
    step({LeftSuper, Z}, {}, corner);
    step({LeftSuper, Z}, {}, corner);
    EXPECT_EQ(rawAt(kCorner, kCorner), kGround);
    EXPECT_TRUE(session.overlay->undoStack.empty());
    EXPECT_FLOAT_EQ(uploadedHeight(kCorner, kCorner), kGround * 4.0f) << "the undo reaches the heightmap";
    step({LeftSuper}, {}, corner);
    step({LeftSuper, LeftShift, Z}, {}, corner);
    step({LeftSuper, LeftShift, Z}, {}, corner);
    EXPECT_EQ(rawAt(kCorner, kCorner), raised);
    EXPECT_EQ(session.overlay->undoStack.size(), 1u);
    EXPECT_FLOAT_EQ(uploadedHeight(kCorner, kCorner), static_cast<float>(raised) * 4.0f);
    step({}, {}, corner);

    // Texture paint with Shift held: after 16 units along x the brush keeps to row 1.
    hoverOver(anchor(3, 3));
    panel.brushSize = 1;
    panel.activeTool = Tool::PaintTexture;
    panel.primaryTextureId = Green;
    const glm::vec3 start = anchor(1, 1);
    step({LeftShift}, {kLeftButton}, start);
    step({LeftShift}, {kLeftButton}, start + glm::vec3(16.0f, 0.0f, 10.0f));
    step({LeftShift}, {kLeftButton}, start + glm::vec3(40.0f, 0.0f, 30.0f));
    step({}, {}, start + glm::vec3(40.0f, 0.0f, 30.0f));

    // NOWAY on tile (6, 6), water on tile (6, 5), and tile 3's marked texture turned once.
    panel.activeTool = Tool::FlagEdit;
    panel.flagType = KREditorPanel::NowayFlag;
    click(anchor(6, 6));
    ASSERT_EQ(session.flags.markers.size(), 1u) << "the painted NOWAY is scanned at once";
    const Image markers = markersSeenFrom(anchor(6, 6));
    // Its line is asked 2 pixels wide; a context without wide lines draws it 1 pixel wide.
    const bool lined = hueAt(markers, kSide / 2 - 1, kSide / 2 + 8) == Hue::Red ||
                       hueAt(markers, kSide / 2, kSide / 2 + 8) == Hue::Red;
    EXPECT_TRUE(lined) << "its marker line stands on the tile's anchor";
    EXPECT_EQ(hueAt(markers, kSide / 4, kSide / 2 + 8), Hue::Other);
    panel.activeTool = Tool::PaintWater;
    panel.waterSelection = 0;
    click(anchor(6, 5));
    EXPECT_EQ(session.map->getWaterAt(6 + 5 * 256), 1);
    panel.activeTool = Tool::RotateTile;
    click(anchor(kMarkedTile, kMarkedTile));

    Image image = view();
    for (const int x : {1, 2, 4}) EXPECT_EQ(tileHue(image, x, 1), Hue::Green) << "painted tile " << x << " of row 1";
    EXPECT_NE(tileHue(image, 4, 3), Hue::Green) << "the Shift-drag kept off the rows the cursor crossed";
    EXPECT_NE(tileHue(image, 3, 2), Hue::Green);
    glm::vec2 red = redQuarter(1);
    EXPECT_EQ(tileHue(image, kMarkedTile, kMarkedTile, red.x, red.y), Hue::Red) << "the red quarter turned";
    EXPECT_EQ(tileHue(image, kMarkedTile, kMarkedTile, 1.0f - red.x, 1.0f - red.y), Hue::Blue);

    step({LeftSuper, Z}, {}, anchor(3, 3));
    step({}, {}, anchor(3, 3));
    EXPECT_EQ(session.map->getTextureDirectionAt(kMarkedTile + kMarkedTile * 256), 0);
    image = view();
    red = redQuarter(0);
    EXPECT_EQ(tileHue(image, kMarkedTile, kMarkedTile, red.x, red.y), Hue::Red) << "the old pixels after the undo";
    EXPECT_EQ(tileHue(image, kMarkedTile, kMarkedTile, 1.0f - red.x, 1.0f - red.y), Hue::Blue);
    EXPECT_EQ(tileHue(image, 2, 1), Hue::Green) << "the earlier steps stay";
    step({LeftSuper, LeftShift, Z}, {}, anchor(3, 3));
    step({}, {}, anchor(3, 3));
    EXPECT_EQ(session.map->getTextureDirectionAt(kMarkedTile + kMarkedTile * 256), 1);

    const std::filesystem::path saved = m_folder / "TERRAIN.json";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(session.overlay->saveToJson(saved.string()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(saved), R"({
  "customWaterEntities": [],
  "flagModifications": [
    {
      "noway": 1,
      "x": 6,
      "z": 6
    }
  ],
  "mapHeight": 256,
  "mapWidth": 256,
  "modifications": [
    {
      "delta": 6,
      "original": 10,
      "x": 31,
      "z": 31
    }
  ],
  "objectModifications": [],
  "textureModifications": [
    {
      "direction": 0,
      "textureA": 2,
      "textureB": 2,
      "x": 1,
      "z": 1
    },
    {
      "direction": 0,
      "textureA": 2,
      "textureB": 2,
      "x": 2,
      "z": 1
    },
    {
      "direction": 0,
      "textureA": 2,
      "textureB": 2,
      "x": 4,
      "z": 1
    },
    {
      "direction": 1,
      "textureA": 4,
      "textureB": 4,
      "x": 3,
      "z": 3
    }
  ],
  "trophySlots": [],
  "version": 5,
  "waterModifications": [
    {
      "originalIndex": 0,
      "waterIndex": 1,
      "x": 6,
      "z": 5
    }
  ]
})");

    // A fresh session reads the file into its map before the renderer is made.
    Session& loaded = startSession(saved);
    EXPECT_EQ(loaded.map->getRawHeightAt(kCorner + kCorner * 256), raised);
    EXPECT_FLOAT_EQ(uploadedHeight(kCorner, kCorner), static_cast<float>(raised) * 4.0f);
    EXPECT_TRUE(loaded.map->isNoWayAt(6, 6));
    EXPECT_EQ(loaded.map->getWaterAt(6 + 5 * 256), 1);
    EXPECT_EQ(loaded.flags.markers.size(), 1u) << "the NOWAY marker";
    image = view();
    for (const int x : {1, 2, 4}) EXPECT_EQ(tileHue(image, x, 1), Hue::Green) << "painted tile " << x;
    red = redQuarter(1);
    EXPECT_EQ(tileHue(image, kMarkedTile, kMarkedTile, red.x, red.y), Hue::Red);
}

} // namespace
