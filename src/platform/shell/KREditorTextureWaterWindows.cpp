// The editor's texture and water windows: "Texture Paint" with its "Texture Picker", and "Water
// Editor" with the dialog that creates and edits custom water bodies.
#include "platform/shell/KREditorPanel.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/shell/KREditorWindowStyle.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The texture coordinates of the preview's corners for each texture direction.
const std::array<std::pair<ImVec2, ImVec2>, 4> kRotatedCorners{{
    {{0.0f, 0.0f}, {1.0f, 1.0f}},
    {{0.0f, 1.0f}, {1.0f, 0.0f}},
    {{1.0f, 1.0f}, {0.0f, 0.0f}},
    {{1.0f, 0.0f}, {0.0f, 1.0f}},
}};

bool shapeRadios(const char* circle, const char* square, KREditorPanel::BrushShape& shape)
{
    using Shape = KREditorPanel::BrushShape;
    ImGui::TextUnformatted("Shape");
    bool changed = false;
    if (ImGui::RadioButton(circle, shape == Shape::Circle)) {
        shape = Shape::Circle;
        changed = true;
    }
    ImGui::SameLine();
    if (ImGui::RadioButton(square, shape == Shape::Square)) {
        shape = Shape::Square;
        changed = true;
    }
    return changed;
}

// The four property lines an RSC water and a custom one share.
struct WaterLook {
    int textureId;
    int level;
    float transparency;
    int fogR, fogG, fogB;
};

WaterLook lookOf(const KRWaterEntity& water)
{
    return {water.textureIndex, water.level, water.transparency, water.fogColor & 0xFF, (water.fogColor >> 8) & 0xFF,
            (water.fogColor >> 16) & 0xFF};
}

WaterLook lookOf(const KREditorPanel::CustomWaterEntity& water)
{
    return {water.textureId, water.waterLevel, water.transparency, water.fogR, water.fogG, water.fogB};
}

void waterTooltipLines(const WaterLook& look)
{
    ImGui::Text("Texture ID: %d", look.textureId);
    ImGui::Text("Water Level: %d", look.level);
    ImGui::Text("Transparency: %.2f", look.transparency);
    ImGui::Text("Fog RGB: %d, %d, %d", look.fogR, look.fogG, look.fogB);
}

void waterPropertyLines(const WaterLook& look)
{
    ImGui::Text("Texture ID: %d", look.textureId);
    ImGui::Text("Water Level: %d (%.0f units)", look.level, static_cast<float>(look.level) * 4.0f);
    ImGui::Text("Transparency: %.1f%%", look.transparency * 100.0f);
    ImGui::TextUnformatted("Fog Color:");
    ImGui::SameLine();
    const ImVec4 fog(static_cast<float>(look.fogR) / 255.0f, static_cast<float>(look.fogG) / 255.0f,
                     static_cast<float>(look.fogB) / 255.0f, 1.0f);
    ImGui::ColorButton("##fogcolor", fog, ImGuiColorEditFlags_None, ImVec2(20.0f, 20.0f));
    ImGui::SameLine();
    ImGui::Text("(%d, %d, %d)", look.fogR, look.fogG, look.fogB);
}

} // namespace

