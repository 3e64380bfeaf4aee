// The editor's general windows: "Map Editor" (mode, position, speed, controls), "Tools" (tool
// choice, undo and redo), "Render Options" and "Terraform Settings".
#include "platform/shell/KREditorPanel.h"

#include "platform/shell/KREditorWindowStyle.h"
#include "world/KREditorController.h"

#include <imgui.h>

#include <array>
#include <numeric>
#include <string_view>

namespace {

using Tool = KREditorPanel::EditorTool;

struct ToolButton {
    const char* section;
    const char* label;
    Tool tool;
    ImVec4 tint;
    const char* tooltip;   // null: none
};

const std::array<ToolButton, 7> kToolButtons{{
    {"Terrain", "Terraform", Tool::Terraform, {0.2f, 0.6f, 0.2f, 1.0f}, nullptr},
    {"Objects", "Place Object", Tool::PlaceObject, {0.6f, 0.6f, 0.2f, 1.0f}, nullptr},
    {"Textures", "Paint Texture", Tool::PaintTexture, {0.3f, 0.3f, 0.6f, 1.0f}, nullptr},
    {"Textures", "Rotate Tile", Tool::RotateTile, {0.3f, 0.3f, 0.6f, 1.0f}, "Click on tiles to toggle diagonal rotation"},
    {"Water", "Paint Water", Tool::PaintWater, {0.2f, 0.4f, 0.8f, 1.0f}, "Apply or remove water on tiles"},
    {"Flags", "Edit Flags", Tool::FlagEdit, {0.7f, 0.3f, 0.3f, 1.0f}, "Place/remove NOWAY flags and spawn points"},
    {"Info", "Inquire Tile", Tool::Inquire, {0.3f, 0.5f, 0.7f, 1.0f}, "Click on a tile to inspect its properties"},
}};

struct ToolName {
    const char* name;
    ImVec4 colour;
};

ToolName nameOf(Tool tool)
{
    switch (tool) {
    case Tool::Terraform: return {"Terraform", {0.2f, 0.8f, 0.2f, 1.0f}};
    case Tool::PlaceObject: return {"Place Object", {0.8f, 0.8f, 0.2f, 1.0f}};
    case Tool::PaintTexture: return {"Paint Texture", {0.5f, 0.5f, 0.8f, 1.0f}};
    case Tool::PaintWater: return {"Paint Water", {0.2f, 0.5f, 0.9f, 1.0f}};
    case Tool::RotateTile: return {"Rotate Tile", {0.6f, 0.4f, 0.8f, 1.0f}};
    case Tool::FlagEdit: return {"Flag Edit", {0.9f, 0.4f, 0.4f, 1.0f}};
    case Tool::Inquire: return {"Inquire Tile", {0.4f, 0.6f, 0.9f, 1.0f}};
    case Tool::None: break;
    }
    return {"Unknown", {1.0f, 1.0f, 1.0f, 1.0f}};
}

struct ModeRadio {
    const char* label;
    int mode;
    const char* tooltip;   // null: none
    bool sameLine;         // on the line of the one before
};

const std::array<ModeRadio, 8> kModeRadios{{
    {"Raise", KREditorPanel::Raise, nullptr, false},
    {"Lower", KREditorPanel::Lower, nullptr, true},
    {"Dig", KREditorPanel::Dig, "Single-click to raise/lower by exactly 1 heightmap unit.\nPrecise, predictable terrain editing.",
     true},
    {"Flatten", KREditorPanel::Flatten, "Flatten terrain by averaging heights within brush.", false},
    {"Set Height", KREditorPanel::SetHeight, "Set terrain to a specific height.\nGreat for creating valleys, plateaus, or hills.",
     true},
    {"Smooth##mode", KREditorPanel::Smooth,
     "Smooth terrain by blending with neighbors.\nHigher goal = more aggressive smoothing.", true},
    {"Edge Angle", KREditorPanel::EdgeAngle,
     "Set slope angle at terrain edges.\nOnly affects tiles above the angle threshold.\nUse to clean up bumpy cliffs/edges.",
     false},
    {"Precision", KREditorPanel::Precision,
     "Click to select tiles, then use slider\nto adjust height precisely.\nClick Apply to confirm changes.", true},
}};

void fullWidth()
{
    ImGui::SetNextItemWidth(-FLT_MIN);
}

} // namespace

