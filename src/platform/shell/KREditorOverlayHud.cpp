#include "platform/shell/KREditorOverlayHud.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/Camera.h"
#include "platform/shell/KREditorPanel.h"
#include "platform/window/KRPlatformWindow.h"
#include "world/KRFlagRenderer.h"
#include "world/KRFloatingLabel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <utility>

namespace {

constexpr float kLabelLift = 2.0f;   // over the ground

template <typename T>
T* ask(const std::function<T*()>& callable)
{
    return callable ? callable() : nullptr;
}

} // namespace

KREditorOverlayHud::KREditorOverlayHud(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KREditorOverlayHud::render(Camera& camera)
{
    KREditorPanel* panel = ask(m_dependencies.getPanel);
    KRFlagRenderer* flags = ask(m_dependencies.getFlagRenderer);
    const V2MapFile* map = ask(m_dependencies.getMapFile);
    if (panel == nullptr || m_dependencies.window == nullptr) return;
    panel->render();
    const glm::mat4 view = glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
    const KRPlatformWindow::Size framebuffer = m_dependencies.window->framebufferSize();
    const auto width = static_cast<float>(framebuffer.width), height = static_cast<float>(framebuffer.height);
    if (flags != nullptr && panel->showFlags) {
        flags->renderLabels(camera.projection, view, camera.position, width, height, kFlagLabelDistance);
    }
    if (map != nullptr && panel->activeTool == KREditorPanel::EditorTool::RotateTile) {
        drawDirectionLabels(*map, *panel, camera.projection * view, camera.position, width, height);
    }
}

void KREditorOverlayHud::drawDirectionLabels(const V2MapFile& map, const KREditorPanel& panel,
                                             const glm::mat4& projectionView, const glm::vec3& cameraPos,
                                             float screenWidth, float screenHeight) const
{
    const int centreX = KREditorPanel::anchorTile(panel.brushCenter.x), centreZ = KREditorPanel::anchorTile(panel.brushCenter.z);
    for (int z = centreZ - kDirectionLabelReach; z <= centreZ + kDirectionLabelReach; ++z) {
        for (int x = centreX - kDirectionLabelReach; x <= centreX + kDirectionLabelReach; ++x) {
            if (x < 0 || z < 0 || x >= map.getWidth() || z >= map.getHeight()) continue;
            const float anchorX = static_cast<float>(x + 1) * KREditorPanel::kTileLength,
                        anchorZ = static_cast<float>(z + 1) * KREditorPanel::kTileLength;
            const int cell = x + z * map.getWidth();
            const float dx = anchorX - cameraPos.x, dz = anchorZ - cameraPos.z;
            const float squared = dx * dx + dz * dz;
            if (squared > kDirectionLabelDistance * kDirectionLabelDistance) continue;
            const glm::vec3 point(anchorX, map.getHeightAt(cell) + kLabelLift, anchorZ);
            const auto screen = KRFloatingLabel::project(projectionView, point, screenWidth, screenHeight);
            if (!screen) continue;
            const int direction = map.getTextureDirectionAt(cell);
            const KRFloatingLabel::Colour colour =
                direction != 0 ? KRFloatingLabel::Colour{255, 200, 50, 255.0f} : KRFloatingLabel::Colour{150, 150, 150, 180.0f};
            KRFloatingLabel::draw(dirLabels[static_cast<std::size_t>(direction % 4)], *screen,
                                  KRFloatingLabel::fade(std::sqrt(squared), kDirectionLabelDistance), colour);
        }
    }
}