void KREditorPanel::renderTexturePaintPanel()
{
    editor_style::placeToolWindow();
    if (ImGui::Begin("Texture Paint", nullptr, editor_style::kEditFlags)) {
        editor_style::section("Brush");
        shapeRadios("Circle##texbrush", "Square##texbrush", brushShape);
        ImGui::TextUnformatted("Size (tiles)");
        ImGui::SliderInt("##TexBrushSize", &brushSize, 1, 12, "%d tiles");
        editor_style::section("Texture");
        ImGui::Checkbox("Paint Secondary (B)", &paintSecondary);
        editor_style::tooltip("Each tile has two textures (A and B).\nCheck to paint the secondary texture.");
        int& textureId = paintSecondary ? secondaryTextureId : primaryTextureId;
        const int count = rscFile ? rscFile->getTextureCount() : 0;
        if (count > 0) {
            ImGui::TextUnformatted("Texture ID");
            ImGui::SliderInt("##TextureID", &textureId, 0, count - 1, "%d");
            textureId = std::clamp(textureId, 0, count - 1);
            editor_style::section("Preview");
            renderTexturePreview(textureId);
        } else {
            ImGui::TextUnformatted("Texture ID");
            ImGui::TextColored(editor_style::kErrorRed, "No textures loaded");
            editor_style::section("Preview");
            ImGui::TextColored(editor_style::kErrorRed, rscFile ? "No textures in RSC" : "RSC file not bound");
        }
        renderTexturePicker(textureId);
        editor_style::section("Cursor");
        if (brushVisible) {
            const int tileX = anchorTile(brushCenter.x), tileZ = anchorTile(brushCenter.z);
            ImGui::Text("Position: %.1f, %.1f", brushCenter.x, brushCenter.z);
            ImGui::Text("Tile: %d, %d", tileX, tileZ);
            if (mapFile && tileX >= 0 && tileZ >= 0 && tileX < mapFile->getWidth() && tileZ < mapFile->getHeight()) {
                const int cell = tileX + tileZ * mapFile->getWidth();
                ImGui::Text("Texture A: %d", mapFile->getTextureIDAt(cell));
                ImGui::Text("Texture B: %d", mapFile->getSecondaryTextureIDAt(cell));
            }
        } else {
            editor_style::absent("Move cursor over terrain");
        }
        ImGui::Separator();
        editor_style::hint("Left-click to paint texture");
        editor_style::hint("Hold Shift for straight lines");
        editor_style::hint("Alt+click to pick texture");
    }
    ImGui::End();
}

void KREditorPanel::renderTexturePreview(int& textureId)
{
    const KRTexture* texture = rscFile->getTexture(textureId + 1);
    if (texture == nullptr) {
        ImGui::TextColored(editor_style::kErrorRed, "Texture null at index %d", textureId + 1);
        return;
    }
    void* handle = terrainTextureHandle(textureId);
    if (handle == nullptr) {
        ImGui::TextColored(editor_style::kErrorRed, "Texture not loaded (ID=0)");
        return;
    }
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(corner, ImVec2(corner.x + 128.0f, corner.y + 128.0f),
                                              IM_COL32(40, 40, 40, 255));
    const auto& [uv0, uv1] = kRotatedCorners[static_cast<std::size_t>(std::clamp(textureRotation, 0, 3))];
    ImGui::PushID("TexturePreview");
    if (ImGui::ImageButton(handle, ImVec2(128.0f, 128.0f), uv0, uv1, 0)) texturePickerOpen = true;
    ImGui::PopID();
    editor_style::tooltip("Click to select texture");
    ImGui::Spacing();
    ImGui::TextUnformatted("Texture Rotation:");
    constexpr std::array<const char*, 4> kRotations{"0##rot", "90##rot", "180##rot", "270##rot"};
    for (int rotation = 0; rotation < 4; ++rotation) {
        ImGui::SameLine();
        ImGui::RadioButton(kRotations[static_cast<std::size_t>(rotation)], &textureRotation, rotation);
    }
    ImGui::Text("Texture ID: %d", textureId);
    editor_style::hint("(Press R to cycle rotation)");
}