void KREditorPanel::renderInfoPanel(bool editing)
{
    editor_style::placeNextWindow(10.0f, 10.0f, 280.0f);
    if (ImGui::Begin("Map Editor", &visible, editor_style::generalWindowFlags(editing))) {
        if (editing) {
            ImGui::TextColored(ImVec4(0.2f, 0.8f, 0.2f, 1.0f), "EDIT MODE");
            ImGui::SameLine();
            editor_style::hint("(Right-click to fly)");
        } else {
            ImGui::TextColored(ImVec4(0.4f, 0.6f, 1.0f, 1.0f), "FLY MODE");
            ImGui::SameLine();
            editor_style::hint("(Right-click to edit)");
        }
        ImGui::Separator();
        const glm::vec3 position = controller->getPosition();
        const float ground = controller->getTerrainHeightAtPosition();
        editor_style::section("Position");
        ImGui::Text("World: %.1f, %.1f, %.1f", position.x, position.y, position.z);
        ImGui::Text("Tile: %d, %d", controller->getTileX(), controller->getTileZ());
        ImGui::Text("Terrain Height: %.1f", ground);
        ImGui::Text("Above Terrain: %.1f", position.y - ground);
        editor_style::section("Movement");
        const float modifier = controller->speedModifier;
        const char* speed = modifier > 1.5f ? "Fast (Shift)" : modifier < 0.5f ? "Slow (Alt)" : "Normal";
        ImGui::Text("Speed: %s (%.0f u/s)", speed, controller->moveSpeed * modifier);
        editor_style::section("Controls");
        editor_style::hint("WASD - Move");
        editor_style::hint("Space/E - Up, Ctrl/Q - Down");
        editor_style::hint("Shift - Fast, Alt - Slow");
        if (editing) editor_style::hint(activeTool == EditorTool::Terraform ? "Left-click - Apply brush" : "Left-drag - Look around");
        editor_style::hint("ESC - Menu");
    }
    ImGui::End();
}

void KREditorPanel::renderToolsPanel(bool editing)
{
    editor_style::placeNextWindow(ImGui::GetIO().DisplaySize.x - 310.0f, 10.0f, 300.0f);
    if (ImGui::Begin("Tools", nullptr, editor_style::generalWindowFlags(editing))) {
        if (!editing) {
            editor_style::absent("Right-click to enable tools");
        } else {
            if (activeTool != EditorTool::None) {
                const ToolName active = nameOf(activeTool);
                ImGui::TextUnformatted("Active Tool:");
                ImGui::SameLine();
                ImGui::TextColored(active.colour, "%s", active.name);
                if (ImGui::Button("Deselect Tool", ImVec2(-FLT_MIN, 0.0f))) activeTool = EditorTool::None;
                ImGui::Separator();
            }
            renderUndoButtons();
            const char* lastSection = nullptr;
            for (const ToolButton& button : kToolButtons) {
                if (lastSection == nullptr || std::string_view(lastSection) != button.section) editor_style::section(button.section);
                lastSection = button.section;
                if (editor_style::tintedButton(button.label, activeTool == button.tool, button.tint, ImVec2(-FLT_MIN, 0.0f))) {
                    chooseTool(button.tool);
                }
                if (button.tooltip != nullptr) editor_style::tooltip(button.tooltip);
            }
        }
    }
    ImGui::End();
}

// Pressing the active tool's button deselects it; leaving the inspection forgets what it showed.
void KREditorPanel::chooseTool(EditorTool tool)
{
    const bool deselect = activeTool == tool;
    if (deselect && tool == EditorTool::Inquire) inspection = TileInspection{};
    activeTool = deselect ? EditorTool::None : tool;
}

void KREditorPanel::renderUndoButtons()
{
    if (!undoStatus || !undoRedo) return;
    const auto [canUndo, canRedo, undoCount, redoCount] = undoStatus();
    ImGui::BeginDisabled(!canUndo);
    // Navigation can still activate a disabled button: the stack is asked again.
    if (ImGui::Button("Undo", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f - 4.0f, 0.0f)) && canUndo) undoRedo(false);
    ImGui::EndDisabled();
    if (canUndo && ImGui::IsItemHovered()) ImGui::SetTooltip("Undo (%zu)", undoCount);
    ImGui::SameLine();
    ImGui::BeginDisabled(!canRedo);
    if (ImGui::Button("Redo", ImVec2(-FLT_MIN, 0.0f)) && canRedo) undoRedo(true);
    ImGui::EndDisabled();
    if (canRedo && ImGui::IsItemHovered()) ImGui::SetTooltip("Redo (%zu)", redoCount);
    ImGui::TextDisabled("Cmd+Z / Cmd+Shift+Z");
    ImGui::Separator();
}

