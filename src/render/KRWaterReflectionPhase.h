// Decides every frame whether the planar water reflection is captured, draws the capture from the
// mirrored camera (ground, billboarded world objects, sky above water, the creatures near the
// camera and, in a network session, the remote bodies), reuses an older capture
// when the interval setting allows, and fades the reflection in and out on the water. A capture
// whose targets the device refused is skipped and fades out; the targets are tried again later.
// Main thread only.
#pragma once
#include "render/KRCharacterRenderPass.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

class Camera;
struct Frustum;
class KRProceduralSky;
class KRWaterReflection;
class TerrainRenderer;
class Transform;
class V2MapFile;
class V2MapRscFile;
class V2Sky;

class KRWaterReflectionPhase {
public:
    using Body = KRCharacterRenderPass::Body;

    // The bodies of a network session the capture may mirror.
    struct NetworkBodies {
        struct RemotePlayer {
            Body* body = nullptr;
            bool hasDeathBody = false; // its death body stands in for it
        };
        struct Replicated {
            Body* body = nullptr;
            int kind = 0;
        };
        static constexpr int kUnmirroredKind = 200;

        int state = 0;     // 2 connected, 3 hosting: remote bodies are mirrored
        bool host = false; // a host mirrors no replicated creatures: they are its own
        std::vector<RemotePlayer> players;
        std::vector<Body*> deathBodies;
        std::vector<Replicated> creatures;
    };

    struct Dependencies {
        KRWaterReflection* reflection = nullptr;
        std::function<TerrainRenderer*()> terrain;
        std::function<V2MapFile*()> map;
        std::function<V2MapRscFile*()> resources;
        std::function<KRProceduralSky*()> proceduralSky;
        std::function<V2Sky*()> classicSky;
        std::function<std::vector<Body*>()> creatures;                 // the session's creatures
        std::function<std::optional<NetworkBodies>()> network;         // empty without a session
        Transform* terrainTransform = nullptr;
        const KRGameConfiguration* configuration = nullptr;
        const std::int32_t* screenWidth = nullptr;
        const std::int32_t* screenHeight = nullptr;
    };

    struct Frame {
        const Camera* camera = nullptr;
        double frameSeconds = 0.0;
        bool captureAllowed = true;
    };

    struct Result {
        bool valid = false;
        glm::mat4 viewProjection{1.0f};
    };

    static constexpr int kVisibleHoldFrames = 45;
    static constexpr int kTargetRetryFrames = 120; // frames between tries at refused capture targets
    static constexpr float kCreatureReachTiles = 80.0f;

    explicit KRWaterReflectionPhase(Dependencies dependencies);
    Result run(const Frame& frame);
    void report();

    // Capture size for a detail (0 low, 1 medium, 2 high) and screen: a half, quarter or sixth
    // per axis, twice that under water, never below 256 x 144.
    static void targetSize(int detail, int screenWidth, int screenHeight, bool underside, int& width, int& height);
    static float lodBiasFor(int captureHeight, int screenHeight);

    float fade() const { return m_fade; }
    std::uint64_t ranFrames() const { return m_ranFrames; }
    std::uint64_t reusedFrames() const { return m_reusedFrames; }
    std::uint64_t skippedFrames() const { return m_skippedFrames; }

private:
    struct Decision {
        bool capture = false;
        float level = 0.0f;
        bool belowSurface = false;
    };

    bool capturePossible(const Frame& frame, TerrainRenderer* terrain);
    bool targetsUsable();
    Decision decide(const Camera& camera, TerrainRenderer& terrain);
    bool levelStable(float level);
    bool waterVisible(const Camera& camera, TerrainRenderer& terrain);
    void startCapture(bool belowSurface);
    void fadeOut(double frameSeconds);
    bool reuseLastCapture();
    Result capture(const Camera& camera, TerrainRenderer& terrain, const V2MapFile& map, const Decision& decision);
    void drawMirroredScene(const Camera& mirrored, TerrainRenderer& terrain, bool belowSurface);
    void drawMirroredBodies(const Camera& camera, const Camera& mirrored, float tileLength);
    bool mirrorsCreature(Body& creature, const Camera& camera, const Frustum& frustum, float tileLength) const;
    std::vector<Body*> mirroredRemoteBodies() const;
    void drawMirrored(Body& body, const Camera& mirrored, const KRRhiFixedFunction& state);
    void restoreCreatures(const Camera& camera);
    int configuredInterval() const;
    int configuredDetail() const;

    Dependencies m_dependencies;
    float m_fade = 0.0f;
    glm::mat4 m_cachedViewProjection{1.0f};
    bool m_lastUnderside = false;
    bool m_hasLevel = false;
    float m_lastLevel = 0.0f;
    std::int32_t m_waterVisibleHold = 0;
    std::uint64_t m_ranFrames = 0;
    std::uint64_t m_skippedFrames = 0;
    std::uint64_t m_reusedFrames = 0;
    std::int32_t m_reuseAge = -1;
    std::int32_t m_lastWidth = 0;
    std::int32_t m_lastHeight = 0;
    std::int32_t m_retryCountdown = 0;
    std::vector<Body*> m_drawnCreatures;     // mirrored in this capture: prepared again for the camera after it
    std::vector<ShaderProgram*> m_clippedPrograms; // programs given the clip planes in this capture
};
