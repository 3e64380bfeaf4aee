#include "platform/shell/KRFogDebugWindow.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>

#include <imgui.h>

namespace {

constexpr float kLegacyHeightUnit = 4.0f;   // world units per raw fog or height step

} // namespace

KRFogDebugWindow::Depths KRFogDebugWindow::depths(const KRTerrainFog::Zone& zone, float playerY, float terrainHeight)
{
    Depths depths;
    depths.camera = std::max(zone.altitude - playerY, 0.0f);
    depths.terrain = std::max(zone.altitude - terrainHeight, 0.0f);
    depths.normalizedSum = (depths.camera + depths.terrain) / 4.0f;
    depths.distanceFactor = (0.0f + 0.5f * zone.transparency) / zone.transparency;
    depths.fogValue = depths.normalizedSum * depths.distanceFactor;
    return depths;
}

void KRFogDebugWindow::render(const KRTerrainFog& fog, const V2MapFile& map, const glm::vec3& player, int screenWidth)
{
    static bool fogDebugOpen = true;   // once closed, it stays closed for the process
    if (!fogDebugOpen) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(screenWidth) - 350.0f, 10.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Fog Debug", &fogDebugOpen, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing)) {
        ImGui::Text("=== FOG DEBUG ===");
        ImGui::Separator();
        ImGui::Text("Player Position:");
        ImGui::Text("  X: %.2f  Y: %.2f  Z: %.2f", player.x, player.y, player.z);
        const float terrainHeight = map.getInterpolatedTerrainHeight(player.x, player.z);
        ImGui::Text("Terrain Height: %.2f", terrainHeight);
        ImGui::Text("Height Above Terrain: %.2f", player.y - terrainHeight);
        ImGui::Separator();
        const int index = fog.getFogIndexAtWorldPos(player.x, player.z);
        ImGui::Text("Fog Zone Index: %d", index);
        if (index < 0 || index >= fog.numFogZones()) {
            ImGui::TextColored(ImVec4(0.5f, 0.5f, 0.5f, 1), "No fog at this location");
        } else {
            renderZone(fog.zones()[static_cast<std::size_t>(index)], index, player, terrainHeight);
        }
        renderZoneList(fog);
    }
    ImGui::End();
}

void KRFogDebugWindow::renderZone(const KRTerrainFog::Zone& zone, int index, const glm::vec3& player,
                                  float terrainHeight)
{
    const float ceiling = zone.altitude;
    ImGui::Separator();
    ImGui::TextColored(ImVec4(1, 1, 0, 1), "FOG ZONE %d DATA:", index);
    ImGui::Text("  Color: (%.2f, %.2f, %.2f)", zone.color.r, zone.color.g, zone.color.b);
    ImGui::Text("  FogCeiling: %.2f world (YBegin=%.0f)", ceiling, ceiling / kLegacyHeightUnit);
    ImGui::Text("  FogLimit: %.2f", zone.limit);
    ImGui::Text("  Transp: %.2f", zone.transparency);
    ImGui::Text("  MaxOpacity: %.2f", zone.maxOpacity);
    ImGui::Separator();
    ImGui::TextColored(ImVec4(0, 1, 1, 1), "HEIGHT COMPARISON:");
    ImGui::Text("  Terrain: %.2f world (raw=%.0f)", terrainHeight, terrainHeight / kLegacyHeightUnit);
    ImGui::Text("  Player:  %.2f world (raw=%.0f)", player.y, player.y / kLegacyHeightUnit);
    ImGui::Text("  Ceiling: %.2f world (raw=%.0f)", ceiling, ceiling / kLegacyHeightUnit);
    ImGui::Separator();
    renderDepths(zone, player, terrainHeight);
}

void KRFogDebugWindow::renderDepths(const KRTerrainFog::Zone& zone, const glm::vec3& player, float terrainHeight)
{
    const Depths fogDepths = depths(zone, player.y, terrainHeight);
    if (fogDepths.aboveFog()) {
        ImGui::TextColored(ImVec4(1, 0.3f, 0.3f, 1), "STATUS: ABOVE FOG");
        ImGui::TextColored(ImVec4(1, 0.5f, 0.5f, 1), "  Terrain is %.1f above ceiling!", terrainHeight - zone.altitude);
        ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1), "  Need terrain < %.2f to see fog", zone.altitude);
        return;
    }
    ImGui::TextColored(ImVec4(0, 1, 0, 1), "STATUS: IN FOG!");
    ImGui::Text("  depthA (cam depth): %.2f", fogDepths.camera);
    ImGui::Text("  depthB (terrain depth): %.2f", fogDepths.terrain);
    ImGui::Text("  normalizedDepthSum: %.2f", fogDepths.normalizedSum);
    ImGui::Text("  distMult@0: %.2f", fogDepths.distanceFactor);
    ImGui::Text("  fogValue@0: %.2f", fogDepths.fogValue);
}

void KRFogDebugWindow::renderZoneList(const KRTerrainFog& fog)
{
    ImGui::Separator();
    ImGui::Text("All Fog Zones (%d):", fog.numFogZones());
    for (int i = 0; i < fog.numFogZones(); ++i) {
        ImGui::Text("  [%d] ceiling=%.1f", i, fog.zones()[static_cast<std::size_t>(i)].altitude);
    }
}
