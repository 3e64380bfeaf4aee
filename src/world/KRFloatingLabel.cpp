#include "world/KRFloatingLabel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

std::optional<glm::vec2> KRFloatingLabel::project(const glm::mat4& projectionView, const glm::vec3& point,
                                                   float screenWidth, float screenHeight)
{
    const glm::vec4 clip = projectionView * glm::vec4(point, 1.0f);
    if (clip.w <= 0.0f) return std::nullopt;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    const auto outside = [](float v) { return v < -1.0f || v > 1.0f; };
    if (outside(ndc.x) || outside(ndc.y) || outside(ndc.z)) return std::nullopt;
    return glm::vec2((ndc.x + 1.0f) * 0.5f * screenWidth, (1.0f - ndc.y) * 0.5f * screenHeight);
}

float KRFloatingLabel::fade(float distance, float reach)
{
    const float half = reach / 2.0f;
    return std::max(1.0f - std::max((distance - half) / half, 0.0f), 0.2f);
}

void KRFloatingLabel::draw(const char* text, const glm::vec2& screen, float fade, const Colour& colour)
{
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 at(screen.x - size.x / 2.0f, screen.y - size.y / 2.0f);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const auto alpha = [fade](float scale) { return static_cast<int>(fade * scale); };
    list->AddText(ImVec2(at.x + 1.0f, at.y + 1.0f), IM_COL32(0, 0, 0, alpha(200.0f)), text);
    list->AddText(at, IM_COL32(colour.r, colour.g, colour.b, alpha(colour.alphaScale)), text);
}
