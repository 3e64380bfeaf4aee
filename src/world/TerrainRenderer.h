// The session's terrain renderer: turns the loaded map and its resource file into frustum-culled
// chunk meshes with their programs and per-map textures (rotation map, secondary texture ids,
// texture index map with hard edges, detail noise, fog map and weights, classic light map), and
// draws them each frame. The shader folder comes from the loaded configuration's runtime folder.
#pragma once
#include "world/KRTerrainAppearance.h"
#include "world/KRTerrainChunks.h"
#include "world/KRTerrainClassicLightmap.h"
#include "world/KRTerrainDrawList.h"
#include "world/KRTerrainEdgeBlending.h"
#include "world/KRTerrainFog.h"
#include "world/KRTerrainFrameUniforms.h"
#include "world/KRTerrainHeightmap.h"
#include "world/KRTerrainPrograms.h"
#include "world/KRTerrainTrails.h"
#include "world/KRWorldObjectPlacement.h"
#include "world/KRWorldObjectSurface.h"
#include "world/KRObjectBillboards.h"
#include "world/KRObjectCharField.h"
#include "world/KRTrunkFlexField.h"

#include "render/core/KRTerrainRayScene.h"
#include "rhi/KRRhiTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class Camera;
class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
class KRGeometry;
class KRFoliagePushField;
class KRParticleSystem;
class KRTreeStrikeEffects;
class KRInstancedWater;
class KRRayVisibility;
class KRShadowManager;
class KRTerrainModificationSystem;
class KRWorldModel;
class ShaderProgram;
struct Frustum;
class Transform;
class V2MapFile;
class V2MapRscFile;

struct KRTerrainRendererOptions {
    std::string basePath;               // runtime folder of the loaded configuration
    bool edgeBlending = false;
    bool rayTracedShadows = false;      // asked for; used when the device can trace rays
    bool rayTracedReflections = false;

    std::string shaderFolder() const;   // basePath joined with "shaders"
    std::string dataFolder() const;     // basePath joined with "game"
};

class TerrainRenderer {
public:
    static std::uint64_t s_chunksDrawn;
    static std::uint64_t s_chunksTotal;
    static constexpr int maxBlobShadows = 32;
    // The frame loop's periodic culling line, "[TerrainCull] drew D / T chunks (P% culled)" (the
    // share only when chunks were considered); both counters start again from 0.
    static std::string takeCullReport();

    TerrainRenderer(KRRhiDevice& device, std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc,
                    const KRTerrainRendererOptions& options);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // ---- shader set-up and surface textures ----
    void updateShaderUniforms();
    void createRotationMapTexture();
    void createSecondaryTextureIndexMap();
    void createDetailTexture();
    void ensureSecondaryTextureIndexMap();
    void bindTerrainSurfaceMaterials(KRRhiShaderProgram* program);

    // ---- edge blending ----
    void createTextureIndexMap();
    void setSplatRules(float creaseAngle, const KRSplatRules& rules);
    void setEdgeBlending(bool on);
    void setBlendWidth(float width) { m_edges.setBlendWidth(width); }

    // ---- classic light map ----
    void configureClassicLightmap(bool full, int timeOfDay);
    void uploadClassicLightmap(const std::vector<std::uint8_t>& bytes, int size);
    void setClassicLightmapEnabled(bool on);

    // ---- appearance ----
    void setRainIntensity(float intensity);
    void setDistanceColor(const glm::vec3& rgb);
    void overrideViewDistance(float distance);
    void bindPuddles();
    void bindTerrainSkyTexture();
    KRRhiTexture* cloudSkyTexture() const;
    void applyTerrainCloudExposure(KRRhiShaderProgram* program);

    // ---- per frame ----
    void Update(const Transform& transform, const Camera& camera, bool secondaryView);
    void RenderChunked(const Camera& camera, const KRRhiFixedFunction* state);
    // The ground with the shadow manager's static sun map as its shadow input (sunShadowMap and its
    // matrix); without a manager or before the first bake it draws unshadowed.
    void RenderWithShadows(const Camera& camera, KRShadowManager* shadowManager, bool flag,
                           const KRRhiFixedFunction* state);
    static KRRhiFixedFunction objectState(bool blend, bool clip);
    // The trail map the main view fades and uploads; null for none.
    void setTrailMap(std::unique_ptr<KRTerrainTrails> trails) { m_trails = std::move(trails); }

