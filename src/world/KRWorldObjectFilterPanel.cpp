#include "world/KRWorldObjectFilterPanel.h"

#include "legacy/KRBoneSway.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

KRWorldObjectFilterPanel::KRWorldObjectFilterPanel(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

void KRWorldObjectFilterPanel::setAllHidden(V2MapRscFile& resources, bool hidden)
{
    for (int i = 0; i < resources.getWorldModelCount(); ++i) {
        if (KRWorldModel* model = resources.getWorldModel(i)) {
            model->hidden = hidden;
        }
    }
}

void KRWorldObjectFilterPanel::solo(V2MapRscFile& resources, int index)
{
    for (int i = 0; i < resources.getWorldModelCount(); ++i) {
        if (KRWorldModel* model = resources.getWorldModel(i)) {
            model->hidden = i != index;
        }
    }
}

std::string KRWorldObjectFilterPanel::partsLabel(const KRBoneSway* rig)
{
    if (!rig) {
        return "(no parts list)";
    }
    std::vector<std::string> names;
    for (const KRBoneSway::Part& part : rig->parts) {
        if (names.size() < 3 && !part.name.empty() && std::find(names.begin(), names.end(), part.name) == names.end()) {
            names.push_back(part.name);
        }
    }
    std::string label;
    for (const std::string& name : names) {
        label += (label.empty() ? "" : " / ") + name;
    }
    if (names.size() < rig->parts.size()) {
        label += " ...";
    }
    return label;
}

void KRWorldObjectFilterPanel::render()
{
    V2MapRscFile* resources = m_deps.resources ? m_deps.resources() : nullptr;
    if (!resources) {
        return;
    }
    V2MapFile* map = m_deps.map ? m_deps.map() : nullptr;
    const float tileLength = map ? map->getTileLength() : 0.0f;
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::SetNextWindowPos(ImVec2(470.0f, 20.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(560.0f, 520.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("World objects (F9)", nullptr, ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::TextDisabled("Untick to hide every placement of that model; solo keeps only it.");
        ImGui::TextDisabled("Baked shadows stay. Not saved; a map reload restores the sidecar.");
        if (ImGui::Button("show all")) {
            setAllHidden(*resources, false);
        }
        ImGui::SameLine();
        if (ImGui::Button("hide all")) {
            setAllHidden(*resources, true);
        }
        ImGui::SameLine();
        ImGui::Checkbox("plants only", &plantsOnly);
        ImGui::Separator();
        renderRows(*resources, tileLength);
    }
    ImGui::End();
}

void KRWorldObjectFilterPanel::renderRows(V2MapRscFile& resources, float tileLength)
{
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("##objects", 5, flags)) {
        return;
    }
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("on");
    ImGui::TableSetupColumn("#");
    ImGui::TableSetupColumn("solo");
    ImGui::TableSetupColumn("parts", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("placed / height / foliage / rig");
    ImGui::TableHeadersRow();
    for (int i = 0; i < resources.getWorldModelCount(); ++i) {
        KRWorldModel* model = resources.getWorldModel(i);
        if (!model || (plantsOnly && model->foliageShare <= 0.0f)) {
            continue;
        }
        ImGui::PushID(i);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        bool shown = !model->hidden;
        if (ImGui::Checkbox("##on", &shown)) {
            model->hidden = !shown;
        }
        ImGui::TableNextColumn();
        ImGui::Text("%d", i);
        ImGui::TableNextColumn();
        if (ImGui::SmallButton("solo")) {
            solo(resources, i);
        }
        const std::shared_ptr<const KRBoneSway> rig = model->boneSway();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(partsLabel(rig.get()).c_str());
        ImGui::TableNextColumn();
        const float height = (model->boundsMax.y - model->boundsMin.y) / 16.0f;
        char heightText[32];
        if (tileLength > 0.0f) {
            std::snprintf(heightText, sizeof heightText, "%.1f tiles", height / tileLength);
        } else {
            std::snprintf(heightText, sizeof heightText, "%.0f", height);
        }
        ImGui::Text("%zu  %s  %d%%  %s%s", model->getPlacementCount(), heightText,
                    static_cast<int>(std::trunc(model->foliageShare * 100.0f)),
                    rig ? rig->summary().c_str() : "no parts table", model->rigEnabled ? "  [rig on]" : "");
        ImGui::PopID();
    }
    ImGui::EndTable();
}
