// The creature stage of the game frame: every creature of the list that is not dormant takes its
// AI step (on the AI worker pool when enough are active) after the frame hands it the wind, the
// proximity grid, the engagement grants, its chase routes, the light sense and the players; a
// stalled step shows as a spike line; the stage times the creatures summed on their workers reach
// the profiler on the main thread; afterwards the bodies follow their poses and the sounds the
// creatures asked for are played. The session's own services (light sense, players, map cover,
// physics world) are turned into those inputs once a frame on the main thread.
#pragma once
#include "ai/KRClassicAIController.h"
#include "main/KRServiceSeams.h"

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

class KRFoliageSpreadService;
class KRPhysicsWorld;
class KRProfiler;
class LocalAudioManager;
class V2MapFile;
class V2MapRscFile;

class KRCreatureStage {
public:
    // Longer than this for the creatures' steps prints the spike line.
    static constexpr double kSpikeSeconds = 0.5;

    // What the frame gives its creatures; a service the session lacks is null or empty and its
    // step is skipped. Workers only read it.
    struct Inputs {
        float windAngle = 0.0f;
        float windStrength = 0.0f;
        const KRAIProximityGrid* proximityGrid = nullptr;
        const KREngagementSnapshot* engagement = nullptr;
        const KRChaseRouteMaps* chaseRoutes = nullptr;
        const KRLightSense* lightSense = nullptr;
        std::vector<KRClassicAIController::PlayerInfo> players;
        glm::vec3 viewer{0.0f};
        // Replaces the spawn controller's list of players that may engage creatures.
        std::function<void(std::vector<KRClassicAIController::EngagementPlayer>)> setEngagementPlayers;
        // Flushes the creatures' body blockers into the physics world, then streams the static
        // map-object collision around these places (the viewer and every player's eyes).
        std::function<void(const std::vector<glm::vec3>& around)> syncPhysics;
        std::function<void(double now)> updateChaseRoutes;
    };

    // The session's services behind the frame's inputs; whatever the session lacks stays empty.
    struct Session {
        // Gathers the frame's lights once before the steps; the creatures then read it.
        KRLightSense* lightSense = nullptr;
        // The frame's perceivable bodies as the session wiring builds them; the stage adds cover.
        std::function<std::vector<KRClassicAIController::PlayerInfo>()> players;
        // Where each player's cover comes from: the map's leafy objects and the spread foliage.
        const V2MapFile* map = nullptr;
        const V2MapRscFile* resources = nullptr;
        const KRFoliageSpreadService* foliage = nullptr;
        // Takes the blocker moves the creatures queued on their workers, after the steps.
        KRPhysicsWorld* physics = nullptr;
    };

    // Fills the light sense, the players with their cover and the physics sync of the inputs from
    // the session: the lights are gathered for now, and the session's blockers are flushed before
    // any sync the inputs already had. Main thread, before the steps.
    static void wire(const Session& session, double now, Inputs& inputs);

    // Runs the AI step of the active creatures with the frame's now and dt (seconds), after
    // resetting the stage counters; their sounds wait for settle. Main thread.
    void process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services, double now,
                 double dt, const Inputs& inputs);
    // The same with the inputs wired from the session's services, over the frame's other inputs.
    void process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services, double now,
                 double dt, const Session& session, Inputs inputs);
    void process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services, double now,
                 double dt, const Session& session);
    // The same for a frame without players or frame services.
    void process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services, double now,
                 double dt);
    // Adds this frame's summed stage times to the profiler, one call per stage name. Main thread.
    static void reportStageTimes(KRProfiler& profiler);
    // After the steps: each creature that is not dormant moves its collision to its pose and loses
    // its worker mark, then the sounds asked for during the steps are played through the audio
    // manager (they stay queued without one). Main thread.
    static void settle(const std::vector<KRClassicAIController*>& creatures, LocalAudioManager* audio);

    const std::vector<std::uint64_t>& activeIndices() const { return m_active; }

private:
    void fillActive(const std::vector<KRClassicAIController*>& creatures);
    static void prepare(KRClassicAIController& creature, std::int32_t entryId, const Inputs& inputs, double now);
    static std::vector<glm::vec3> collisionPlaces(const Inputs& inputs);

    std::vector<std::uint64_t> m_active;   // kept from frame to frame
};
