// Life under water: air bubbles rising from the bed near the viewer, from bursts (a swimming body,
// a weapon fired under water) and behind fast bodies, popping at the surface into rings; and a
// cloud of slowly sinking motes of marine snow around a viewer who is under water. Fixed pools,
// drawn as camera-facing instanced quads, one draw for the motes and one for the bubbles.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class Camera;
class KRRhiBuffer;
class KRRhiDevice;
class KRWaterLevels;
class ShaderProgram;

class KRBubbleSystem {
public:
    struct Bubble {
        glm::vec3 position{0.0f};
        float size = 0.0f;      // the sprite's width
        float riseSpeed = 0.0f; // units per second
        float wobblePhase = 0.0f;
        float wobbleX = 0.0f;
        float wobbleZ = 0.0f;
        float surface = 0.0f;   // the level it pops at
        float age = 0.0f;
        bool alive = false;
    };
    struct SurfaceRipple {
        float x = 0.0f, z = 0.0f;
        float age = 0.0f; // 0..1 over its life
        float radius = 0.0f;
        float strength = 0.0f;
        bool alive = false;
    };
    struct Mote {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float size = 0.0f;
        float phase = 0.0f;
        float brightness = 0.0f;
    };

    static constexpr std::size_t kBubbles = 192;
    static constexpr std::size_t kRipples = 16;
    static constexpr std::size_t kMotes = 360;
    static constexpr float kCloudRadius = 48.0f;
    static constexpr float kRippleSeconds = 2.5f;

    // shaderFolder holds bubble.vs and bubble.fs; the program and buffers are made on the first
    // update or spawn, and a program that fails is logged and tried again at the next one.
    KRBubbleSystem(KRRhiDevice& device, std::string shaderFolder);
    ~KRBubbleSystem();
    KRBubbleSystem(const KRBubbleSystem&) = delete;
    KRBubbleSystem& operator=(const KRBubbleSystem&) = delete;

    // water may be null (no ambient bursts, no marine snow).
    void update(const glm::vec3& cameraPosition, float dt, const KRWaterLevels* water);
    void render(const Camera* camera, float time);
    void spawnBubbleBurstAt(const glm::vec3& position, float surface, int count, float minSize, float maxSize,
                            float speedScale);
    // False when the pool is full.
    bool spawnTrailBubble(const glm::vec3& position, float surface, const glm::vec3& velocity);
    // Per live ripple: (x, z, age) and radius x strength.
    void getRippleData(std::vector<glm::vec3>& positions, std::vector<float>& strengths) const;

    std::function<void(const glm::vec3&, float)> onBubblePop; // pop position and bubble size
    std::function<float(float, float)> groundHeightAt;        // ground height at x, z
    bool enabled = true;

    const std::array<Bubble, kBubbles>& bubbles() const { return m_bubbles; }
    const std::array<SurfaceRipple, kRipples>& ripples() const { return m_ripples; }
    const std::vector<Mote>& motes() const { return m_motes; }
    bool motesActive() const { return m_motesActive; }
    float presence() const { return m_presence; }
    bool gpuReady() const { return m_gpuReady; }

    // Draws in [0, 1) for every random choice; null restores the system's own generator.
    void setRandomSource(std::function<float()> source) { m_random = std::move(source); }
    // The bubble and mote clocks are shared by every system; tests start them again.
    static void resetClocks();

private:
    float uniform();
    void initializeDevice();
    bool findSpawnPoint(const glm::vec3& centre, const KRWaterLevels& water, glm::vec3& point, float& surface);
    void spawnBubble(const glm::vec3& position, float surface);
    void spawnBubbleBurst(const glm::vec3& centre, const KRWaterLevels& water);
    void maybeBurst(const glm::vec3& cameraPosition, float dt, const KRWaterLevels* water);
    void createRipple(float x, float z, float size);
    void updateBubbles(float dt, double clock);
    void updateRipples(float dt);
    void updateMotes(const glm::vec3& cameraPosition, bool underWater, float waterTop, float dt);
    void seedMotes(const glm::vec3& cameraPosition);
    void renderMotes(const Camera& camera, float time);
    void drawBatch(const std::vector<float>& instances);
    // The first dead slot, or null when every slot is alive.
    Bubble* deadBubble();
    SurfaceRipple* deadRipple();

    KRRhiDevice& m_device;
    std::string m_shaderFolder;
    std::array<Bubble, kBubbles> m_bubbles{};
    std::array<SurfaceRipple, kRipples> m_ripples{};
    std::vector<Mote> m_motes;
    bool m_motesSeeded = false;
    bool m_motesActive = false;
    float m_waterTop = -1e9f;
    float m_presence = 0.0f;
    float m_burstTimer = 0.0f;
    float m_nextBurst = 0.0f;
    std::mt19937 m_rng;
    std::uniform_real_distribution<float> m_unit{0.0f, 1.0f};
    std::function<float()> m_random;
    std::unique_ptr<KRRhiBuffer> m_quadVertices;
    std::unique_ptr<KRRhiBuffer> m_quadIndices;
    std::unique_ptr<KRRhiBuffer> m_instances;
    std::unique_ptr<ShaderProgram> m_program;
    bool m_gpuReady = false;
    std::vector<float> m_batch; // instance floats of the draw being built, kept to avoid reallocating
};