    // ---- world objects ----
    // The map's objects are placed at construction; the editor rebuilds them after changing them.
    void rebuildObjects() { m_objectPlacement.rebuildObjects(); }
    KRWorldObjectPlacement& objectPlacement() { return m_objectPlacement; }
    // The world objects pass sets the range from the video configuration each frame.
    KRObjectBillboards& objectBillboards() { return m_objectBillboards; }
    // The frame loop feeds the wind state and the ground tremor each frame.
    KRWorldObjectSurface& objectSurface() { return m_objectSurface; }
    // The map's objects without shadows (the environment probe's pass).
    void RenderObjects(const Camera& camera, const KRRhiFixedFunction* state);
    // The main view's objects with the sun's shadows, the weather and the flashlight; each
    // program gets the frame's inputs once per call. Without a manager it is RenderObjects.
    void RenderObjectsWithShadows(const Camera& camera, KRShadowManager* shadowManager,
                                  const KRRhiFixedFunction* state);
    // The objects the camera sees into the ray visibility prepass, through the caller's program.
    void RenderObjectsToDepth(const Camera& camera, ShaderProgram& program);
    // A model's instances beyond the billboard cutoff as sprite crosses with its own object
    // program, dissolving in across the crossfade band; the shadow switches are restored after.
    void drawFarSprites(ShaderProgram& program, KRWorldModel& model, const Camera& camera, bool shadowsAfter,
                        bool creatureShadowsAfter, const KRRhiFixedFunction* state);
    static void setLodFadeUniforms(KRRhiShaderProgram& program, int mode, float centre, float half);
    // Every sprite-capable model's far instances beyond the distance as camera-facing billboards
    // with the far mesh's own program (the water reflection's cheap object pass).
    void RenderObjectsBillboard(const Camera& camera, float minDistance, const KRRhiFixedFunction* state);
    // The sun's light position of the last shadowed object pass; sent by RenderObjects.
    glm::vec3 objectLightPosition{4000.0f, 10000.0f, 4000.0f};

