// The editor's object, flag and inspection windows: "Object Placement" with its "Select Objects"
// picker, "Flag Editor" with its "Remove Flags" dialog, and "Tile Inspector".
#include "platform/shell/KREditorPanel.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/shell/KREditorWindowStyle.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kObjectsPerRow = 6;
const ImVec4 kNowayRed{0.9f, 0.3f, 0.3f, 1.0f};

struct FlagKindRadio {
    const char* label;
    int kind;
    const char* tooltip;
};

constexpr std::array<FlagKindRadio, 3> kFlagKinds{{
    {"NOWAY (AI Block)", KREditorPanel::NowayFlag,
     "Tiles with NOWAY flag prevent AI from\nspawning or wandering to this location.\nAI can still chase through these tiles."},
    {"Spawn Point", KREditorPanel::SpawnFlag,
     "Player spawn locations.\nOne will be randomly selected when\nthe player starts or respawns."},
    {"Trophy Slot", KREditorPanel::TrophyFlag,
     "Custom trophy display locations.\nTrophies will be placed at these positions\nin trophy mode."},
}};

const char* flagKindName(int kind)
{
    switch (kind) {
    case KREditorPanel::NowayFlag: return "NOWAY";
    case KREditorPanel::SpawnFlag: return "Spawn";
    case KREditorPanel::TrophyFlag: return "Trophy Slot";
    default: return "FLAG";
    }
}

void heightModeRadio(const char* label, KREditorPanel::ObjectHeightMode mode, KREditorPanel::ObjectHeightMode& chosen,
                     const char* tip)
{
    if (ImGui::RadioButton(label, chosen == mode)) chosen = mode;
    editor_style::tooltip(tip);
}

} // namespace

void KREditorPanel::renderObjectPaintPanel()
{
    editor_style::placeToolWindow();
    if (ImGui::Begin("Object Placement", nullptr, editor_style::kDialogFlags)) {
        ImGui::TextUnformatted("Mode:");
        ImGui::SameLine();
        if (ImGui::RadioButton("Place##objmode", !objectClearMode)) objectClearMode = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("Clear##objmode", objectClearMode)) objectClearMode = true;
        ImGui::Separator();
        ImGui::TextUnformatted("Brush Shape:");
        ImGui::SameLine();
        if (ImGui::RadioButton("Circle##objshape", brushShape == BrushShape::Circle)) brushShape = BrushShape::Circle;
        ImGui::SameLine();
        if (ImGui::RadioButton("Square##objshape", brushShape == BrushShape::Square)) brushShape = BrushShape::Square;
        ImGui::SliderInt("Brush Size##objbrush", &brushSize, 1, 12, "%d tiles");
        if (!objectClearMode) {
            ImGui::Separator();
            ImGui::SliderInt("Density", &objectDensity, 0, 100, "%d%%");
            editor_style::tooltip("How often to place objects when painting (affects empty tiles)");
            ImGui::Separator();
            ImGui::TextUnformatted("Rotation:");
            ImGui::Checkbox("Random Rotation", &objectRandomRotation);
            if (!objectRandomRotation) {
                ImGui::TextUnformatted("Fixed:");
                constexpr std::array<const char*, 4> kRotations{"0##objrot", "90##objrot", "180##objrot", "270##objrot"};
                for (int rotation = 0; rotation < 4; ++rotation) {
                    ImGui::SameLine();
                    ImGui::RadioButton(kRotations[static_cast<std::size_t>(rotation)], &objectRotation, rotation);
                }
            }
            ImGui::Separator();
            ImGui::TextUnformatted("Height Placement:");
            heightModeRadio("Ground Level##objheight", ObjectHeightMode::GroundLevel, objectHeightMode,
                            "Place at terrain height (follows modified terrain)");
            heightModeRadio("Water Level##objheight", ObjectHeightMode::WaterLevel, objectHeightMode,
                            "Place at water surface (falls back to ground if no water)");
            heightModeRadio("Custom##objheight", ObjectHeightMode::Custom, objectHeightMode,
                            "Place at ground level with custom offset");
            if (objectHeightMode == ObjectHeightMode::Custom) {
                ImGui::Indent();
                ImGui::SliderFloat("Height Offset", &objectHeightOffset, -50.0f, 50.0f, "%.1f");
                editor_style::tooltip("Offset from ground level in world units");
                if (ImGui::Button("Reset Offset##objoffset")) objectHeightOffset = 0.0f;
                ImGui::Unindent();
            }
            ImGui::Separator();
            renderSelectedObjects();
            if (ImGui::Button("Add Object...", ImVec2(-FLT_MIN, 0.0f))) objectPickerOpen = true;
            if (!selectedObjects.empty() && ImGui::Button("Clear All", ImVec2(-FLT_MIN, 0.0f))) selectedObjects.clear();
        }
        ImGui::Separator();
        ImGui::TextColored(editor_style::kGrey, "Click and drag to %s objects", objectClearMode ? "remove" : "place");
    }
    ImGui::End();
    renderObjectPicker();
}

