#include "platform/shell/KRPlayerGroundOverlay.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/shell/KRDebugUIRenderer.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = 180.0f / kPi;
constexpr float kFlatGradient = 0.001f;

ImU32 footColor(float maxSlope)
{
    if (maxSlope >= KRPlayerGroundOverlay::kSlideSlope) {
        return IM_COL32(255, 100, 100, 255);
    }
    return maxSlope >= KRPlayerGroundOverlay::kSteepSlope ? IM_COL32(255, 255, 100, 255) : IM_COL32(100, 255, 100, 255);
}

ImU32 sampleColor(float slope)
{
    if (slope >= KRPlayerGroundOverlay::kSlideSlope) {
        return IM_COL32(255, 50, 50, 180);
    }
    return slope >= KRPlayerGroundOverlay::kSteepSlope ? IM_COL32(255, 200, 50, 150) : IM_COL32(50, 200, 50, 100);
}

// A line between two world points, when both show on screen.
void worldLine(ImDrawList& drawList, const glm::mat4& viewProjection, const glm::vec3& from, const glm::vec3& to,
               ImU32 color, float thickness)
{
    const auto a = KRDebugUIRenderer::project(viewProjection, from);
    const auto b = KRDebugUIRenderer::project(viewProjection, to);
    if (a && b) {
        drawList.AddLine(*a, *b, color, thickness);
    }
}

} // namespace

KRPlayerGroundOverlay::Ground KRPlayerGroundOverlay::measure(const V2MapFile& map, const glm::vec3& player)
{
    const float tile = map.getTileLength();
    Ground ground;
    ground.cameraY = player.y;
    ground.foot = glm::vec3(player.x, map.getHeightAtWorldPosition(player), player.z);
    const float cellX = (player.x - tile / 2.0f) / tile;
    const float cellZ = (player.z - tile / 2.0f) / tile;
    ground.cellX = static_cast<int>(std::floor(cellX));
    ground.cellZ = static_cast<int>(std::floor(cellZ));
    ground.cellFractionX = cellX - std::floor(cellX);
    ground.cellFractionZ = cellZ - std::floor(cellZ);
    const auto height = [&](int dx, int dz) { return map.getHeightAt((ground.cellZ + dz) * map.getWidth() + ground.cellX + dx); };
    ground.corners = {height(0, 0), height(1, 0), height(0, 1), height(1, 1)};
    const auto& [h00, h10, h01, h11] = ground.corners;
    const float gx = ((h10 - h00) + (h11 - h01)) / (2.0f * tile);
    const float gz = ((h01 - h00) + (h11 - h10)) / (2.0f * tile);
    const float gradient = std::sqrt(gx * gx + gz * gz);
    ground.slope = std::atan(gradient) * kDegrees;
    if (gradient > kFlatGradient) {
        ground.downhill = glm::vec3(-gx, 0.0f, -gz) / gradient;
    }
    ground.maxSlope = ground.slope;
    for (int k = 0; k < 16; ++k) {
        const float radius = k < 8 ? 2.0f : 1.0f;
        const float angle = static_cast<float>(k % 8) * kPi / 4.0f + (k < 8 ? 0.0f : kPi / 8.0f);
        const float x = player.x + radius * std::cos(angle);
        const float z = player.z + radius * std::sin(angle);
        Sample& sample = ground.samples[static_cast<std::size_t>(k)];
        sample.position = glm::vec3(x, map.getHeightAtWorldPosition(glm::vec3(x, 0.0f, z)), z);
        sample.slope = map.getInterpolatedSlopeAngle(x, z);
        ground.maxSlope = std::max(ground.maxSlope, sample.slope);
    }
    return ground;
}

void KRPlayerGroundOverlay::draw(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection)
{
    const auto foot = KRDebugUIRenderer::project(viewProjection, ground.foot);
    if (!foot) {
        return;
    }
    drawFoot(drawList, ground, viewProjection, *foot);
    drawSamples(drawList, ground, viewProjection);
    drawText(drawList, ground, *foot);
}

void KRPlayerGroundOverlay::drawFoot(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection,
                                     ImVec2 foot)
{
    const ImU32 color = footColor(ground.maxSlope);
    const glm::vec3 acrossX(0.5f, 0.0f, 0.0f);
    const glm::vec3 acrossZ(0.0f, 0.0f, 0.5f);
    worldLine(drawList, viewProjection, ground.foot - acrossX, ground.foot + acrossX, color, 3.0f);
    worldLine(drawList, viewProjection, ground.foot - acrossZ, ground.foot + acrossZ, color, 3.0f);
    drawList.AddCircleFilled(foot, 6.0f, color);
    drawList.AddCircle(foot, 6.0f, IM_COL32(255, 255, 255, 255), 0, 2.0f);
    if (ground.maxSlope < kArrowSlope) {
        return;
    }
    const ImU32 arrow = IM_COL32(255, 50, 50, 200);
    const glm::vec3 tip = ground.foot + 1.5f * ground.downhill;
    const glm::vec3 neck = ground.foot + 1.2f * ground.downhill;
    const glm::vec3 side = 0.3f * glm::vec3(-ground.downhill.z, 0.0f, ground.downhill.x);
    worldLine(drawList, viewProjection, ground.foot, tip, arrow, 2.0f);
    worldLine(drawList, viewProjection, tip, neck + side, arrow, 2.0f);
    worldLine(drawList, viewProjection, tip, neck - side, arrow, 2.0f);
}

void KRPlayerGroundOverlay::drawSamples(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection)
{
    for (const Sample& sample : ground.samples) {
        if (const auto at = KRDebugUIRenderer::project(viewProjection, sample.position)) {
            drawList.AddCircleFilled(*at, 3.0f, sampleColor(sample.slope));
        }
    }
}

void KRPlayerGroundOverlay::drawText(ImDrawList& drawList, const Ground& ground, ImVec2 foot)
{
    char text[768];
    const auto& [h00, h10, h01, h11] = ground.corners;
    std::snprintf(text, sizeof text,
                  "Terrain: %.2f | Cam Y: %.2f\nCorners: %.0f %.0f %.0f %.0f\nSlope: %.1f (multi: %.1f)\n"
                  "Tile: %d,%d (%.2f,%.2f)\nSlide: %s\nSample radius: %.1f units",
                  ground.foot.y, ground.cameraY, h00, h10, h01, h11, ground.slope, ground.maxSlope, ground.cellX,
                  ground.cellZ, ground.cellFractionX, ground.cellFractionZ,
                  ground.maxSlope >= kSlideSlope ? "ACTIVE" : "none", 2.0);
    const ImVec2 at(foot.x + 15.0f, foot.y - 100.0f);
    const ImVec2 size = ImGui::CalcTextSize(text);
    drawList.AddRectFilled(ImVec2(at.x - 4.0f, at.y - 2.0f), ImVec2(at.x + size.x + 4.0f, at.y + size.y + 2.0f),
                           IM_COL32(0, 0, 0, 180));
    drawList.AddText(at, IM_COL32(255, 255, 255, 255), text);
}