void KREditorPanel::renderRenderOptionsPanel(bool editing)
{
    editor_style::placeNextWindow(10.0f, 350.0f, 200.0f);
    if (ImGui::Begin("Render Options", nullptr, editor_style::generalWindowFlags(editing))) {
        ImGui::Checkbox("Terrain", &showTerrain);
        ImGui::Checkbox("Objects", &showObjects);
        ImGui::Checkbox("Water", &showWater);
        editor_style::tooltip("Water planes are hidden by default\nto make terrain editing easier.");
        ImGui::Checkbox("Sky", &showSky);
        ImGui::Checkbox("Clouds", &showClouds);
        ImGui::Checkbox("Fog", &showFog);
        ImGui::Checkbox("Flags", &showFlags);
        editor_style::tooltip("Show tile flag markers:\n- Red: NOWAY (AI blocked)\n- Green: Spawn points");
    }
    ImGui::End();
}

void KREditorPanel::renderTerraformPanel()
{
    editor_style::placeNextWindow(ImGui::GetIO().DisplaySize.x - 310.0f, 250.0f, 300.0f);
    if (ImGui::Begin("Terraform Settings", nullptr, editor_style::kEditFlags)) {
        editor_style::section("Mode");
        for (const ModeRadio& radio : kModeRadios) {
            if (radio.sameLine) ImGui::SameLine();
            if (ImGui::RadioButton(radio.label, &terraformMode, radio.mode) && radio.mode != Precision) {
                precisionSelection.clear();
                precisionAdjustment = 0.0f;
            }
            if (radio.tooltip != nullptr) editor_style::tooltip(radio.tooltip);
        }
        editor_style::section("Brush");
        ImGui::TextUnformatted("Shape");
        if (ImGui::RadioButton("Circle", brushShape == BrushShape::Circle)) brushShape = BrushShape::Circle;
        ImGui::SameLine();
        if (ImGui::RadioButton("Square", brushShape == BrushShape::Square)) brushShape = BrushShape::Square;
        ImGui::TextUnformatted("Size (tiles)");
        ImGui::SliderInt("##BrushSize", &brushSize, 1, 12, "%d tiles");
        ImGui::TextUnformatted("Strength");
        fullWidth();
        ImGui::DragFloat("##Strength", &brushStrength, 0.5f, 0.1f, 100.0f, "%.1f units");
        editor_style::tooltip("Drag to adjust, or Ctrl+Click to enter exact value");
        renderTerraformModeOptions();
        editor_style::section("Preview");
        if (brushVisible) {
            ImGui::Text("Position: %.1f, %.1f", brushCenter.x, brushCenter.z);
            ImGui::Text("Terrain at cursor: %.1f", brushCenter.y);
        } else {
            editor_style::absent("Move cursor over terrain");
        }
        ImGui::Separator();
        if (terraformMode != Precision) {
            editor_style::hint("Left-click to apply brush");
            editor_style::hint("Hold to continuously paint");
        } else if (precisionSelection.empty()) {
            editor_style::hint("Left-click to select tiles");
        } else {
            editor_style::hint("Use slider to adjust height");
            editor_style::hint("Click Apply to confirm");
        }
    }
    ImGui::End();
}

