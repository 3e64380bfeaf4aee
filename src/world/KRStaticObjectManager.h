// glTF models placed as static world objects: the map configuration's objects (layer 0) and the
// pieces builders add, replace and remove as numbered layers. Each instance can be a static
// body of the physics world, answers box queries, and can block map tiles for creatures.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "config/ConfigStaticObject.h"
#include "legacy/KRBoundsGrid.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRGLTFModelLoader.h"

class Camera;
class KRGLTFModel;
class KRInteriorVisibility;
struct KRFlashlightState;
struct KRLightGrid;
class ShaderProgram;
struct KRRhiFixedFunction;
class KRSimpleGeometry;
class KRPhysicsWorld;
class V2MapFile;
class V2MapRscFile;

struct WorldAABB {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

enum class StaticLayerCulling : std::int32_t { None = 0, Interior = 1 };

// Which shadow maps the models of one path are drawn into.
enum class StaticShadowCast : std::int32_t { Always = 0, BakeOnly = 1, Never = 2 };
// The static shadow bake, or the sun's per-frame shadow map.
enum class StaticShadowPass : std::int32_t { Bake = 0, Frame = 1 };

struct StaticObjectInstance {
    glm::mat4 modelMatrix{1.0f};
    float windInfluence = 0.0f;
    ConfigStaticObject config;
    WorldAABB worldBounds;       // set when collision is enabled or the instance is interior-culled
    std::int32_t layer = 0;      // 0 for the configuration's objects
    bool interiorCulled = false;
    std::uint32_t layerIndex = 0; // position in the list its layer was made from
    std::uint64_t interiorKey = 0;
    std::uint32_t bodyId = 0xFFFFFFFFu;
};

struct StaticObjectEntry {
    std::shared_ptr<KRGLTFModel> model;
    std::vector<StaticObjectInstance> instances;
    std::uint64_t interiorCount = 0;
};

struct StaticRaycastHit {
    bool hit = false;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = std::numeric_limits<float>::max();
    std::string material = "default";
    const ConfigStaticObject* object = nullptr;
    std::int32_t entryIndex = -1;
    std::int32_t instanceIndex = -1;
};

class KRStaticObjectManager {
public:
    // A light grid published by the tower and the textures its cells and rooms are uploaded to.
    struct GridOnDevice {
        std::shared_ptr<KRLightGrid> grid; // none while the tower publishes none
        std::unique_ptr<KRRhiTexture> texture;
        std::unique_ptr<KRRhiTexture> roomsTexture;
        const KRLightGrid* syncedGrid = nullptr; // compared only
        std::uint64_t syncedVersion = 0;
    };

    explicit KRStaticObjectManager(KRRhiDevice& device);
    ~KRStaticObjectManager();
    KRStaticObjectManager(const KRStaticObjectManager&) = delete;
    KRStaticObjectManager& operator=(const KRStaticObjectManager&) = delete;

    void initialize(V2MapFile* map, V2MapRscFile* rsc);

    // Model cache and placement.
    std::shared_ptr<KRGLTFModel> modelFor(const std::string& path);
    StaticObjectEntry& entryFor(const std::shared_ptr<KRGLTFModel>& model);
    void adoptModel(const std::string& path, std::shared_ptr<KRGLTFModel> model);
    void forgetModel(const std::string& path);
    StaticObjectInstance makeInstance(const ConfigStaticObject& config, const std::shared_ptr<KRGLTFModel>& model,
                                      std::int32_t layer) const;
    glm::mat4 buildModelMatrix(const ConfigStaticObject& config, float y) const;
    float resolveYPosition(const ConfigStaticObject& config) const;
    static WorldAABB computeWorldAABB(const glm::vec3& min, const glm::vec3& max, const glm::mat4& matrix);
    void loadFromConfig(const std::vector<ConfigStaticObject>& objects);
    std::size_t getTotalInstanceCount() const;
    void updateInstanceBuffers();
    void update(float seconds);
    const std::vector<StaticObjectEntry>& getEntries() const { return m_entries; }