void KREditorPanel::renderTexturePicker(int& textureId)
{
    if (!texturePickerOpen || !rscFile) return;
    if (!ImGui::IsPopupOpen("Texture Picker")) ImGui::OpenPopup("Texture Picker");
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::BeginPopupModal("Texture Picker", &texturePickerOpen, ImGuiWindowFlags_NoScrollbar)) return;
    ImGui::TextUnformatted("Select a texture:");
    ImGui::Separator();
    ImGui::BeginChild("TextureGrid", ImVec2(0.0f, -ImGui::GetFrameHeightWithSpacing()), true);
    const int columns = std::max(1, static_cast<int>((ImGui::GetContentRegionAvail().x + 4.0f) / 68.0f));
    for (int t = 0; t < rscFile->getTextureCount(); ++t) {
        void* handle = terrainTextureHandle(t);
        if (handle == nullptr) continue;
        if (t % columns != 0) ImGui::SameLine();
        ImGui::PushID(t);
        const bool current = t == textureId;
        if (current) {
            ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.3f, 0.6f, 0.9f, 1.0f));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.4f, 0.7f, 1.0f, 1.0f));
        }
        if (ImGui::ImageButton(handle, ImVec2(64.0f, 64.0f), ImVec2(0, 0), ImVec2(1, 1), -1,
                               ImVec4(0.2f, 0.2f, 0.2f, 1.0f))) {
            textureId = t;
            texturePickerOpen = false;
        }
        if (current) ImGui::PopStyleColor(2);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Texture %d", t);
        ImGui::PopID();
    }
    ImGui::EndChild();
    if (ImGui::Button("Cancel", ImVec2(-FLT_MIN, 0.0f))) texturePickerOpen = false;
    if (!texturePickerOpen) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void KREditorPanel::renderWaterPaintPanel()
{
    editor_style::placeToolWindow();
    if (ImGui::Begin("Water Editor", nullptr, editor_style::kEditFlags)) {
        const int rscWaters = rscFile ? rscFile->getWaterCount() : 0;
        editor_style::section("Mode");
        const float half = ImGui::GetContentRegionAvail().x * 0.48f;
        if (editor_style::tintedButton("Paint Water", waterSelection >= 0, ImVec4(0.2f, 0.5f, 0.8f, 1.0f), ImVec2(half, 0.0f))) {
            waterSelection = std::max(waterSelection, 0);
        }
        ImGui::SameLine();
        if (editor_style::tintedButton("Remove Water", waterSelection < 0, ImVec4(0.6f, 0.2f, 0.2f, 1.0f), ImVec2(-FLT_MIN, 0.0f))) {
            waterSelection = -1;
        }
        editor_style::section("Brush");
        shapeRadios("Circle##waterbrush", "Square##waterbrush", brushShape);
        ImGui::TextUnformatted("Size (tiles)");
        ImGui::SliderInt("##WaterBrushSize", &brushSize, 1, 12, "%d tiles");
        if (waterSelection >= 0) {
            editor_style::section("Water Entity");
            if (ImGui::Button("+ Create New Water Entity", ImVec2(-FLT_MIN, 0.0f))) {
                CustomWaterEntity fresh;
                fresh.name = "New Water";
                openWaterDialog(-1, fresh);
            }
            const int customWaters = modifications ? static_cast<int>(modifications->customWaterEntities.size()) : 0;
            renderWaterList(rscWaters, customWaters);
            renderWaterProperties(rscWaters);
        }
        const int listed = rscWaters + (modifications ? static_cast<int>(modifications->customWaterEntities.size()) : 0);
        ImGui::Separator();
        if (waterSelection < 0) {
            ImGui::TextUnformatted("Click to remove water");
        } else if (listed < 1) {
            editor_style::absent("Select a water entity first");
        } else {
            ImGui::Text("Click to paint water [%d]", waterSelection);
        }
        if (brushVisible && mapFile) {
            ImGui::Separator();
            const auto [tileX, tileZ] = clampedTileAt(brushCenter.x, brushCenter.z);
            ImGui::Text("Tile: %d, %d", tileX, tileZ);
            const int water = mapFile->getWaterAt(tileX + tileZ * mapFile->getWidth());
            if (water > 0 && water <= rscWaters) {
                ImGui::TextColored(ImVec4(0.3f, 0.6f, 0.9f, 1.0f), "Has Water [%d]", water - 1);
            } else {
                editor_style::absent("No water");
            }
        }
        ImGui::Separator();
        editor_style::hint("Left-click to apply");
        editor_style::hint("Hold to paint multiple tiles");
        editor_style::hint("Enable 'Water' in Render Options");
    }
    ImGui::End();
    renderWaterDialog();
}

