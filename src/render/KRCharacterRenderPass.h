// Draws every animated character of a frame into the scene after the terrain, sky and world
// objects: spawned entity bodies, creatures, trophy avatars, projectile models, the playable
// creature, computer hunters and the network's players, death bodies and replicated hunters; then
// the weapons they hold or dropped and the glows of glowing creatures. The frame-wide inputs of the
// shared character program are set once. Characters are culled by tile distance and frustum.
//
// The subsystems it draws sit above the renderer; each reaches it through one of the small
// interfaces below, which the session's wiring implements over the real objects.
#pragma once
#include "config/KRGameConfiguration.h"
#include "render/core/KRTerrainRayScene.h"
#include "rhi/KRRhiTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Camera;
class KREnvironmentProbe;
class KRGeometry;
class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;
class Transform;
class V2MapFile;
class V2MapRscFile;

class KRCharacterRenderPass {
public:
    static constexpr float kDrawDistanceTiles = 128.0f;
    static constexpr std::uint64_t kHunterKeyTag = 0xB07;
    static constexpr std::uint64_t kPlayerKeyTag = 0xA11;

    // A drawn body: a spawned entity, a creature, a hunter, a remote player or a death body.
    class Body {
    public:
        virtual ~Body() = default;
        virtual KRGeometry* geometry() const = 0;
        virtual glm::vec3 position() const = 0;
        virtual void worldBox(glm::vec3& minimum, glm::vec3& maximum) const = 0;
        virtual void prepareForRender(Transform& transform, const Camera& camera, double time) = 0;
        virtual void render(const KRRhiFixedFunction* state) = 0;
        virtual void renderFur(const KRRhiFixedFunction* state, float distanceTiles, bool motion) = 0;
        virtual void setRainIntensity(float intensity) = 0;
        virtual void setUnderwaterState(float surface, const glm::vec3& tint, float waveScale, float swellScale) = 0;
    };
    // A creature's configured glow.
    struct Glow {
        glm::vec3 color{1.0f};
        float size = 1.0f;
        float intensity = 1.0f;
        float pulseHz = 0.0f;
        float pulseDepth = 0.0f;
    };
    class Creature : public Body {
    public:
        virtual bool isDead() const = 0;
        virtual std::uint64_t id() const = 0;
        virtual std::optional<Glow> glow() const = 0;
        virtual glm::vec3 glowWorldPosition() const = 0;
        virtual float configuredScale() const = 0;
    };
    // A standing avatar of the trophy room.
    class TrophyAvatar {
    public:
        virtual ~TrophyAvatar() = default;
        virtual KRGeometry* geometry() const = 0;
        virtual void prepareForRender(Transform& transform, const Camera& camera) = 0;
        virtual void render(const KRRhiFixedFunction* state) = 0;
    };
    // The local player's possessed creature.
    class PlayableCreature {
    public:
        virtual ~PlayableCreature() = default;
        virtual Body* body() const = 0; // may be null
        virtual void render(Transform& transform, const Camera& camera, const KRRhiFixedFunction* state) = 0;
    };
    struct Hunter {
        std::uint8_t id = 0;
        Body* body = nullptr;
        int weaponSlot = 0;
        int weaponVariant = 0;
        std::string weaponName;
        bool dead = false;
        bool camouflaged = false;
    };
    struct RemotePlayer {
        std::uint8_t id = 0;
        Body* body = nullptr;
        bool camouflageWorn = false; // equipment flag 4 of the roster entry
    };
    struct ReplicatedHunter {
        std::uint64_t key = 0;
        Body* body = nullptr;
        bool weaponDropped = false;
        bool camouflaged = false;
    };
    // What the character pass reads of a network session.
    struct NetworkView {
        int connectionState = 0; // 0 disconnected, 1 connecting, 2 connected, 3 hosting
        bool hosting = false;
        std::vector<RemotePlayer> players;
        std::vector<RemotePlayer> deathBodies;
        std::vector<ReplicatedHunter> replicatedHunters;
    };
    // The terrain's share of the character lighting and water.
    class Terrain {
    public:
        virtual ~Terrain() = default;
        virtual void setupFogUniforms(ShaderProgram& program, int fogUnit, int fogUnit2, int thirdUnit) = 0;
        virtual float cloudShadowStrength() const = 0;
        virtual void applyCloudExposure(ShaderProgram& program) = 0;
        virtual float waterWaveAmpScaleAt(float x, float z) const = 0;
        virtual float waterSwellScaleAt(float x, float z) const = 0;
        virtual float visibilityMultiplier() const = 0;
        virtual float windInfluence() const = 0;
        virtual int timeOfDay() const = 0;
        virtual bool raySoftShadows() const = 0;
        // The map's ray scene, whose creature structure the pass re-poses; null for none.
        virtual KRTerrainRayScene* rayScene() const { return nullptr; }
    };
    // The sun shadow manager's values the pass reads.
    struct SunShadow {
        glm::vec3 lightDirection{-0.4f, -0.85f, -0.4f};
        glm::vec3 lightPosition{0.0f};
        glm::mat4 lightSpaceMatrix{1.0f};
        float depthRange = 1.0f;
        KRRhiTexture* shadowMap = nullptr;
    };
    struct HeldWeaponState {
        glm::vec4 distanceColor{0.0f};
        float visibilityMultiplier = 1.0f;
        float windInfluence = 0.0f;
        int timeOfDay = 0;
        double now = 0.0;
        const KRRhiFixedFunction* state = nullptr;
    };
    using WeaponConfig = KRGameConfiguration::WeaponConfig;
    using GroundHeight = std::function<float(float x, float z)>;
    // The renderer of held and dropped weapon models.
    class HeldWeapons {
    public:
        virtual ~HeldWeapons() = default;
        virtual void begin() = 0;
        virtual void add(std::uint64_t key, Body& body, const WeaponConfig& weapon, const std::string& grip) = 0;
        virtual void dropped(std::uint64_t key, Body& body, const WeaponConfig& weapon, const GroundHeight& ground,
                             double now) = 0;
        virtual const WeaponConfig* findWeapon(const KRGameConfiguration& config, int slot, int variant,
                                               const std::string& name) = 0;
        virtual void render(const Camera& camera, const HeldWeaponState& state) = 0;
    };
    // The frame's batch of glow sprites.
    class GlowSprites {
    public:
        virtual ~GlowSprites() = default;
        virtual void clear() = 0;
        virtual void add(const glm::vec3& position, const glm::vec3& color, float size) = 0;
        virtual void draw(const Camera& camera) = 0;
        // 1.0 by day, 0.55 at dusk, 0.126 at night.
        virtual float hourStrength(int timeOfDay) const = 0;
    };