    // ---- depth and area-map passes ----
    // The chunks and ground meshes into the bound depth target through the light's matrix, culled to
    // the light's square when asked; how many were drawn (0 without the depth program).
    int RenderChunksToDepth(const glm::mat4& lightSpaceMatrix, bool depthBias, bool cullToLight);
    // The terrain's own depth program draws; the given one is not used.
    void RenderToFlashlightShadowMap(ShaderProgram* program, const glm::mat4& lightSpaceMatrix);
    // The ray visibility prepass: what the camera sees, through the caller's program (which takes the
    // camera's view-projection as lightSpaceMatrix); how many were drawn.
    int RenderChunksToCameraDepth(const Camera& camera, ShaderProgram& program);
    // The area map, in this order: terrain, objects, water; the arguments are shared, each draw
    // reads what it needs.
    enum class AreaMapDraw { Terrain, Objects, Water };
    static KRRhiFixedFunction areaMapState(AreaMapDraw draw);
    void RenderForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPos,
                      float maxTerrainHeight);
    void RenderObjectsForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPos,
                             float maxTerrainHeight);
    void RenderWaterForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPos,
                           float maxTerrainHeight);

    // ---- ray scene ----
    // (Re)builds the scene from the chunks and ground meshes and binds it to the programs.
    void buildRayScene();
    bool castsRayShadows() const;
    KRTerrainRayScene* shadowRayScene() const;
    // The scene whether it serves shadows, reflections or both; null without one.
    KRTerrainRayScene* rayScene() const { return m_rayScene.get(); }
    bool tracesReflections() const;
    bool waterReadsSceneSnapshot() const;
    // Binds what a program needs to shade reflection hits on the ground; whether reflections are on.
    bool bindRayReflectionInputs(KRRhiShaderProgram& program);

    // ---- water queries ----
    struct WaterPlaneInfo {
        float level = 0.0f;
        float transparency = 0.0f;
        std::int32_t textureIndex = 0;
    };
    std::vector<WaterPlaneInfo> getWaterPlanesAt(float x, float z) const;
    // The highest surface at (x, z), else the map's own water of that cell; the lowest float for none.
    float getHighestWaterLevelAt(float x, float z) const;
    // The level a planar reflection mirrors: the water under the camera, else the first water ahead
    // (keeping the preferred level while it is in sight), else the primary level.
    float resolveReflectionWaterLevel(const glm::vec3& cameraPos, const glm::vec3& viewDir, float preferredLevel) const;
    float getPrimaryWaterLevel() const;
    glm::vec3 getPrimaryWaterFogColor() const;
    bool isAnyWaterVisible(const Frustum& frustum) const;
    // The wave amplitude and swell weights of the water at a world position (0 without water).
    float waterWaveAmpScaleAt(float x, float z) const;
    float waterSwellScaleAt(float x, float z) const;

    // ---- water uniforms ----
    // Units of the water surface samplers; every sampler has its own, the scene snapshots and the
    // flashlight's shadow map too (the fog noise and flow take 13 and 14, the fog map 5, the ray
    // reflection inputs 16 and 17).
    static constexpr int waterSceneColorUnit = 18;
    static constexpr int waterSceneDepthUnit = 19;
    static constexpr int waterFlashlightShadowUnit = 20;
    static constexpr int waterMaterialSlots = 128;
    void bindWaterSurfaceUniforms(ShaderProgram* program, KRRhiTexture* reflectionTexture, const glm::mat4& reflectionVP);
    void bindRefractionTextures(ShaderProgram* program);
    void bindWaterSunShadows(ShaderProgram* program, KRRhiTexture* fallback);
    void bindWaterSurfaceMaterials(ShaderProgram* program);
    // The flashlight lights the water and the objects while it is on with its shadow manager; its
    // inputs come from the manager, its shadow map to the given unit.
    bool flashlightLit() const;
    void sendFlashlight(KRRhiShaderProgram& program, int shadowUnit) const;

    // ---- water draws ----
    enum class WaterDraw { Surface, Editor, EdgeSkirt, OceanPlane, OceanFloor, Rays };
    static KRRhiFixedFunction waterState(WaterDraw draw);
    // The main view's water without a planar reflection (the editor's own draw in editor mode).
    void RenderWater();
    // The surface quads in view with the planar reflection captured with reflectionVP (null: none).
    void RenderWater(KRRhiTexture* reflectionTexture, const glm::mat4& reflectionVP);
    // Every surface quad with the ray-traced reflection program into the ray visibility target; one
    // pixel in stride along each axis traces a reflection ray.
    void RenderWaterRays(const Camera& camera, int stride);
    // Whether the water rays program exists (built where the device traces rays).
    bool hasWaterRaysProgram() const { return m_programs.waterRays != nullptr; }
    // The map size, tile length and sky colour of the surface and rays programs.
    void setWaterMapUniforms(const glm::vec4& skyColor);

    // Rebuilds the water after its cells changed and refreshes the underwater state texture.
    void rebuildWater();
    // Re-uploads the underwater state (three floats a map cell); a list of another length is refused.
    void updateUnderwaterStateTexture(const std::vector<float>& state);

    // ---- terrain editing ----
    // The edit overlay whose heights later rebuilds use (null unbinds); the renderer does not own it.
    void bindModificationSystem(KRTerrainModificationSystem* system);
    // World height of cell (x, z): the overlay's where it changed the cell, else the map's.
    float getModifiedHeightAt(int x, int z) const;
    void releaseNormalCache() { m_chunks->releaseNormalCache(); }
    // Rebuilds one chunk and refreshes the heightmap and surface lookup maps under it.
    void rebuildChunk(int chunkX, int chunkZ);
    // Rebuilds the chunks of a dirty set (pairs outside the grid skipped) and refreshes normals,
    // heightmap and surface lookup maps over their bounding rectangle once.
    void rebuildChunks(const std::set<std::pair<int, int>>& dirty);
    // Re-uploads the heightmap (from the modified heights) and the rotation, secondary index and
    // texture index maps (from the map data) over the cell rectangle [x0, x1) x [z0, z1).
    void refreshEditedRegion(int x0, int z0, int x1, int z1);
    KRRhiTexture* heightmapTexture() const { return m_heightmap.texture(); }

    // ---- what the rest of the game reads ----
    KRTerrainChunks& chunks() { return *m_chunks; }
    KRTerrainFog& fog() { return m_fog; }
    const KRTerrainHeightmap& heightmap() const { return m_heightmap; }
    KRTerrainAppearance& appearance() { return m_appearance; }
    const KRTerrainEdgeBlending& edges() const { return m_edges; }
    const KRTerrainClassicLightmap& classicLightmap() const { return m_classic; }
    const KRTerrainPrograms& programs() const { return m_programs; }
    const KRTerrainRaySwitches& raySwitches() const { return m_rays; }
    const std::string& shaderFolder() const { return m_shaderFolder; }
    bool edgeBlending() const { return m_edgeBlending; }
    KRRhiTexture* rotationMap() const { return m_rotationMap.get(); }
    KRRhiTexture* secondaryIndexMap() const { return m_secondaryIndexMap.get(); }
    KRRhiTexture* detailNoiseTexture() const { return m_detailNoise.get(); }
    KRRhiTexture* textureIndexMap() const { return m_textureIndexMap.get(); }
    KRRhiTexture* underwaterStateTexture() const { return m_underwaterState.get(); }
    const KRInstancedWater* instancedWater() const { return m_instancedWater.get(); }
    const KRTrunkFlexField& trunkFlexField() const { return m_trunkFlexField; }
    KRTrunkFlexField& trunkFlexField() { return m_trunkFlexField; }
    // The trunk leans for a shadow pass's world-object casters, so a leaning crown's shadow leans.
    std::function<void(KRRhiShaderProgram&)> casterLean();
    // Where the tree-strike effects find the session's particle system: replaces the effects and
    // makes them the trunks' strike callback; the world counts as wet as its rain or its puddles.
    void setParticleSource(std::function<KRParticleSystem*()> source);
    const KRTreeStrikeEffects* treeStrikeEffects() const { return m_treeStrikeEffects.get(); }
    // The session's foliage push field (null for none, not owned): the object programs bend plants
    // and lean trunks away from its bodies.
    void setFoliagePushField(KRFoliagePushField* field);
    // Fire and blood marks on world objects, added by the sprays and the blood droplets.
    KRObjectCharField& objectCharField() { return m_objectCharField; }
    const KRTerrainDrawList& drawList() const { return m_drawList; }

    glm::vec4 distanceColor{0.7f, 0.8f, 0.9f, 1.0f};
    double lastUpdateTime = 0.0;            // end of the previous Update of any view
    double lastMainUpdateTime = 0.0;        // end of the previous main-view Update
    glm::mat4 viewMatrix{1.0f}, projectionMatrix{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::mat4 frameModelMatrix{1.0f}, frameMVP{1.0f};
    KRRhiTexture* sunShadowMap = nullptr;
    glm::vec3 rayLightDirection{0.0f};

    // Frame inputs the lighting, weather and water phases write.
    float uwClarity = 0.0f;
    float dawnFogIntensity = 0.0f;
    bool cameraUnderwater = false;
    glm::vec4 reflectionClipPlane{0.0f}, reflectionClipFloor{0.0f};
    glm::vec3 terrainSunColor{1.0f, 0.95f, 0.85f};
    float sunStrength = 1.0f, sunDayStrength = 1.0f, ambientScale = 1.0f, terrainSunSheen = 1.0f;
    bool debugSplatEdges = false;
    const KRRayVisibility* terrainRayVisibility = nullptr;   // published each frame by the ray-visibility phase
    const KRRayVisibility* waterRayVisibility = nullptr;     // what the water rays traced, published likewise
    bool editorMode = false;
    // Water inputs: the death focus, the environment probe, the planar reflection, the scene
    // snapshots taken before the water draw and the local shadow map.
    glm::vec3 deathFocusPos{0.0f};
    float deathFocusStrength = 0.0f;
    KRRhiTexture* envCubemap = nullptr;
    KRRhiTexture* envCubemapPrev = nullptr;
    float envCubemapMix = 1.0f;
    float reflectionBlend = 1.0f;
    bool reflectionIsUnderside = false;
    float reflectionLodBias = 0.0f;
    KRRhiTexture* sceneColorTex = nullptr;
    KRRhiTexture* sceneDepthTex = nullptr;
    glm::mat4 sunLightSpaceMatrix{1.0f};
    float sunShadowDepthRange = 0.0f;
    KRRhiTexture* dynamicShadowMap = nullptr;
    glm::mat4 dynamicLightSpaceMatrix{1.0f};
    float dynamicShadowDepthRange = 0.0f;
    bool localShadowReplacesStatic = false;
    float weatherVeil = 0.0f;
    glm::vec3 weatherVeilTint{1.0f};
    KRRhiTexture* rainOcclusionMap = nullptr;   // the rain's top-down depth map, set each frame
    glm::mat4 rainOcclusionMatrix{1.0f};

private:
    void loadShader();
    void loadFogFields();   // the data folder's fog noise and flow images, when both are there
    void buildInstancedWater();
    void buildSurfaceTextures();
    void sendPerMapUniforms();
    KRRhiTexture* terrainTextureArray() const;
    KRRhiTexture* daySkyTexture() const;
    KRTerrainFrameValues frameValues(const glm::mat4& mvp, const glm::mat4& model, const Camera& camera,
                                     float time) const;
    void sendTerrainFrameUniforms(KRRhiShaderProgram& program, const KRTerrainFrameValues& values);
    void sendWaterFrameUniforms(const KRTerrainFrameValues& values);
    KRTerrainFrameValues objectFrameValues(const Camera& camera, double now) const;
    std::int64_t selectObjectModel(KRWorldModel& model, const Frustum& frustum, const Camera& camera, double now,
                                   bool& fade);
    void sendObjectModelUniforms(KRRhiShaderProgram& program, const KRWorldModel& model,
                                 const KRTerrainFrameValues& values);
    void sendBillboardUniforms(KRRhiShaderProgram& program, const KRWorldModel& model, const Camera& camera,
                               const KRTerrainFrameValues& values);
    void drawObjectModel(ShaderProgram& program, KRWorldModel& model, const Camera& camera, std::int64_t visible,
                         bool fade, bool shadowsAfter, const KRRhiFixedFunction* state);
    // Meshes are gathered to the end of the crossfade band for models with far sprites, else unlimited (0).
    float objectDistanceLimit(const KRWorldModel& model) const;
    void sendWaterBobAndCoverage(KRRhiShaderProgram& program, const KRWorldModel& model);
    static void sendModelStageUniforms(const KRGeometry& geometry);
    void sendShadowedObjectFrame(KRRhiShaderProgram& program, const KRShadowManager& manager,
                                 const KRTerrainFrameValues& values);
    void sendShadowedObjectModel(KRRhiShaderProgram& program, KRWorldModel& model, const KRShadowManager& manager);
    void advanceTrails(double now);
    void sendAreaMapExtent(KRRhiShaderProgram& program, const glm::mat4& view, const glm::mat4& projection);
    void sendCommonDrawUniforms(KRRhiShaderProgram& program);
    void bindUnderwaterState(KRRhiShaderProgram& program);
    void bindOptionalMaps(KRRhiShaderProgram& program);
    void sendClassicLightmapForDraw(KRRhiShaderProgram& program);
    void drawGroundMeshes(const Camera& camera, KRRhiShaderProgram& program, const KRRhiFixedFunction* state);
    KRRhiShaderProgram* terrainProgram() const;
    std::vector<KRTerrainRayScene::Chunk> rayChunks() const;
    bool bindRaySceneToPrograms();
    void releaseRayScene();   // models that trace it are unbound first
    void uploadSurfaceMapsRegion(const KRTerrainTileRange& cells);

    KRRhiDevice& m_device;
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;
    KRTrunkFlexField m_trunkFlexField;
    KRObjectCharField m_objectCharField;
    std::string m_shaderFolder, m_dataFolder;
    bool m_edgeBlending;
    KRTerrainRaySwitches m_rays;
    std::unique_ptr<KRTerrainChunks> m_chunks;
    KRTerrainHeightmap m_heightmap;
    KRTerrainPrograms m_programs;
    KRTerrainEdgeBlending m_edges;
    KRTerrainFog m_fog;
    KRTerrainClassicLightmap m_classic;
    KRTerrainAppearance m_appearance;
    KRTerrainDrawList m_drawList;
    std::unique_ptr<KRTerrainTrails> m_trails;
    KRWorldObjectPlacement m_objectPlacement;
    KRObjectBillboards m_objectBillboards;
    KRWorldObjectSurface m_objectSurface;
    std::unique_ptr<KRTreeStrikeEffects> m_treeStrikeEffects;
    std::unique_ptr<KRInstancedWater> m_instancedWater;
    std::unique_ptr<KRTerrainRayScene> m_rayScene;
    std::unique_ptr<KRRhiTexture> m_rotationMap, m_secondaryIndexMap, m_detailNoise, m_textureIndexMap,
        m_underwaterState;
    KRTerrainModificationSystem* m_modificationSystem = nullptr;
};