void KREditorPanel::renderSelectedObjects()
{
    ImGui::Text("Selected Objects: %zu", selectedObjects.size());
    if (selectedObjects.empty()) {
        ImGui::TextColored(editor_style::kOrange, "No objects selected!");
        ImGui::TextWrapped("Click 'Add Object' to select objects to paint.");
        return;
    }
    ImGui::BeginChild("SelectedObjects", ImVec2(-FLT_MIN, 100.0f), true);
    int removed = -1;
    for (std::size_t position = 0; position < selectedObjects.size(); ++position) {
        const int object = selectedObjects[position];
        ImGui::PushID(static_cast<int>(position));
        if (void* thumbnail = objectThumbnail(object)) {
            ImGui::Image(thumbnail, ImVec2(24.0f, 24.0f));
            ImGui::SameLine();
        }
        ImGui::Text("Object %d", object);
        ImGui::SameLine(ImGui::GetWindowWidth() - 60.0f);
        if (ImGui::SmallButton("Remove")) removed = static_cast<int>(position);
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (removed >= 0) selectedObjects.erase(selectedObjects.begin() + removed);
}

void KREditorPanel::renderObjectPicker()
{
    if (!objectPickerOpen) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x / 2.0f - 200.0f, display.y / 2.0f - 200.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Select Objects", &objectPickerOpen, ImGuiWindowFlags_NoCollapse)) {
        ImGui::TextWrapped("Click objects to add/remove them from the brush selection.");
        ImGui::Separator();
        const int count = rscFile ? rscFile->getWorldModelCount() : 0;
        if (count > 0) {
            ImGui::BeginChild("ObjectGrid", ImVec2(-FLT_MIN, 300.0f), true);
            for (int i = 0; i < count; ++i) {
                if (i % kObjectsPerRow != 0) ImGui::SameLine();
                const bool selected =
                    std::find(selectedObjects.begin(), selectedObjects.end(), i) != selectedObjects.end();
                ImGui::PushID(i);
                bool clicked = false;
                if (void* thumbnail = objectThumbnail(i)) {
                    const ImVec4 background = selected ? ImVec4(0.1f, 0.3f, 0.1f, 1.0f) : ImVec4(0.15f, 0.15f, 0.15f, 1.0f);
                    clicked = ImGui::ImageButton(thumbnail, ImVec2(56.0f, 56.0f), ImVec2(0, 0), ImVec2(1, 1), -1,
                                                 background);
                    if (selected && !clicked) {
                        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                            IM_COL32(50, 200, 50, 255), 0.0f, 0, 3.0f);
                    }
                } else {
                    if (selected) {
                        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.2f, 0.6f, 0.2f, 1.0f));
                        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.3f, 0.7f, 0.3f, 1.0f));
                    }
                    char label[16];
                    std::snprintf(label, sizeof label, "%d", i);
                    clicked = ImGui::Button(label, ImVec2(56.0f, 56.0f));
                    if (selected) ImGui::PopStyleColor(2);
                }
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Object %d\nClick to %s", i, selected ? "deselect" : "select");
                if (clicked && selected) removeSelectedObject(i);
                if (clicked && !selected) addSelectedObject(i);
                ImGui::PopID();
            }
            ImGui::EndChild();
        } else {
            ImGui::TextColored(editor_style::kOrange, "No objects available");
        }
        ImGui::Separator();
        ImGui::Text("Selected: %zu objects", selectedObjects.size());
        if (ImGui::Button("Done", ImVec2(-FLT_MIN, 0.0f))) objectPickerOpen = false;
    }
    ImGui::End();
}