    template <typename T> using Getter = std::function<T*()>;

    struct Dependencies {
        KRRhiDevice* device = nullptr;
        Getter<Terrain> terrain;
        Getter<V2MapFile> map;
        Getter<V2MapRscFile> resources;
        std::function<std::optional<SunShadow>()> shadows;
        // The viewing player's tile (x and z rounded down) and whether it is dead; empty without one.
        std::function<std::optional<std::pair<glm::ivec2, bool>>()> player;
        Getter<PlayableCreature> playableCreature;
        std::function<std::vector<Body*>()> entityBodies;
        std::function<std::vector<Creature*>()> creatures;
        std::function<std::vector<Hunter>()> hunters;
        std::function<std::vector<TrophyAvatar*>()> trophyAvatars;
        std::function<std::optional<NetworkView>()> network;
        // The equipment system's camouflage strength, when it exists.
        std::function<std::optional<float>()> camouflageStrength;
        // Draws the flying projectiles' models with the creature state.
        std::function<void(const Camera&, Transform&, const KRRhiFixedFunction&)> projectiles;
        // The mortal-zone highlight's update with the clock and camera position.
        std::function<void(double, const glm::vec3&)> updateHighlight;
        // The glTF creatures' frame-wide inputs with camera, map, resources and light direction.
        std::function<void(const Camera&, V2MapFile*, V2MapRscFile*, const glm::vec3&)> configureGltfFrame;
        const KREnvironmentProbe* environmentProbe = nullptr;
        KRRhiTexture* fallbackCubemap = nullptr;
        Transform* transform = nullptr;
        const KRGameConfiguration* config = nullptr;
        bool editorOrTrophyRoom = false;
        HeldWeapons* heldWeapons = nullptr;
        std::function<const WeaponConfig*(std::uint8_t)> weaponForPlayer;
        std::function<const WeaponConfig*(std::uint64_t)> weaponForKey;
        std::string carryGrip; // the grip name of weapons carried by avatars, empty for the held grip
        std::function<void(HeldWeapons&, double)> queueHeldExtras;
        std::function<void(GlowSprites&, double)> queueGlows;
        // Makes the glow batch with the device and the shader folder.
        std::function<std::unique_ptr<GlowSprites>(KRRhiDevice*, const std::string&)> makeGlowSprites;
        // The frame's creatures and remote players as ray-scene casters; empty: none.
        std::function<std::vector<KRTerrainRayScene::CreatureCaster>()> rayCasters;
        // Seconds of the steady clock; the process clock when empty.
        std::function<double()> clock;
    };

    struct Frame {
        const Camera* camera = nullptr;
        bool showObjects = true;
        float weatherVeil = 0.0f;
        glm::vec3 weatherVeilTint{0.0f};
        float rainIntensity = 0.0f;
    };

    explicit KRCharacterRenderPass(Dependencies dependencies);
    ~KRCharacterRenderPass();
    KRCharacterRenderPass(const KRCharacterRenderPass&) = delete;
    KRCharacterRenderPass& operator=(const KRCharacterRenderPass&) = delete;

    void run(const Frame& frame);

    // Depth-tested, alpha-blended, uncullled: the state every character draw uses.
    static KRRhiFixedFunction creatureState();
    // The pulse of a glow at time t (seconds modulo an hour) for a creature id.
    static float glowPulse(const Glow& glow, float t, std::uint64_t id);

private:
    struct FrameContext;

    void setFrameInputs(FrameContext& context);
    void updateRayCreatures(FrameContext& context);
    void drawEntityBodies(FrameContext& context);
    void drawTrophyAvatars(FrameContext& context);
    void drawCreatures(FrameContext& context);
    void drawPlayableCreature(FrameContext& context);
    void drawHunters(FrameContext& context);
    void drawNetworkCharacters(FrameContext& context);
    void drawWeaponsAndGlows(FrameContext& context);
    void setWaterState(FrameContext& context, Body& body);
    void drawNetworkBody(FrameContext& context, Body& body, double time, bool camouflaged);
    double now() const;

    Dependencies m_deps;
    std::unique_ptr<GlowSprites> m_glows;
};