    // Layers of builders' pieces; layer 0 is the configuration's and is never replaced or removed.
    std::int32_t addLayer(const std::vector<ConfigStaticObject>& objects, StaticLayerCulling culling);
    std::int32_t replaceInLayer(std::int32_t layer,
                                const std::vector<std::pair<std::uint32_t, ConfigStaticObject>>& replacements);
    void removeLayer(std::int32_t layer);

    // Physics bodies and free-standing triangle colliders.
    void registerPhysicsCollision(KRPhysicsWorld* world);
    void unregisterPhysicsCollision();
    void registerInstancePhysics(StaticObjectInstance& instance, const KRGLTFModel& model, std::int32_t index);
    void releaseInstancePhysics(StaticObjectInstance& instance);
    void buildLayerBodies(std::int32_t layer);
    void releaseLayerBodies(std::int32_t layer);
    static std::int16_t boxMask(const ConfigStaticObject& config);
    std::int32_t addCollider(const std::vector<glm::vec3>& vertices, const std::string& name);
    void removeCollider(std::int32_t id);
    static void worldTriangles(const KRGLTFModel& model, const glm::mat4& matrix, std::vector<glm::vec3>& vertices,
                               std::vector<std::uint32_t>& indices);
    void forEachLayerSolid(std::int32_t layer,
                           const std::function<void(const std::vector<glm::vec3>&, const std::vector<std::uint32_t>&)>&
                               visit) const;

    // Box queries over the world boxes of colliding instances.
    bool getObjectBoundsAt(float x, float z, WorldAABB& out) const;
    StaticRaycastHit raycast(const glm::vec3& from, const glm::vec3& to, float maxDistance, bool onlyShotBlockers) const;
    bool checkCapsuleCollision(const glm::vec3& bottom, float radius, float height, bool onlyMovementBlockers) const;
    glm::vec3 getCapsulePushOut(const glm::vec3& bottom, float radius, float height, bool onlyMovementBlockers) const;
    static float rayAABBIntersect(const glm::vec3& origin, const glm::vec3& direction, const WorldAABB& box);
    static bool aabbIntersectsAABB(const WorldAABB& a, const WorldAABB& b);

    // Creature path finding: tiles under solid objects get the blocked walkable value.
    void markAIBlockedTiles();

    // Drawing: one instanced draw per model, after its per-model settings.
    void setCastsShadows(const std::string& path, StaticShadowCast cast);
    void setFogParameters(float start, float end, const glm::vec3& colour);
    void setWindParameters(float time, float strength, float extra);
    void setVisibilityMultiplier(float multiplier) { m_visibilityMultiplier = multiplier; }
    void setTimeOfDay(int timeOfDay);
    int getTimeOfDay() const { return m_timeOfDay; }
    // The interior service decides which interior-culled instances are drawn; without one all are.
    void setInteriorVisibility(std::shared_ptr<KRInteriorVisibility> service);
    void cullInterior(const Camera& camera);
    // Sends the flashlight to the models' program; none switches it off there.
    void setFlashlightParameters(const KRFlashlightState* flashlight);
    // Uploads the grid's cells (and rooms) when the grid object or its version changed.
    void syncGrid(GridOnDevice& grid, const std::string& name);
    void render(const Camera& camera);
    void renderForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPosition);
    void renderToShadowMap(ShaderProgram* program, const glm::mat4& lightSpace, const KRRhiFixedFunction& state,
                           StaticShadowPass pass);
    void renderDepthPass(ShaderProgram* program, const glm::mat4& lightSpace, const KRRhiFixedFunction& state,
                         bool honourNever, bool cameraInside, bool framePass);
    void renderToDepth(ShaderProgram* program, const glm::mat4& lightSpace, const KRRhiFixedFunction& state);

    float dawnFogIntensity = 0.0f; // written by the world-objects pass before drawing
    float interiorLight = 1.0f;    // written by the cave and tower directors
    GridOnDevice lightGrid;        // written by the tower director
    GridOnDevice lampGrid;         // written by the tower director