void KREditorPanel::renderWaterList(int rscWaters, int customWaters)
{
    const int total = rscWaters + customWaters;
    if (total < 1) {
        ImGui::TextColored(ImVec4(0.8f, 0.6f, 0.2f, 1.0f), "No water entities defined");
        ImGui::TextWrapped("Create a custom water entity or load a map with RSC water definitions.");
        return;
    }
    ImGui::TextUnformatted("Select Water Type:");
    const float height = std::min(25.0f * static_cast<float>(total) + 10.0f, 180.0f);
    if (!ImGui::BeginListBox("##WaterList", ImVec2(-FLT_MIN, height))) return;
    for (int i = 0; i < rscWaters + customWaters; ++i) {
        char label[128];
        ImGui::PushID(i);
        if (i < rscWaters) {
            const KRWaterEntity& water = rscFile->getWater(i);
            std::snprintf(label, sizeof label, "[RSC %d] Lvl:%d Tex:%d", i, water.level, water.textureIndex);
            if (ImGui::Selectable(label, waterSelection == i)) waterSelection = i;
            if (ImGui::IsItemHovered()) {
                ImGui::BeginTooltip();
                ImGui::Text("RSC Water Entity %d", i);
                ImGui::Separator();
                waterTooltipLines(lookOf(water));
                ImGui::EndTooltip();
            }
        } else {
            const std::size_t custom = static_cast<std::size_t>(i - rscWaters);
            const CustomWaterEntity water = modifications->customWaterEntities[custom];
            if (!water.name.empty()) {
                std::snprintf(label, sizeof label, "[Custom] %s (Lvl:%d)", water.name.c_str(), water.waterLevel);
            } else {
                std::snprintf(label, sizeof label, "[Custom %zu] Lvl:%d Tex:%d", custom, water.waterLevel, water.textureId);
            }
            if (ImGui::Selectable(label, waterSelection == i)) waterSelection = i;
            const bool hovered = ImGui::IsItemHovered();
            bool deleted = false;
            if (ImGui::BeginPopupContextItem()) {
                if (ImGui::MenuItem("Edit")) openWaterDialog(static_cast<int>(custom), water);
                if (ImGui::MenuItem("Delete")) {
                    deleteCustomWater(static_cast<int>(custom), i);
                    deleted = true;
                    --customWaters;
                    --i;   // the entries after it move up
                }
                ImGui::EndPopup();
            }
            if (hovered && !deleted) {
                ImGui::BeginTooltip();
                ImGui::TextUnformatted("Custom Water Entity");
                if (!water.name.empty()) ImGui::Text("Name: %s", water.name.c_str());
                ImGui::Separator();
                waterTooltipLines(lookOf(water));
                editor_style::hint("Right-click to edit/delete");
                ImGui::EndTooltip();
            }
        }
        ImGui::PopID();
    }
    ImGui::EndListBox();
}

int KREditorPanel::waterValueToPaint() const
{
    if (waterSelection < 0) return 0;
    const int rscWaters = rscFile ? rscFile->getWaterCount() : 0;
    const int custom = waterSelection - rscWaters;
    if (custom >= 0 && modifications && custom < static_cast<int>(modifications->customWaterEntities.size())) {
        const int record = modifications->customWaterEntities[static_cast<std::size_t>(custom)].rscIndex;
        if (record >= 0) return record + 1;
    }
    return waterSelection + 1;
}

void KREditorPanel::deleteCustomWater(int customIndex, int listIndex)
{
    modifications->removeCustomWaterEntity(customIndex);
    if (waterSelection >= listIndex) waterSelection = std::max(waterSelection - 1, 0);
}

void KREditorPanel::renderWaterProperties(int rscWaters)
{
    const int customWaters = modifications ? static_cast<int>(modifications->customWaterEntities.size()) : 0;
    if (waterSelection < 0 || waterSelection >= rscWaters + customWaters) return;
    editor_style::section("Properties");
    int textureId = 0;
    if (waterSelection < rscWaters) {
        const KRWaterEntity& water = rscFile->getWater(waterSelection);
        editor_style::hint("(RSC - read only)");
        waterPropertyLines(lookOf(water));
        textureId = water.textureIndex;
    } else {
        const int custom = waterSelection - rscWaters;
        const CustomWaterEntity water = modifications->customWaterEntities[static_cast<std::size_t>(custom)];
        if (!water.name.empty()) ImGui::Text("Name: %s", water.name.c_str());
        waterPropertyLines(lookOf(water));
        textureId = water.textureId;
        const float half = ImGui::GetContentRegionAvail().x * 0.48f;
        if (ImGui::Button("Edit", ImVec2(half, 0.0f))) openWaterDialog(custom, water);
        ImGui::SameLine();
        if (ImGui::Button("Delete", ImVec2(-FLT_MIN, 0.0f))) {
            deleteCustomWater(custom, waterSelection);   // the selection moves up by one
            return;
        }
    }
    const int textures = rscFile ? rscFile->getTextureCount() : 0;
    void* handle = textureId >= 0 && textureId < textures ? terrainTextureHandle(textureId) : nullptr;
    if (handle != nullptr) {
        ImGui::TextUnformatted("Water Texture:");
        ImGui::Image(handle, ImVec2(64.0f, 64.0f));
    }
}