void KREditorPanel::renderTerraformModeOptions()
{
    switch (terraformMode) {
    case SetHeight:
        editor_style::section("Set Height Options");
        ImGui::TextUnformatted("Target Height");
        fullWidth();
        ImGui::InputFloat("##TargetHeight", &targetHeight, 1.0f, 10.0f, "%.1f");
        editor_style::tooltip("Enter exact height value, or use +/- buttons");
        if (controller) {
            if (ImGui::Button("Set to Terrain at Cursor", ImVec2(-FLT_MIN, 0.0f))) targetHeight = brushCenter.y;
            if (ImGui::Button("Set to Camera Height", ImVec2(-FLT_MIN, 0.0f))) {
                targetHeight = controller->getTerrainHeightAtPosition();
            }
        }
        ImGui::Spacing();
        ImGui::TextUnformatted("Edge Smoothness");
        fullWidth();
        ImGui::DragFloat("##EdgeSmoothness", &edgeSmoothness, 0.01f, 0.0f, 1.0f, "%.2f");
        editor_style::tooltip("0 = Hard edges (plateau/cliff)\n0.5 = Moderate blend\n1 = Full smooth falloff (hill/valley)\n"
                "Ctrl+Click to enter exact value");
        break;
    case Flatten:
        editor_style::section("Flatten Options");
        editor_style::hint("Flattens terrain by averaging");
        editor_style::hint("heights within the brush.");
        break;
    case Smooth:
        editor_style::section("Smooth Options");
        ImGui::TextUnformatted("Smoothing Goal");
        fullWidth();
        ImGui::DragFloat("##SmoothingGoal", &smoothingGoal, 0.01f, 0.1f, 1.0f, "%.2f");
        editor_style::tooltip("Lower = subtle smoothing, preserves detail\nHigher = aggressive smoothing, more uniform terrain\n"
                "Ctrl+Click to enter exact value");
        editor_style::hint("Blends each tile toward its");
        editor_style::hint("neighbors' average height.");
        break;
    case Dig:
        editor_style::section("Dig Mode");
        ImGui::TextUnformatted("Direction:");
        if (ImGui::RadioButton("Raise (+1)", digRaise)) digRaise = true;
        ImGui::SameLine();
        if (ImGui::RadioButton("Lower (-1)", !digRaise)) digRaise = false;
        ImGui::Spacing();
        editor_style::hint("Click once to change height");
        editor_style::hint("by exactly 1 heightmap unit.");
        editor_style::hint("(Not hold-to-paint)");
        break;
    case EdgeAngle:
        editor_style::section("Edge Angle Options");
        ImGui::TextUnformatted("Target Angle");
        fullWidth();
        ImGui::DragFloat("##TargetAngle", &targetAngle, 0.5f, 0.0f, 85.0f, "%.1f deg");
        editor_style::tooltip("The slope angle to apply to edges.\n0 = flat, 45 = 1:1 slope, 85 = steep cliff\n"
                "Ctrl+Click to enter exact value");
        ImGui::TextUnformatted("Edge Threshold");
        fullWidth();
        ImGui::DragFloat("##AngleThreshold", &edgeThreshold, 0.5f, 1.0f, 45.0f, "%.1f deg");
        editor_style::tooltip("Minimum slope to be considered an edge.\nTiles flatter than this are not affected.\n"
                "Ctrl+Click to enter exact value");
        editor_style::hint("Sets slope angle at terrain edges");
        editor_style::hint("without affecting flat areas.");
        break;
    case Precision: renderPrecisionOptions(); break;
    default: break;
    }
}

void KREditorPanel::renderPrecisionOptions()
{
    editor_style::section("Precision Mode");
    if (precisionSelection.empty()) {
        ImGui::TextColored(editor_style::kWarningYellow, "Click to select tiles");
        return;
    }
    ImGui::Text("Selected: %zu tiles", precisionSelection.size());
    const float sum = std::accumulate(precisionSelection.begin(), precisionSelection.end(), 0.0f,
                                      [](float total, const PrecisionTile& tile) { return total + tile.height; });
    const float average = sum / static_cast<float>(precisionSelection.size());
    ImGui::Text("Current avg height: %.1f", average);
    ImGui::TextUnformatted("Height Adjustment:");
    fullWidth();
    ImGui::InputFloat("##PrecisionHeight", &precisionAdjustment, 1.0f, 10.0f, "%.1f");
    editor_style::tooltip("Enter exact adjustment value, or use +/- buttons");
    ImGui::Text("New height: %.1f", average + precisionAdjustment);
    ImGui::TextUnformatted("Or set target height:");
    float target = average + precisionAdjustment;
    fullWidth();
    if (ImGui::InputFloat("##TargetHeightDirect", &target, 0.0f, 0.0f, "%.1f")) precisionAdjustment = target - average;
    editor_style::tooltip("Set the exact target height for selected tiles");
    if (ImGui::Button("Apply", ImVec2(100.0f, 0.0f))) applyRequested = true;
    editor_style::tooltip("Apply height adjustment to selected tiles");
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100.0f, 0.0f))) cancelRequested = true;
    editor_style::tooltip("Cancel and revert changes");
    ImGui::TextUnformatted("Quick adjust:");
    constexpr std::array<std::pair<const char*, float>, 5> kSteps{
        {{"-10", -10.0f}, {"-1", -1.0f}, {"0", 0.0f}, {"+1", 1.0f}, {"+10", 10.0f}}};
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (!ImGui::Button(kSteps[i].first, ImVec2(45.0f, 0.0f))) continue;
        precisionAdjustment = kSteps[i].second == 0.0f ? 0.0f : precisionAdjustment + kSteps[i].second;
    }
}