    // Debug overlays, one instanced draw each: orange wire boxes round the colliding instances,
    // red squares over the tiles blocked for creatures.
    void renderDebugAABBs(const glm::mat4& projectionView);
    void renderDebugBlockedTiles(const glm::mat4& projectionView);

private:
    float tileLength() const;
    void reupload(StaticObjectEntry& entry);
    void applyAnimation(KRGLTFModel& model, const std::vector<const ConfigStaticObject*>& objects);
    void placeConfigured(StaticObjectEntry& entry, const ConfigStaticObject& object);
    void cullInteriorOf(StaticObjectInstance& instance, const KRGLTFModel& model) const;
    void reuploadTouched(const std::vector<KRGLTFModel*>& touched);
    // The first instance of the layer with that layerIndex, looked for in the preferred entry first.
    bool findInLayer(std::int32_t layer, std::uint32_t layerIndex, std::size_t preferredEntry, std::size_t& entryIndex,
                     std::size_t& instanceIndex) const;
    void recomputeDrawSubsets();
    std::unique_ptr<KRRhiTexture> gridTexture(std::unique_ptr<KRRhiTexture> current, int width, int height,
                                              const std::string& name);
    bool leftOutOfShadow(const StaticObjectEntry& entry, bool honourNever, bool cameraInside, bool framePass) const;
    bool replaceOne(std::int32_t layer, std::uint32_t layerIndex, const ConfigStaticObject& object,
                    std::vector<KRGLTFModel*>& touched, bool& rebuildBodies);
    void rebuildBoundsGrid() const;
    template <typename Visit> void forEachColliding(Visit&& visit) const;
    std::uint32_t instanceBody(const StaticObjectInstance& instance, const KRGLTFModel& model);
    void registerBody(std::uint32_t body, std::int32_t index, const std::string& material);
    std::int32_t markTilesOf(const StaticObjectInstance& instance, const KRGLTFModel& model);

    KRRhiDevice& m_device;

    std::unordered_map<std::string, std::shared_ptr<KRGLTFModel>> m_modelCache;
    std::vector<StaticObjectEntry> m_entries;  // one per distinct model, in order of first use
    mutable KRBoundsGrid m_boundsGrid;         // world boxes of the colliding instances
    mutable bool m_boundsGridDirty = true;     // rebuilt at the next bounds query
    V2MapFile* m_map = nullptr;
    V2MapRscFile* m_rsc = nullptr;
    KRGLTFModelLoader m_loader;
    KRPhysicsWorld* m_physicsWorld = nullptr;
    std::int32_t m_nextLayerId = 1;
    std::map<std::int32_t, std::vector<std::uint32_t>> m_layerBodies; // compound box bodies per layer
    std::map<std::int32_t, std::uint32_t> m_colliders;                // collider id -> body
    std::int32_t m_nextColliderId = 1;
    std::set<std::string> m_neverShadowPaths;
    std::set<std::string> m_bakeOnlyShadowPaths;
    std::shared_ptr<KRInteriorVisibility> m_interiorVisibility;
    std::uint64_t m_lastInteriorKey = 0;
    bool m_interiorCullDirty = true; // the draw subsets are recomputed at the next cull
    float m_fogStart = 0.0f, m_fogEnd = 16000.0f;
    glm::vec3 m_fogColor{0.7f, 0.8f, 0.9f};
    float m_windTime = 0.0f, m_windStrength = 0.0f, m_windExtra = 0.0f;
    float m_visibilityMultiplier = 1.0f;
    int m_timeOfDay = 0;
    std::unique_ptr<KRSimpleGeometry> m_debugBox;  // built at the first box overlay with something to draw
    std::unique_ptr<KRSimpleGeometry> m_debugTile; // built at the first tile overlay with a map
};

// Visits every instance whose collision is on, with its entry and instance index.
template <typename Visit> void KRStaticObjectManager::forEachColliding(Visit&& visit) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        for (std::size_t j = 0; j < m_entries[i].instances.size(); ++j) {
            const StaticObjectInstance& instance = m_entries[i].instances[j];
            if (instance.config.collisionEnabled) visit(instance, i, j);
        }
}
