#include "platform/shell/KRCreatorToolsHud.h"

#include "hud/KRPossessRoster.h"
#include "platform/shell/KRSwimTuningFile.h"
#include "player/KRDinoPlayerAvatar.h"
#include "player/KRLocalPlayerController.h"

#include <cmath>
#include <cstdio>

#include <imgui.h>

namespace {

constexpr float kDrivingButtonRows = 68.0f;
constexpr float kButtonRow = 36.0f;

std::string formatted(const char* format, float a, float b = 0.0f, float c = 0.0f)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

KRCreatorToolsHud::KRCreatorToolsHud(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRCreatorToolsHud::openPicker(std::int32_t index)
{
    m_pickerOpen = true;
    m_selectedIndex = index;
    m_filter.fill('\0');
}

void KRCreatorToolsHud::toggleSwimTuner()
{
    m_swimTunerOpen = !m_swimTunerOpen;
    m_swimCaptured = false;
    m_statusMessage.clear();
}

void KRCreatorToolsHud::render()
{
    if (m_swimTunerOpen) {
        if (KRDinoPlayerAvatar* avatar = drivenCreature()) {
            renderSwimTuner(*avatar);
        }
    }
    const KRPossessRoster* roster = m_dependencies.roster;
    if (m_pickerOpen && roster != nullptr && !roster->spawns().empty()) {
        renderPicker();
    }
}

KRDinoPlayerAvatar* KRCreatorToolsHud::drivenCreature() const
{
    KRLocalPlayerController* player = m_dependencies.localPlayer ? m_dependencies.localPlayer() : nullptr;
    return player != nullptr ? player->possessed : nullptr;
}

KRCreatorToolsHud::MainButton KRCreatorToolsHud::mainButton(const std::optional<std::string>& reason) const
{
    if (reason) {
        return {*reason, false};
    }
    const auto& spawns = m_dependencies.roster->spawns();
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<std::int32_t>(spawns.size())) {
        return {"Select a creature", false};
    }
    return {"Become " + KRPossessRoster::displayName(spawns[static_cast<std::size_t>(m_selectedIndex)]), true};
}

std::string KRCreatorToolsHud::scaleLine(float scale, float authoredScale)
{
    if (authoredScale > 0.0f && std::fabs(scale - authoredScale) > 0.0001f) {
        return formatted("scale %.3f (authored at %.3f, x%.3f applied)", scale, authoredScale, scale / authoredScale);
    }
    return formatted("scale %.3f", scale);
}

void KRCreatorToolsHud::renderPicker()
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowSize(ImVec2(520, 540), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    bool open = true;
    if (ImGui::Begin("Become a creature", &open, ImGuiWindowFlags_NoCollapse)) {
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::IsWindowAppearing()) {
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputTextWithHint("##possessFilter", "Filter by creature or mod name", m_filter.data(), m_filter.size());
        ImGui::Separator();
        const std::optional<std::string> reason =
            m_dependencies.blockedReason ? m_dependencies.blockedReason() : std::nullopt;
        const bool driving = drivenCreature() != nullptr && static_cast<bool>(m_dependencies.backToHunter);
        renderPickerList(reason, driving);
        renderPickerButtons(reason, driving);
    }
    ImGui::End();
    if (!open) {
        m_pickerOpen = false;
    }
}

void KRCreatorToolsHud::renderPickerList(const std::optional<std::string>& reason, bool driving)
{
    const float below = driving ? kDrivingButtonRows : kButtonRow;
    ImGui::BeginChild("possessList", ImVec2(0.0f, -below), true);
    m_dependencies.roster->draw(
        m_filter.data(), m_selectedIndex, [this](int index) { m_selectedIndex = index; },
        [this, &reason](int index) {
            m_selectedIndex = index;
            if (!reason) {
                choose(index);
            }
        });
    ImGui::EndChild();
}

void KRCreatorToolsHud::renderPickerButtons(const std::optional<std::string>& reason, bool driving)
{
    const MainButton main = mainButton(reason);
    ImGui::BeginDisabled(!main.enabled);
    if (ImGui::Button(main.label.c_str(), ImVec2(ImGui::GetWindowWidth() - 90.0f, 0.0f))) {
        choose(m_selectedIndex);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(-1.0f, 0.0f))) {
        m_pickerOpen = false;
    }
    if (driving && ImGui::Button("Back to Hunter", ImVec2(-1.0f, 0.0f))) {
        m_dependencies.backToHunter();
        m_pickerOpen = false;
    }
}

void KRCreatorToolsHud::choose(std::int32_t index)
{
    if (m_dependencies.becomeCreature) {
        m_dependencies.becomeCreature(index);
    }
    m_pickerOpen = false;
}

void KRCreatorToolsHud::captureInitialOffset(const KRDinoPlayerAvatar& avatar)
{
    if (m_swimCaptured && avatar.tuningName == m_tunedCreatureName) {
        return;
    }
    m_tunedCreatureName = avatar.tuningName;
    m_initialSwimOffset = avatar.swimHeightOffset;
    m_swimCaptured = true;
    m_statusMessage.clear();
}

void KRCreatorToolsHud::renderSwimTuner(KRDinoPlayerAvatar& avatar)
{
    captureInitialOffset(avatar);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowSize(ImVec2(430, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.28f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    bool open = true;
    if (ImGui::Begin("Swim height offset", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(avatar.tuningName.c_str());
        ImGui::TextDisabled("%s", scaleLine(avatar.scale, avatar.authoredScale).c_str());
        renderWaterState(avatar);
        ImGui::Separator();
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::SliderFloat("##swimOffset", &avatar.swimHeightOffset, -30.0f, 30.0f, "%.1f");
        ImGui::TextDisabled("Higher floats the animal up. Applies live.");
        ImGui::Separator();
        renderTunerButtons(avatar);
        ImGui::TextDisabled("Paste into the spawn's \"character\" block.");
        if (!m_statusMessage.empty()) {
            ImGui::TextColored(ImVec4(0.6f, 0.85f, 0.7f, 1.0f), "%s", m_statusMessage.c_str());
        }
    }
    ImGui::End();
    if (!open) {
        m_swimTunerOpen = false;
    }
}

void KRCreatorToolsHud::renderWaterState(const KRDinoPlayerAvatar& avatar) const
{
    const float f = avatar.submergedFraction;
    if (f > 0.99f) {
        ImGui::TextColored(ImVec4(0.4f, 0.9f, 0.5f, 1.0f), "Afloat");
    } else if (f > 0.01f) {
        ImGui::TextColored(ImVec4(0.9f, 0.8f, 0.4f, 1.0f), "Entering water (%.0f%%)", 100.0f * f);
    } else {
        ImGui::TextColored(ImVec4(0.9f, 0.5f, 0.4f, 1.0f), "On land - get in the water to see this");
    }
}

void KRCreatorToolsHud::renderTunerButtons(KRDinoPlayerAvatar& avatar)
{
    if (ImGui::Button("Reset")) {
        avatar.swimHeightOffset = m_initialSwimOffset;
    }
    ImGui::SameLine();
    if (ImGui::Button("Copy JSON")) {
        ImGui::SetClipboardText(formatted("\"swimHeightOffset\": %.1f", avatar.swimHeightOffset).c_str());
        m_statusMessage = "Copied to clipboard";
    }
    ImGui::SameLine();
    if (ImGui::Button("Save")) {
        m_statusMessage = KRSwimTuningFile::inUserData().save(avatar.tuningName, avatar.swimHeightOffset).status;
    }
}
