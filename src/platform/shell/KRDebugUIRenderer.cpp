#include "platform/shell/KRDebugUIRenderer.h"

#include "ai/KRAIHitZoneManager.h"
#include "ai/KRClassicAIController.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRProfiler.h"
#include "platform/shell/KRFogDebugWindow.h"
#include "player/KRLocalPlayerController.h"
#include "world/KRStaticObjectManager.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRDebugShapes.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
constexpr double kPerformanceRefresh = 0.5;
constexpr double kCollisionRefresh = 0.1;
constexpr double kImpactRefresh = 0.2;
constexpr double kRaycastShownFor = 5.0;
constexpr float kNearScreenBound = 1.2f;
constexpr int kHitZoneSphereRings = 8;
constexpr int kHitZoneSphereSegments = 12;
const glm::vec3 kHitZoneColour{1.0f, 0.5f, 0.0f};
constexpr float kCreatureLabelLift = 80.0f;   // how far above a creature its label floats, at scale 1
const ImVec4 kGreen(0, 1, 0, 1);
const ImVec4 kYellow(1, 1, 0, 1);
const ImVec4 kRed(1, 0, 0, 1);
const ImVec4 kGrey(0.7f, 0.7f, 0.7f, 1);

// A profile scope around one window or drawing.
class ScopeGuard {
public:
    ScopeGuard(KRProfiler* profiler, const char* name) : m_profiler(profiler)
    {
        if (m_profiler != nullptr) {
            m_profiler->BeginScope(name);
        }
    }
    ~ScopeGuard()
    {
        if (m_profiler != nullptr) {
            m_profiler->EndScope();
        }
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    KRProfiler* m_profiler;
};

bool beginOverlay(const char* name, ImVec2 at)
{
    ImGui::SetNextWindowPos(at, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.35f);
    return ImGui::Begin(name, nullptr, kOverlayFlags);
}

ImVec4 damageColor(const RaycastDebugInfo& hit)
{
    if (hit.mortal) {
        return ImVec4(1, 0, 1, 1);
    }
    return hit.critical ? kYellow : ImVec4(1, 1, 1, 1);
}

ImVec4 rowColor(double averageMs)
{
    if (averageMs > 10.0) {
        return ImVec4(1, 0.3f, 0.3f, 1);
    }
    if (averageMs > 5.0) {
        return ImVec4(1, 0.7f, 0, 1);
    }
    return averageMs > 2.0 ? kYellow : kGreen;
}

void renderLatestImpact(const ImpactEvent& latest, double now)
{
    ImGui::Text("Latest: %s Impact", latest.kind.c_str());
    ImGui::Text("Location: [%.1f, %.1f, %.1f]", latest.position.x, latest.position.y, latest.position.z);
    ImGui::Text("Surface: %s (%.1fm, %.0fdmg)", latest.surface.c_str(), latest.distance, latest.damage);
    if (!latest.objectName.empty() && latest.objectIndex >= 0) {
        ImGui::Text("Object: %s", latest.objectName.c_str());
        ImGui::Text("Index: %d, Instance: %d", latest.objectIndex, latest.instanceIndex);
    }
    if (latest.kind == "Face Intersection") {
        ImGui::Separator();
        ImGui::TextColored(ImVec4(0.7f, 0.9f, 1, 1), "Face Details:");
        ImGui::Text("Normal: [%.2f, %.2f, %.2f]", latest.normal.x, latest.normal.y, latest.normal.z);
        ImGui::Text("Direction: [%.2f, %.2f, %.2f]", latest.direction.x, latest.direction.y, latest.direction.z);
        if (latest.surface == "terrain" && latest.tileX >= 0 && latest.tileZ >= 0) {
            ImGui::Text("Tile: [%d, %d]", latest.tileX, latest.tileZ);
        }
        if (latest.faceIndex >= 0) {
            ImGui::Text("Face Index: %d", latest.faceIndex);
        } else {
            ImGui::TextColored(kGrey, "Face Index: N/A");
        }
    }
    ImGui::Text("Age: %.1fs ago", now - latest.time);
}

void renderHitDetails(const RaycastDebugInfo& hit)
{
    ImGui::Text("Last Hit:");
    ImGui::Separator();
    ImGui::Text("Surface: %s", hit.surface.c_str());
    if (!hit.zone.empty()) {
        ImGui::Text("Zone: %s", hit.zone.c_str());
    }
    if (hit.faceIndex >= 0) {
        ImGui::Text("Face Index: %d", hit.faceIndex);
        ImGui::Text("Face Flags: 0x%04X", hit.faceFlags);
    }
    ImGui::Text("Point: [%.1f, %.1f, %.1f]", hit.point.x, hit.point.y, hit.point.z);
    ImGui::Text("Normal: [%.3f, %.3f, %.3f]", hit.normal.x, hit.normal.y, hit.normal.z);
    ImGui::Text("Distance: %.1f", hit.distance);
    const char* critical = hit.critical ? " [CRITICAL]" : "";
    ImGui::TextColored(damageColor(hit), "Damage: x%.1f%s%s", hit.damageMultiplier, critical,
                       hit.mortal ? " [MORTAL]" : "");
    if (hit.rayLength > 0.0f) {
        ImGui::Separator();
        ImGui::Text("Ray Origin: [%.1f, %.1f, %.1f]", hit.rayOrigin.x, hit.rayOrigin.y, hit.rayOrigin.z);
        ImGui::Text("Ray Dir: [%.3f, %.3f, %.3f]", hit.rayDirection.x, hit.rayDirection.y, hit.rayDirection.z);
        ImGui::Text("Target Pos: [%.1f, %.1f, %.1f]", hit.targetPosition.x, hit.targetPosition.y,
                    hit.targetPosition.z);
    }
}

std::vector<std::pair<std::string, KRProfiler::ScopeStats>> scopesByTotal(const KRProfiler& profiler)
{
    std::vector<std::pair<std::string, KRProfiler::ScopeStats>> rows(profiler.scopes().begin(),
                                                                     profiler.scopes().end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.total > b.second.total; });
    return rows;
}