void KREditorPanel::renderFlagEditPanel()
{
    editor_style::placeToolWindow();
    if (ImGui::Begin("Flag Editor", nullptr, editor_style::kDialogFlags)) {
        editor_style::section("Flag Type");
        for (const FlagKindRadio& kind : kFlagKinds) {
            ImGui::RadioButton(kind.label, &flagType, kind.kind);
            editor_style::tooltip(kind.tooltip);
        }
        if (flagType == TrophyFlag) {
            editor_style::section("Trophy Settings");
            ImGui::TextUnformatted("Facing Direction:");
            constexpr std::array<const char*, 4> kFacings{"North (0)", "East (90)", "South (180)", "West (270)"};
            int facing = (static_cast<int>(std::floor(trophyFacing / 90.0f)) % 4 + 4) % 4;
            if (ImGui::Combo("##rotation", &facing, kFacings.data(), static_cast<int>(kFacings.size()))) {
                trophyFacing = 90.0f * static_cast<float>(facing);
            }
            editor_style::hint("(Press R to cycle)");
            ImGui::TextUnformatted("Position Offset:");
            ImGui::SetNextItemWidth(100.0f);
            ImGui::DragFloat("X##offsetX", &trophyOffsetX, 0.5f, -8.0f, 8.0f, "%.1f");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(100.0f);
            ImGui::DragFloat("Z##offsetZ", &trophyOffsetZ, 0.5f, -8.0f, 8.0f, "%.1f");
            if (ImGui::Button("Reset Offset")) trophyOffsetX = trophyOffsetZ = 0.0f;
        }
        editor_style::section("Mode");
        const float half = ImGui::GetContentRegionAvail().x * 0.48f;
        if (editor_style::tintedButton("Place", flagPlaceMode, ImVec4(0.2f, 0.6f, 0.2f, 1.0f), ImVec2(half, 0.0f))) flagPlaceMode = true;
        ImGui::SameLine();
        if (editor_style::tintedButton("Remove", !flagPlaceMode, ImVec4(0.6f, 0.2f, 0.2f, 1.0f), ImVec2(-FLT_MIN, 0.0f))) {
            flagPlaceMode = false;
        }
        ImGui::Separator();
        ImGui::Text("Currently %s %s", flagPlaceMode ? "placing" : "removing", flagKindName(flagType));
        if (brushVisible && mapFile) {
            ImGui::Separator();
            const auto [tileX, tileZ] = clampedTileAt(brushCenter.x, brushCenter.z);
            const int cell = tileX + tileZ * mapFile->getWidth();
            ImGui::Text("Tile: %d, %d", tileX, tileZ);
            const bool noway = mapFile->isNoWayAt(cell);
            const bool spawn = mapFile->getObjectAt(cell) == KRTerrainModificationSystem::spawnPointObject;
            if (noway) ImGui::TextColored(kNowayRed, "Has NOWAY flag");
            if (spawn) ImGui::TextColored(ImVec4(0.3f, 0.9f, 0.4f, 1.0f), "Has Spawn point");
            if (!noway && !spawn) editor_style::absent("No flags set");
        }
        ImGui::Separator();
        if (!flagPlaceMode) {
            editor_style::hint("Click tile to select flags to remove");
        } else if (flagType == NowayFlag) {
            editor_style::hint("Left-click to place NOWAY flags");
            editor_style::hint("Hold to paint multiple tiles");
        } else if (flagType == SpawnFlag) {
            editor_style::hint("Left-click to place Spawn point");
        } else {
            editor_style::hint("Left-click to place slot");
            editor_style::hint("R to rotate facing direction");
        }
    }
    ImGui::End();
    renderRemovalDialog();
}

