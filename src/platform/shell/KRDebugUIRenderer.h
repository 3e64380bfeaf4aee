// The engine's debug overlay: small ImGui windows (frame rate, the hunter's position, the water and
// ground fog around the hunter, impacts, creature health, the last raycast, the profiler),
// screen-space drawings on ImGui's foreground draw list (the ground under the hunter, trophy slots,
// the channel graph with the creatures' routes, the last raycast), state labels over creatures, and
// world-space debug geometry: the world-object models' boxes and collision cylinders, the creatures'
// hit zones, the static objects' boxes and blocked tiles, and the physics world's debug view
// switched through hooks the entry point installs. It owns no game state: every frame
// the entry point fills a DebugUIContext. Main thread, inside the ImGui frame.
#pragma once
#include "platform/shell/KRDebugVisualization.h"
#include "platform/shell/KRNavChannelOverlay.h"
#include "platform/shell/KRPlayerGroundOverlay.h"
#include "platform/shell/KRRaycastSnapshotWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

class KRClassicAIController;
class KRLocalPlayerController;
class KRProfiler;
class KRSimpleGeometry;
class V2MapRscFile;
class KRTerrainFog;
class KRStaticObjectManager;
class V2MapFile;

// How the overlay reaches the physics world's debug drawing without depending on it.
struct KRPhysicsDebugHooks {
    std::function<void(bool)> setDebugDrawing;
    std::function<void(const glm::mat4& viewProjection, const glm::vec3& viewer, bool raycastDebug)> drawDebug;
};

struct DebugUIContext {
    std::int32_t fps = 0;         // frames of the frame limiter's last whole second
    std::int32_t targetFps = 0;   // the cap; 0 for none
    double now = 0.0;
    double deltaTime = 0.0;
    float limiterWaitMs = 0.0f;
    std::int32_t screenWidth = 0;
    KRLocalPlayerController* player = nullptr;
    const V2MapFile* map = nullptr;
    const V2MapRscFile* mapResources = nullptr;   // its world-object models
    const KRTerrainFog* fog = nullptr;   // the terrain renderer's fog zones
    KRStaticObjectManager* staticObjects = nullptr;
    const std::vector<KRClassicAIController*>* creatures = nullptr;
    const std::vector<ImpactEvent>* recentImpacts = nullptr;
    const std::vector<VisualImpactMarker>* impactMarkers = nullptr;
    const std::vector<TrophySlotDebug>* trophySlots = nullptr;
    glm::mat4 viewProjection{1.0f};
    glm::vec3 viewerPosition{0.0f};   // the player's position
    const KRNavChannelOverlay::Source* navChannels = nullptr;
    const std::vector<KRNavChannelOverlay::Route>* creatureRoutes = nullptr;   // drawn over the channels
    bool showBounds = false;         // the input manager's bounding-box toggle
    bool showBlockedTiles = false;   // the debug section's staticObjectTileDebug
    bool physicsDebug = false;
    bool raycastDebug = false;
    const KRPhysicsDebugHooks* physics = nullptr;
    const KRRaycastSnapshotWindow::Source* raycastSnapshots = nullptr;   // the raycast scene visualizer
    KRProfiler* profiler = nullptr;
    float frameBudgetMs = 11.1f;
    float viewDistance = 0.0f;
    float baseViewDistance = 0.0f;
};

class KRDebugUIRenderer {
public:
    KRDebugUIRenderer();
    ~KRDebugUIRenderer();
    KRDebugUIRenderer(const KRDebugUIRenderer&) = delete;
    KRDebugUIRenderer& operator=(const KRDebugUIRenderer&) = delete;

    static constexpr int kMaxProfilerRows = 24;
    static constexpr std::size_t kProfilerNameWidth = 22;

    void render(const DebugUIContext& context);
    // The state labels of the creatures whose label switch is on; every frame, inside the ImGui frame.
    static void renderLiveWorldOverlays(const DebugUIContext& context);
    void renderWorldDebugGeometry(const DebugUIContext& context);
    static void renderRaycastDebug(const RaycastDebugInfo& hit, const glm::mat4& viewProjection, double now);

    // The frame-rate colour: green from 0.8 of the target, yellow from 0.6, else red; always green without a cap.
    static ImVec4 fpsColor(std::int32_t fps, std::int32_t targetFps);
    // A creature's health line colour: grey when dead, else by share of its maximum: green above
    // 75 %, yellow above 50 %, orange above 25 %, else red.
    static ImVec4 healthColor(float health, float maxHealth, bool dead);
    // "Performance: %.0f%% of target", or none without a cap.
    static std::optional<std::string> performanceLine(float percent, std::int32_t targetFps);
    // A scope name cut to its first 19 characters and "..." when longer than 22.
    static std::string profilerName(const std::string& name);
    // The hit-zone spheres of the creatures: one at each zone's first point scaled by its radius,
    // and for a capsule a second at its other end.
    static std::vector<glm::mat4> hitZoneInstances(const std::vector<KRClassicAIController*>& creatures);
    // Where a world point shows on screen, or none behind the camera.
    static std::optional<ImVec2> project(const glm::mat4& viewProjection, const glm::vec3& point);
    // As project, and none either when the point lies beyond 1.2 of the half screen from its centre.
    static std::optional<ImVec2> projectNearScreen(const glm::mat4& viewProjection, const glm::vec3& point);

    bool physicsDebugApplied = false;
    bool showNavChannels = false;

private:
    void renderPerformanceMonitor(const DebugUIContext& context);
    void renderCollisionDebug(const DebugUIContext& context);
    void renderWaterStatus(const DebugUIContext& context) const;
    void renderFogDebug(const DebugUIContext& context) const;
    void renderImpactHistory(const DebugUIContext& context);
    static void renderAIHealthMonitor(const DebugUIContext& context);
    static void renderRaycastWindow(double now);
    static void renderProfiler(const DebugUIContext& context);
    static void renderTrophySlots(const DebugUIContext& context);
    static void renderPlayerGround(const DebugUIContext& context);
    static void renderAIStateLabels(const DebugUIContext& context);
    static void renderStaticObjectGeometry(const DebugUIContext& context);
    static void renderWorldModelBounds(const DebugUIContext& context);
    void renderHitZones(const DebugUIContext& context);
    void applyPhysicsDebug(const DebugUIContext& context);

    double m_lastPerformanceUpdate = 0.0;
    std::int32_t m_shownFps = 0;
    double m_shownFrameMs = 0.0;
    float m_shownPercent = 0.0f;
    double m_lastCollisionUpdate = 0.0;
    glm::vec3 m_playerPosition{0.0f};
    glm::vec2 m_worldPosition{0.0f};
    glm::vec3 m_facing{0.0f};
    double m_lastImpactUpdate = 0.0;
    bool m_hasImpacts = false;
    std::size_t m_impactCount = 0;
    std::unique_ptr<KRSimpleGeometry> m_hitZoneSphere;   // made by the first hit-zone draw
};
