// The map editor's screen overlay, drawn inside the ImGui frame in the HUD step: the editor
// panel's windows, the flag markers' labels and, while tiles are being rotated, the texture
// direction of the tiles around the brush floating over the terrain.
#pragma once
#include <array>
#include <functional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Camera;
class KREditorPanel;
class KRFlagRenderer;
class KRPlatformWindow;
class V2MapFile;

class KREditorOverlayHud {
public:
    struct Dependencies {
        std::function<KREditorPanel*()> getPanel;           // empty or null: nothing is drawn
        std::function<KRFlagRenderer*()> getFlagRenderer;   // empty or null: no flag labels
        std::function<V2MapFile*()> getMapFile;             // empty or null: no direction labels
        KRPlatformWindow* window = nullptr;                 // the framebuffer size; null: nothing is drawn
    };

    static constexpr std::array<const char*, 4> dirLabels{"0", "90", "180", "270"};
    static constexpr float kFlagLabelDistance = 256.0f;
    static constexpr float kDirectionLabelDistance = 200.0f;   // on the ground plane
    static constexpr int kDirectionLabelReach = 8;             // tiles each way from the brush tile

    explicit KREditorOverlayHud(Dependencies dependencies);

    void render(Camera& camera);

private:
    void drawDirectionLabels(const V2MapFile& map, const KREditorPanel& panel, const glm::mat4& projectionView,
                             const glm::vec3& cameraPos, float screenWidth, float screenHeight) const;

    Dependencies m_dependencies;
};
