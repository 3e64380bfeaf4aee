#include "platform/shell/KREditorWindowStyle.h"

namespace editor_style {

ImGuiWindowFlags generalWindowFlags(bool editing)
{
    if (editing) return kEditFlags;
    ImGui::SetNextWindowBgAlpha(0.4f);
    return kFlyFlags;
}

void placeNextWindow(float x, float y, float width)
{
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_FirstUseEver);
}

void placeToolWindow()
{
    placeNextWindow(ImGui::GetIO().DisplaySize.x - 310.0f, 250.0f, 300.0f);
}

void centreNextWindow()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
}

void section(const char* title)
{
    ImGui::Spacing();
    ImGui::TextUnformatted(title);
    ImGui::Separator();
}

void hint(const char* text)
{
    ImGui::TextColored(kGrey, "%s", text);
}

void absent(const char* text)
{
    ImGui::TextColored(kDimGrey, "%s", text);
}

void tooltip(const char* text)
{
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

bool tintedButton(const char* label, bool tinted, const ImVec4& tint, const ImVec2& size)
{
    if (tinted) ImGui::PushStyleColor(ImGuiCol_Button, tint);
    const bool pressed = ImGui::Button(label, size);
    if (tinted) ImGui::PopStyleColor();
    return pressed;
}

} // namespace editor_style