void KREditorPanel::renderRemovalDialog()
{
    if (!removalDialogOpen) return;
    editor_style::centreNextWindow();
    ImGui::SetNextWindowSize(ImVec2(250.0f, 0.0f), ImGuiCond_Always);
    if (ImGui::Begin("Remove Flags", &removalDialogOpen, ImGuiWindowFlags_NoCollapse)) {
        ImGui::Text("Tile: %d, %d", removalTileX, removalTileZ);
        ImGui::Separator();
        if (removalHasNoway || removalHasSpawn || removalHasTrophy) {
            ImGui::TextUnformatted("Uncheck flags to remove:");
            ImGui::Spacing();
            if (removalHasNoway) ImGui::Checkbox("NOWAY (AI Block)", &removalKeepNoway);
            if (removalHasSpawn) ImGui::Checkbox("Spawn Point", &removalKeepSpawn);
            if (removalHasTrophy) ImGui::Checkbox("Trophy Slot", &removalKeepTrophy);
        } else {
            editor_style::absent("No flags at this tile");
        }
        ImGui::Spacing();
        ImGui::Separator();
        if (ImGui::Button("Apply", ImVec2(100.0f, 0.0f))) {
            removalConfirmed = true;
            removalDialogOpen = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(100.0f, 0.0f))) removalDialogOpen = false;
    }
    ImGui::End();
}

void KREditorPanel::renderInquirePanel()
{
    editor_style::placeToolWindow();
    if (ImGui::Begin("Tile Inspector", nullptr, editor_style::kEditFlags)) {
        const TileInspection& tile = inspection;
        if (tile.valid) {
            editor_style::section("Position");
            ImGui::Text("Tile: %d, %d", tile.tileX, tile.tileZ);
            ImGui::Text("World: %.1f, %.1f, %.1f", tile.worldX, tile.worldHeight, tile.worldZ);
            editor_style::section("Height");
            ImGui::Text("Raw heightmap: %d", tile.rawHeight);
            ImGui::Text("World height: %.1f", tile.worldHeight);
            editor_style::section("Textures");
            ImGui::Text("Texture A: %d", tile.textureA);
            ImGui::Text("Texture B: %d", tile.textureB);
            ImGui::Text("Direction: %d (%d deg)", tile.direction, tile.direction * 90);
            editor_style::section("Geometry");
            ImGui::Text("Quad diagonal: %s", tile.quadRotated ? "Rotated (UL-LR)" : "Default (LL-UR)");
            ImGui::Text("Texture rotation: %d deg", tile.direction * 90);
            editor_style::section("Flags");
            ImGui::Text("Raw flags: 0x%04X", tile.rawFlags);
            ImGui::Text("Walkable flags: 0x%04X", tile.walkableFlags);
            if (tile.noway) ImGui::TextColored(kNowayRed, "NOWAY (AI blocked)");
            if (tile.waterPresent) ImGui::TextColored(ImVec4(0.3f, 0.5f, 0.9f, 1.0f), "Water present");
            if (tile.trophySlot) {
                ImGui::TextColored(ImVec4(0.8f, 0.4f, 1.0f, 1.0f), "Trophy slot (rot: %.0f)", tile.trophyRotation);
            }
            editor_style::section("Object");
            if (tile.object == -1) {
                editor_style::absent("No object");
            } else if (tile.object == KRTerrainModificationSystem::spawnPointObject) {
                ImGui::TextColored(ImVec4(0.3f, 0.9f, 0.3f, 1.0f), "Spawn point");
            } else {
                ImGui::Text("Object ID: %d", tile.object);
            }
        } else {
            editor_style::hint("Click on a tile to inspect");
        }
        ImGui::Separator();
        editor_style::hint("Left-click to inspect tile");
    }
    ImGui::End();
}
