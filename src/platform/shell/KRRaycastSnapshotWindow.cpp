#include "platform/shell/KRRaycastSnapshotWindow.h"

#include <numbers>

#include <imgui.h>

void KRRaycastSnapshotWindow::render(const Source& source)
{
    static bool snapshotWindowOpen = true;   // once closed, it stays closed for the process
    if (!snapshotWindowOpen || !source.current) {
        return;
    }
    const std::optional<View> view = source.current();
    if (!view) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(10.0f, 400.0f), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(400.0f, 350.0f), ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Raycast Scene Snapshot", &snapshotWindowOpen,
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::TextColored(ImVec4(0, 1, 1, 1), "Character: %s", view->characterName.c_str());
        ImGui::Text("Capture Time: %.3f", view->captureTime);
        ImGui::Separator();
        renderPose(*view);
        renderRay(*view);
        renderHit(*view);
        ImGui::Separator();
        if (ImGui::Button("Clear Snapshots") && source.clear) {
            source.clear();
        }
        ImGui::SameLine();
        if (ImGui::Button("Copy Debug String")) {
            ImGui::SetClipboardText(view->debugString.c_str());
        }
    }
    ImGui::End();
}

void KRRaycastSnapshotWindow::renderPose(const View& view)
{
    if (!ImGui::CollapsingHeader("Character Pose", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    ImGui::Text("Position: [%.1f, %.1f, %.1f]", view.position.x, view.position.y, view.position.z);
    ImGui::Text("Yaw: %.3f (render: %.3f)", view.yaw, view.yaw + std::numbers::pi_v<float>);
    ImGui::Text("Pitch: %.3f, Roll: %.3f", view.pitch, view.roll);
    ImGui::Text("Scale: %.3f", view.scale);
    ImGui::Text("Animation: %s", view.animationName.c_str());
    ImGui::Text("Frames: %d -> %d @ %.2f", view.fromFrame, view.toFrame, view.blend);
    ImGui::Text("Body Bend: %.3f, Pitch Bend: %.3f", view.bodyBend, view.pitchBend);
}

void KRRaycastSnapshotWindow::renderRay(const View& view)
{
    if (!ImGui::CollapsingHeader("Ray Input", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    ImGui::Text("Origin: [%.1f, %.1f, %.1f]", view.rayOrigin.x, view.rayOrigin.y, view.rayOrigin.z);
    ImGui::Text("Direction: [%.3f, %.3f, %.3f]", view.rayDirection.x, view.rayDirection.y, view.rayDirection.z);
    ImGui::Text("Max Distance: %.1f", view.maxDistance);
    ImGui::Text("Local Origin: [%.1f, %.1f, %.1f]", view.localOrigin.x, view.localOrigin.y, view.localOrigin.z);
    ImGui::Text("Local Dir: [%.3f, %.3f, %.3f]", view.localDirection.x, view.localDirection.y, view.localDirection.z);
}

void KRRaycastSnapshotWindow::renderHit(const View& view)
{
    if (!ImGui::CollapsingHeader("Hit Result", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    if (!view.hit) {
        ImGui::TextColored(ImVec4(1, 0.5f, 0, 1), "MISS");
        return;
    }
    ImGui::TextColored(ImVec4(0, 1, 0, 1), "HIT!");
    ImGui::Text("World Hit: [%.1f, %.1f, %.1f]", view.worldHit.x, view.worldHit.y, view.worldHit.z);
    ImGui::Text("Local Hit: [%.1f, %.1f, %.1f]", view.localHit.x, view.localHit.y, view.localHit.z);
    ImGui::Text("Normal: [%.3f, %.3f, %.3f]", view.normal.x, view.normal.y, view.normal.z);
    ImGui::Text("Distance: %.2f", view.distance);
    ImGui::Text("Face Index: %d", view.faceIndex);
    ImGui::Text("Face Flags: 0x%04X", view.faceFlags);
    if ((view.faceFlags & kMortalFaceFlag) != 0) {
        ImGui::TextColored(ImVec4(1, 0, 1, 1), "[MORTAL FACE]");
    }
}