double averageOf(const KRProfiler::ScopeStats& stats) { return stats.calls > 0 ? stats.total / stats.calls : 0.0; }

void renderFrameBudget(const DebugUIContext& context, const KRProfiler::ScopeTable& scopes)
{
    const auto frame = scopes.find("Frame_Total");
    if (frame == scopes.end()) {
        return;
    }
    const double average = averageOf(frame->second);
    const double budget = average / context.frameBudgetMs * 100.0;
    const ImVec4 color = budget > 100.0 ? ImVec4(1, 0.3f, 0.3f, 1) : budget > 80.0 ? kYellow : kGreen;
    ImGui::TextColored(color, "Frame Budget: %.0f%% (%.1fms/%.1fms)", budget, average, context.frameBudgetMs);
}

ImU32 raycastColor(const RaycastDebugInfo& hit)
{
    if (hit.mortal) {
        return IM_COL32(255, 0, 255, 255);
    }
    return hit.critical ? IM_COL32(255, 255, 0, 255) : IM_COL32(0, 255, 255, 255);
}

} // namespace

KRDebugUIRenderer::KRDebugUIRenderer() = default;
KRDebugUIRenderer::~KRDebugUIRenderer() = default;

void KRDebugUIRenderer::render(const DebugUIContext& context)
{
    {
        ScopeGuard scope(context.profiler, "Debug_PerformanceMonitor");
        renderPerformanceMonitor(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_CollisionDebug");
        renderCollisionDebug(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_WaterStatus");
        renderWaterStatus(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_FogDebug");
        renderFogDebug(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_ImpactHistory");
        renderImpactHistory(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_AIHealthMonitor");
        renderAIHealthMonitor(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_RaycastDebug");
        renderRaycastWindow(context.now);
    }
    if (context.raycastSnapshots != nullptr) {
        ScopeGuard scope(context.profiler, "Debug_RaycastSceneSnapshot");
        KRRaycastSnapshotWindow::render(*context.raycastSnapshots);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_Profiler");
        renderProfiler(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_PlayerGroundDebug");
        renderPlayerGround(context);
    }
    {
        ScopeGuard scope(context.profiler, "Debug_TrophySlotDebug");
        renderTrophySlots(context);
    }
    if (showNavChannels && context.navChannels != nullptr) {
        ScopeGuard scope(context.profiler, "Debug_NavChannelDebug");
        static const std::vector<KRNavChannelOverlay::Route> noRoutes;
        KRNavChannelOverlay::draw(*ImGui::GetForegroundDrawList(), *context.navChannels,
                                  context.creatureRoutes != nullptr ? *context.creatureRoutes : noRoutes,
                                  context.viewProjection, context.viewerPosition, ImGui::GetIO().DisplaySize);
    }
}

ImVec4 KRDebugUIRenderer::fpsColor(std::int32_t fps, std::int32_t targetFps)
{
    if (fps >= 0.8 * targetFps) {
        return kGreen;
    }
    return fps >= 0.6 * targetFps ? kYellow : kRed;
}

std::optional<std::string> KRDebugUIRenderer::performanceLine(float percent, std::int32_t targetFps)
{
    if (targetFps <= 0) {
        return std::nullopt;   // no cap: there is no target to compare with
    }
    char line[64];
    std::snprintf(line, sizeof line, "Performance: %.0f%% of target", percent);
    return line;
}

void KRDebugUIRenderer::renderPerformanceMonitor(const DebugUIContext& context)
{
    if (context.now - m_lastPerformanceUpdate > kPerformanceRefresh) {
        m_shownFps = context.fps;
        const bool measured = context.fps >= 1;
        m_shownFrameMs = measured ? 1000.0 / context.fps : 0.0;
        m_shownPercent = measured && context.targetFps > 0 ? context.fps * 100.0f / context.targetFps : 0.0f;
        m_lastPerformanceUpdate = context.now;
    }
    if (beginOverlay("Performance Monitor", ImVec2(10, 10))) {
        ImGui::TextColored(fpsColor(m_shownFps, context.targetFps), "FPS: %d", m_shownFps);
        ImGui::Text("Frame Time: %.1f ms", m_shownFrameMs);
        if (const auto line = performanceLine(m_shownPercent, context.targetFps)) {
            ImGui::TextUnformatted(line->c_str());
        }
        ImGui::Checkbox("Nav channels (slow)", &showNavChannels);
    }
    ImGui::End();
}

void KRDebugUIRenderer::renderCollisionDebug(const DebugUIContext& context)
{
    if (context.now - m_lastCollisionUpdate > kCollisionRefresh) {
        if (context.player != nullptr) {
            m_playerPosition = context.player->getPosition();
            m_worldPosition = context.player->getWorldPosition();
            m_facing = context.player->getCamera()->forward;
        }
        m_lastCollisionUpdate = context.now;
    }
    if (beginOverlay("Collision Debug", ImVec2(10, 80))) {
        ImGui::Text("Player Pos: %.1f, %.1f, %.1f", m_playerPosition.x, m_playerPosition.y, m_playerPosition.z);
        ImGui::Text("World Pos: %.1f, %.1f", m_worldPosition.x, m_worldPosition.y);
        ImGui::Text("Facing: %.2f, %.2f, %.2f", m_facing.x, m_facing.y, m_facing.z);
        if (context.impactMarkers != nullptr) {
            ImGui::Text("Impact Markers: %zu", context.impactMarkers->size());
        }
    }
    ImGui::End();
}

void KRDebugUIRenderer::renderWaterStatus(const DebugUIContext& context) const
{
    if (context.player == nullptr) {
        return;
    }
    const KRLocalPlayerController& player = *context.player;
    if (beginOverlay("Water Status", ImVec2(10, 160))) {
        const float level = player.getCurrentWaterLevel();
        if (player.isUnderwater()) {
            ImGui::TextColored(ImVec4(0, 0.8f, 1, 1), "UNDERWATER");
            ImGui::Text("Water Level: %.1f", level);
            ImGui::Text("Depth: %.1f", player.getWaterDepth());
        } else if (level > KRBasePlayerController::kNoWaterLevel) {
            ImGui::TextColored(kYellow, "ABOVE WATER");
            ImGui::Text("Water Level: %.1f", level);
            ImGui::Text("Height Above: %.1f", m_playerPosition.y - level);
        } else {
            ImGui::TextColored(kGreen, "ON LAND");
        }
    }
    ImGui::End();
}

void KRDebugUIRenderer::renderFogDebug(const DebugUIContext& context) const
{
    if (context.fog != nullptr && context.map != nullptr) {
        KRFogDebugWindow::render(*context.fog, *context.map, m_playerPosition, context.screenWidth);
    }
}

void KRDebugUIRenderer::renderImpactHistory(const DebugUIContext& context)
{
    if (context.recentImpacts == nullptr) {
        return;
    }
    if (context.now - m_lastImpactUpdate > kImpactRefresh) {
        m_hasImpacts = !context.recentImpacts->empty();
        m_impactCount = context.recentImpacts->size();
        m_lastImpactUpdate = context.now;
    }
    if (beginOverlay("Impact History", ImVec2(10, 230))) {
        if (!m_hasImpacts || context.recentImpacts->empty()) {
            ImGui::TextColored(kGrey, "No impacts recorded");
        } else {
            ImGui::Text("Recent Impacts: %zu", m_impactCount);
            ImGui::Separator();
            renderLatestImpact(context.recentImpacts->front(), context.now);
        }
    }
    ImGui::End();
}

ImVec4 KRDebugUIRenderer::healthColor(float health, float maxHealth, bool dead)
{
    if (dead) {
        return ImVec4(0.5f, 0.5f, 0.5f, 1);
    }
    const float percent = health / maxHealth * 100.0f;
    if (percent > 75.0f) {
        return kGreen;
    }
    if (percent > 50.0f) {
        return kYellow;
    }
    return percent > 25.0f ? ImVec4(1, 0.6f, 0, 1) : kRed;
}

void KRDebugUIRenderer::renderAIHealthMonitor(const DebugUIContext& context)
{
    if (context.creatures == nullptr || context.creatures->empty()) {
        return;
    }
    if (beginOverlay("AI Health Monitor", ImVec2(10, 400))) {
        ImGui::Text("Active AI: %zu", context.creatures->size());
        ImGui::Separator();
        for (const KRClassicAIController* creature : *context.creatures) {
            if (creature == nullptr) {
                continue;
            }
            ImGui::TextColored(healthColor(creature->health, creature->maxHealth, creature->dead), "[C] %s: %.0f/%.0f",
                               creature->spawnName.c_str(), creature->health, creature->maxHealth);
            if (creature->dead) {
                ImGui::SameLine(0.0f, 0.0f);
                ImGui::TextColored(kRed, " [DEAD]");
            }
        }
    }
    ImGui::End();
}

void KRDebugUIRenderer::renderRaycastWindow(double now)
{
    const RaycastDebugInfo& hit = lastRaycastHit;
    if (!hit.valid) {
        return;
    }
    if (beginOverlay("Raycast Debug", ImVec2(10, 600))) {
        if (now - hit.time >= kRaycastShownFor) {
            ImGui::TextDisabled("No recent hits");
        } else {
            renderHitDetails(hit);
        }
    }
    ImGui::End();
}

std::string KRDebugUIRenderer::profilerName(const std::string& name)
{
    return name.size() > kProfilerNameWidth ? name.substr(0, kProfilerNameWidth - 3) + "..." : name;
}

void KRDebugUIRenderer::renderProfiler(const DebugUIContext& context)
{
    if (context.profiler == nullptr) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x - 350.0f, 10.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.65f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Profiler", nullptr, flags)) {
        ImGui::Text("Performance Profile (F1 toggle)");
        ImGui::Separator();
        ImGui::Text("%-22s %8s %8s %8s", "Scope", "Avg(ms)", "Max(ms)", "Calls");
        ImGui::Separator();
        const auto rows = scopesByTotal(*context.profiler);
        const std::size_t shown = std::min<std::size_t>(rows.size(), kMaxProfilerRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const KRProfiler::ScopeStats& stats = rows[i].second;
            const double average = averageOf(stats);
            ImGui::TextColored(rowColor(average), "%-22s %8.2f %8.2f %8d", profilerName(rows[i].first).c_str(),
                               average, stats.maximum, stats.calls);
        }
        ImGui::Separator();
        renderFrameBudget(context, context.profiler->scopes());
        ImGui::Text("View Distance: %.0f (base %.0f)", context.viewDistance, context.baseViewDistance);
    }
    ImGui::End();
}

std::optional<ImVec2> KRDebugUIRenderer::projectNearScreen(const glm::mat4& viewProjection, const glm::vec3& point)
{
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    if (clip.w <= 0.0f || std::fabs(clip.x / clip.w) > kNearScreenBound || std::fabs(clip.y / clip.w) > kNearScreenBound) {
        return std::nullopt;
    }
    return project(viewProjection, point);
}

std::optional<ImVec2> KRDebugUIRenderer::project(const glm::mat4& viewProjection, const glm::vec3& point)
{
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    if (clip.w <= 0.0f) {
        return std::nullopt;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    return ImVec2((x + 1.0f) * 0.5f * display.x, (1.0f - y) * 0.5f * display.y);
}

void KRDebugUIRenderer::renderTrophySlots(const DebugUIContext& context)
{
    if (context.trophySlots == nullptr || context.trophySlots->empty()) {
        return;
    }
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    for (const TrophySlotDebug& slot : *context.trophySlots) {
        const auto at = project(context.viewProjection, slot.slotPosition);
        const auto stand = project(context.viewProjection, slot.standPosition);
        if (!at || !stand) {
            continue;
        }
        draw->AddLine(*at, *stand, IM_COL32(255, 255, 255, 200), 2.0f);
        draw->AddCircleFilled(*at, 8.0f, IM_COL32(0, 255, 255, 255));
        draw->AddCircleFilled(*stand, 8.0f, IM_COL32(255, 255, 0, 255));
        if (const auto facing = project(context.viewProjection, slot.standPosition + 16.0f * slot.facing)) {
            draw->AddLine(*stand, *facing, IM_COL32(0, 255, 0, 255), 3.0f);
        }
        char label[32];
        std::snprintf(label, sizeof label, "%d: %s", slot.slotIndex, slot.name.c_str());
        draw->AddText(ImVec2(stand->x + 12.0f, stand->y - 6.0f), IM_COL32(255, 255, 255, 255), label);
    }
}

void KRDebugUIRenderer::renderPlayerGround(const DebugUIContext& context)
{
    if (context.player == nullptr || context.map == nullptr) {
        return;
    }
    const auto ground = KRPlayerGroundOverlay::measure(*context.map, context.player->getPosition());
    KRPlayerGroundOverlay::draw(*ImGui::GetForegroundDrawList(), ground, context.viewProjection);
}

void KRDebugUIRenderer::renderLiveWorldOverlays(const DebugUIContext& context) { renderAIStateLabels(context); }

void KRDebugUIRenderer::renderAIStateLabels(const DebugUIContext& context)
{
    if (context.creatures == nullptr) {
        return;
    }
    constexpr ImGuiWindowFlags flags = kOverlayFlags | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs;
    for (const KRClassicAIController* creature : *context.creatures) {
        if (creature == nullptr || !creature->debugLabel) {
            continue;
        }
        const glm::vec3 anchor = creature->position + glm::vec3(0.0f, kCreatureLabelLift * creature->config.scale, 0.0f);
        const auto at = projectNearScreen(context.viewProjection, anchor);
        if (!at) {
            continue;
        }
        ImGui::SetNextWindowPos(*at, ImGuiCond_Always, ImVec2(0.5f, 1.0f));
        ImGui::SetNextWindowBgAlpha(0.55f);
        const std::string name = "##aiOverlay_" + std::to_string(creature->getUniqueId());
        if (ImGui::Begin(name.c_str(), nullptr, flags)) {
            ImGui::TextColored(ImVec4(1, 0.85f, 0.4f, 1), "%s", creature->buildDebugOverlayString().c_str());
        }
        ImGui::End();
    }
}

void KRDebugUIRenderer::renderWorldDebugGeometry(const DebugUIContext& context)
{
    if (context.showBounds) {
        renderWorldModelBounds(context);
        renderHitZones(context);
    }
    renderStaticObjectGeometry(context);
    applyPhysicsDebug(context);
}

void KRDebugUIRenderer::renderWorldModelBounds(const DebugUIContext& context)
{
    if (context.mapResources == nullptr) {
        return;
    }
    for (int index = 0; index < context.mapResources->getWorldModelCount(); ++index) {
        if (KRWorldModel* model = context.mapResources->getWorldModel(index)) {
            model->renderBoundingBox(context.viewProjection);
            model->renderRadiusCylinder(context.viewProjection);
        }
    }
}

std::vector<glm::mat4> KRDebugUIRenderer::hitZoneInstances(const std::vector<KRClassicAIController*>& creatures)
{
    std::vector<glm::mat4> instances;
    const auto sphere = [&](const glm::vec3& at, float radius) {
        instances.push_back(glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(radius)));
    };
    for (const KRClassicAIController* creature : creatures) {
        if (creature == nullptr || creature->hitZones == nullptr) {
            continue;
        }
        for (const AIHitZone& zone : creature->hitZones->zones()) {
            sphere(zone.worldStart, zone.worldRadius);
            if (zone.shape == AIHitZone::Capsule) {
                sphere(zone.worldEnd, zone.worldRadius);
            }
        }
    }
    return instances;
}

void KRDebugUIRenderer::renderHitZones(const DebugUIContext& context)
{
    if (context.creatures == nullptr) {
        return;
    }
    const std::vector<glm::mat4> instances = hitZoneInstances(*context.creatures);
    if (instances.empty()) {
        return;
    }
    if (!m_hitZoneSphere) {
        m_hitZoneSphere = KRDebugShapes::makeGeometry(
            KRDebugShapes::generateSphere(kHitZoneSphereRings, kHitZoneSphereSegments), 0xFFFF);
    }
    KRDebugShapes::drawInColour(*m_hitZoneSphere, instances, kHitZoneColour, false, context.viewProjection,
                                KRRhiFixedFunction{});
}

void KRDebugUIRenderer::renderStaticObjectGeometry(const DebugUIContext& context)
{
    if (context.staticObjects == nullptr) {
        return;
    }
    if (context.showBounds) {
        context.staticObjects->renderDebugAABBs(context.viewProjection);
    }
    if (context.showBlockedTiles) {
        context.staticObjects->renderDebugBlockedTiles(context.viewProjection);
    }
}

void KRDebugUIRenderer::applyPhysicsDebug(const DebugUIContext& context)
{
    const KRPhysicsDebugHooks* physics = context.physics;
    if (physics == nullptr) {
        return;
    }
    if (context.physicsDebug != physicsDebugApplied) {
        if (physics->setDebugDrawing) {
            physics->setDebugDrawing(context.physicsDebug);
        }
        physicsDebugApplied = context.physicsDebug;
    }
    if (context.physicsDebug && physics->drawDebug) {
        physics->drawDebug(context.viewProjection, context.viewerPosition, context.raycastDebug);
    }
}

void KRDebugUIRenderer::renderRaycastDebug(const RaycastDebugInfo& hit, const glm::mat4& viewProjection, double now)
{
    if (!hit.valid || hit.rayLength <= 0.0f || now - hit.time >= kRaycastShownFor) {
        return;
    }
    const auto origin = project(viewProjection, hit.rayOrigin);
    if (!origin) {
        return;
    }
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    if (const auto point = project(viewProjection, hit.point)) {
        draw->AddLine(*origin, *point, raycastColor(hit), 2.0f);
        draw->AddCircleFilled(*point, 8.0f, raycastColor(hit));
        draw->AddCircle(*point, 8.0f, IM_COL32(255, 255, 255, 255), 0, 2.0f);
    }
    if (const auto target = project(viewProjection, hit.targetPosition)) {
        draw->AddRectFilled(ImVec2(target->x - 6.0f, target->y - 6.0f), ImVec2(target->x + 6.0f, target->y + 6.0f),
                            IM_COL32(0, 255, 0, 200));
    }
}
