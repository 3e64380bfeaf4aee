// The map editor's per-frame input step: fly and edit mode on the right button, the camera through
// the editor input handler, the editor's keys (R, Cmd+Z, Cmd+Shift+Z, Escape), the cursor cast
// onto the terrain, strokes and clicks of the left button with one undo snapshot a stroke, the
// active tool's edits, the flag removal dialog and the precision terraform preview.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

#include <glm/vec3.hpp>

class EditorInputHandler;
class KREditorController;
class KREditorPanel;
class KRFlagRenderer;
class KRPlatformWindow;
class KRTerrainModificationSystem;
class LocalInputManager;
class TerrainRenderer;
class V2MapFile;

// Filled by the session each frame; every pointer is borrowed and may be null where stated.
struct EditorToolFrame {
    KRPlatformWindow* window = nullptr;
    double deltaTime = 0.0;
    int framebufferWidth = 0, framebufferHeight = 0;
    bool keyboardCaptured = false;          // a text field or the chat takes the keyboard
    bool pointerOverUi = false;             // the user interface wants the mouse this frame
    LocalInputManager* inputManager = nullptr;   // may be null
    EditorInputHandler* inputHandler = nullptr;
    KREditorPanel* panel = nullptr;
    KREditorController* controller = nullptr;
    KRTerrainModificationSystem* modifications = nullptr;   // may be null: nothing is recorded
    TerrainRenderer* terrainRenderer = nullptr;             // may be null
    KRFlagRenderer* flagRenderer = nullptr;                 // may be null
    V2MapFile* mapFile = nullptr;
};

class KREditorToolController {
public:
    // Returns true when Escape asked for the menu this frame.
    bool processFrame(const EditorToolFrame& frame);

    void processMouseButtons(const EditorToolFrame& frame);
    void processTextureDirectionKey(const EditorToolFrame& frame);
    void processUndoRedoKeys(const EditorToolFrame& frame);
    void processBrushTools(const EditorToolFrame& frame, double cursorX, double cursorY);
    void processRemovalDialog(const EditorToolFrame& frame);
    void processPrecisionTerraform(const EditorToolFrame& frame);
    bool processEscape(const EditorToolFrame& frame);
    void rebuildDirtyChunks(const EditorToolFrame& frame);

    // The tool operations; each writes through the overlay and rebuilds what changed.
    void applyTerraform(const EditorToolFrame& frame, bool digClick, bool precisionClick);
    void applyTexturePaint(const EditorToolFrame& frame);
    void applyRotateTile(const EditorToolFrame& frame);
    void applyFlagEdit(const EditorToolFrame& frame, bool click);
    void applyWaterPaint(const EditorToolFrame& frame);
    void applyObjectPaint(const EditorToolFrame& frame);
    void applyInquire(const EditorToolFrame& frame);

    bool prevRightDown = false, prevLeftDown = false;
    bool rightDown = false, leftDown = false;
    bool rotateKeyHeld = false, undoKeyHeld = false, escapeKeyHeld = false;
    bool axisLockActive = false, axisChosen = false;
    glm::vec3 axisAnchor{0.0f};
    glm::vec3 lockAxis{1.0f, 0.0f, 0.0f};
    bool strokeActive = false;
    int objectPaintCalls = 0;
    std::function<int()> random = [] { return std::rand(); };   // the object brush's draws

private:
    using TileSet = std::set<std::pair<int, int>>;
    bool cursorHit(const EditorToolFrame& frame, double cursorX, double cursorY, glm::vec3& hit) const;
    glm::vec3 lockToAxis(const EditorToolFrame& frame, const glm::vec3& hit);
    void dispatchTool(const EditorToolFrame& frame, bool click);
    void rebuildTiles(const EditorToolFrame& frame, const TileSet& tiles) const;
    void rebuildChunksOneByOne(const EditorToolFrame& frame);
    int chunkSize(const EditorToolFrame& frame) const;
    std::uint8_t rawHeight(const EditorToolFrame& frame, float worldHeight) const;
};