void KREditorPanel::openWaterDialog(int editIndex, const CustomWaterEntity& water)
{
    waterEditIndex = editIndex;
    editedWater = water;
    waterDialogOpen = true;
}

void KREditorPanel::renderWaterDialog()
{
    if (!waterDialogOpen) return;
    editor_style::centreNextWindow();
    ImGui::SetNextWindowSize(ImVec2(350.0f, 0.0f), ImGuiCond_Appearing);
    const bool creating = waterEditIndex < 0;
    // One window whichever title it shows, so that it keeps its place between the two.
    const char* title = creating ? "Create Water Entity###WaterEntityDialog" : "Edit Water Entity###WaterEntityDialog";
    if (ImGui::Begin(title, &waterDialogOpen, editor_style::kDialogFlags)) {
        char name[128];
        std::snprintf(name, sizeof name, "%s", editedWater.name.c_str());
        if (ImGui::InputText("Name", name, sizeof name)) editedWater.name = name;
        ImGui::Separator();
        ImGui::SliderInt("Water Level", &editedWater.waterLevel, 0, 255, "%d", ImGuiSliderFlags_AlwaysClamp);
        editor_style::tooltip("Height of the water surface (0-255 heightmap units)");
        ImGui::SameLine();
        ImGui::Text("(%.0f units)", static_cast<float>(editedWater.waterLevel) * 4.0f);
        const int textures = rscFile ? rscFile->getTextureCount() : 0;
        ImGui::SliderInt("Texture ID", &editedWater.textureId, 0, rscFile ? std::max(textures - 1, 0) : 127, "%d");
        if (void* handle = terrainTextureHandle(editedWater.textureId)) {
            ImGui::SameLine();
            ImGui::Image(handle, ImVec2(32.0f, 32.0f));
        }
        ImGui::SliderFloat("Transparency", &editedWater.transparency, 0.0f, 1.0f, "%.2f");
        editor_style::tooltip("0 = opaque, 1 = fully transparent");
        ImGui::Separator();
        ImGui::TextUnformatted("Fog Color (underwater)");
        ImGui::SliderInt("Red##fog", &editedWater.fogR, 0, 255, "%d");
        ImGui::SliderInt("Green##fog", &editedWater.fogG, 0, 255, "%d");
        ImGui::SliderInt("Blue##fog", &editedWater.fogB, 0, 255, "%d");
        const ImVec4 fog(static_cast<float>(editedWater.fogR) / 255.0f, static_cast<float>(editedWater.fogG) / 255.0f,
                         static_cast<float>(editedWater.fogB) / 255.0f, 1.0f);
        ImGui::ColorButton("##fogpreview", fog, ImGuiColorEditFlags_None, ImVec2(ImGui::GetContentRegionAvail().x, 24.0f));
        ImGui::Separator();
        if (ImGui::Button(creating ? "Create" : "Save", ImVec2(ImGui::GetContentRegionAvail().x * 0.48f, 0.0f))) {
            if (modifications && creating) {
                const int index = modifications->addCustomWaterEntity(editedWater);
                // Counted after the new body joined the resource file's waters.
                waterSelection = (rscFile ? rscFile->getWaterCount() : 0) + index;
            } else if (modifications) {
                modifications->updateCustomWaterEntity(waterEditIndex, editedWater);
            }
            waterDialogOpen = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(-FLT_MIN, 0.0f))) waterDialogOpen = false;
    }
    ImGui::End();
}
