// The renderable mesh of every legacy model (creatures, hunters, held weapons, HUD models, props,
// world objects): its vertex records, triangle indices, skin texture, GPU buffers, program, bounds,
// per-face data and the per-model state its shaders read every draw. The class-wide members hold
// what all models share: the render device, the program and animation-texture caches, the wind
// tuning, the frame lighting and the wound atlases.
//
// Everything runs on the render thread except the animation-texture cache, which has a mutex, and
// the posing and ray tests, which AI workers call on models they own.
#pragma once
#include "world/core/BulletImpactSlot.h"
#include "world/core/FaceHitZoneDef.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRFoliageWeights.h"
#include "world/core/KRGeometrySettings.h"
#include "world/core/TriangleRayHit.h"

#include "rhi/KRRhiTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

class Camera;
class KRAnimation;
class KRAnimationTexture;
class KRBoneSway;
class KRFurSway;
class KRRayVisibility;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
class KRRhiTopLevelAS;
class KRTexture;
class ShaderProgram;
class Transform;

class KRGeometry {
public:
    using Bounds = std::pair<glm::vec3, glm::vec3>; // minimum, maximum

    struct BoneSwayTuning {
        bool enabled = true;
        glm::vec3 bandAmplitudeDegrees{1.5f, 5.0f, 20.0f};
        glm::vec3 bandRate{0.35f, 1.0f, 2.5f};
        glm::vec3 bandLean{0.6f, 0.4f, 0.15f};
    };

    // Where a wound went: the slot index and whether it merged into a live burn.
    struct ImpactPlacement {
        int slot = 0;
        bool merged = false;
    };

    static constexpr int kImpactSlots = 32;
    static constexpr int kVertexStride = 72;
    static constexpr int kInstanceStride = 64;
    static constexpr const char* kNoDeviceMessage = "KRGeometry::setShaderDevice was not called before a model loaded";

    // --- Class-wide state (render thread) ---
    static KRRhiDevice* s_shaderDevice;
    static std::unordered_map<std::string, std::shared_ptr<ShaderProgram>> s_shader_cache;
    static std::string s_shader_base_path;
    static bool s_shader_path_initialized;
    static bool s_low_quality_shaders;
    static bool s_ray_query_shaders;
    static bool s_ray_query_multisampled;
    static KRRayVisibility* s_rayVisibility;
    static KRRhiTopLevelAS* s_rayScene;
    static KRRhiTopLevelAS* s_rayCreatures;
    static KRRhiBuffer* s_rayCutouts;
    static KRRhiTexture* s_rayMasks;
    static bool s_tessellation_requested;
    static std::int32_t s_tessellation_supported;
    static float s_tessellation_target_size;
    static float s_tessellation_max_level;
    static float s_tessellation_curvature;
    static bool s_wind_enabled;
    static float s_wind_strength;
    static float s_wind_speed;
    static float s_wind_gust_speed_scale;
    static float s_wind_gust_amp_scale;
    static float s_wind_tremor_scale;
    static float s_wind_sway_fraction;
    static std::int32_t s_wind_min_instances;
    static glm::vec2 s_wind_direction;
    static bool s_wind_config_loaded;
    static BoneSwayTuning s_bone_sway_tuning;
    // Frame lighting, written by the frame loop before anything is drawn.
    static float s_global_visibility_multiplier;
    static float s_global_sun_strength;
    static float s_global_ambient_scale;
    static glm::vec3 s_global_sun_color;
    static float s_global_dawn_fog_intensity;
    static float s_global_creature_vision;
    static float s_global_underwater_clarity;
    static glm::vec4 s_global_distance_color;
    static bool s_global_distance_color_valid;
    static std::int32_t s_global_time_of_day;
    static std::int32_t s_global_light_amp_mode;
    static bool s_global_hdr_enabled;
    static bool s_debug_mortal_faces;
    static float s_mortal_highlight;
    static std::array<float, 5> s_highlight_spec;
    static glm::vec3 s_highlight_viewer;
    static bool s_highlight_armed;
    static std::thread::id s_gl_thread_id;
    static std::unordered_map<std::string, std::shared_ptr<KRAnimationTexture>> s_animation_cache;
    static std::mutex s_animation_cache_mutex;
    // Wound and dart atlases.
    static std::string s_wound_collar_base_path;
    static std::string s_wound_blood_base_path;
    static std::string s_dart_albedo_base_path;
    static std::string s_dart_normal_base_path;
    static std::unique_ptr<KRRhiTexture> s_wound_collar_texture;
    static std::unique_ptr<KRRhiTexture> s_wound_blood_texture;
    static bool s_wound_atlases_loaded;
    static bool s_dart_cells_loaded;
    static float s_wound_atlas_cell_v;

    // --- Record and loading ---
    KRGeometry();
    // Throws std::runtime_error (kNoDeviceMessage) when no device is set and the program is not cached.
    KRGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices, std::shared_ptr<KRTexture> texture,
               std::string shaderName);
    ~KRGeometry();
    KRGeometry(const KRGeometry&) = delete;
    KRGeometry& operator=(const KRGeometry&) = delete;

    static void setShaderDevice(KRRhiDevice* device);
    // The shader folder and wind block of the loaded configuration; read on first use.
    static void configure(KRGeometrySettings settings);
    // A model drawing from the source's vertex and index buffers and keeping the source alive.
    static std::shared_ptr<KRGeometry> cloneSharedBuffers(const std::shared_ptr<KRGeometry>& source);

    void computeFaceTransparencyRatios();
    void computeStaticBounds();
    std::shared_ptr<KRTexture> getTexture() const { return texture; }
    float getFaceTransparencyByTriangleIndex(int triangle) const;
    void saveTextureAsBMP(const std::string& path) const;
    std::size_t triangleCount() const { return indices.size() / 3; }

    // --- Shader variants and scene bindings ---
    void setShader(const std::string& name);
    static bool rayQueryShaderFor(const std::string& name);
    static std::string rayQueryDefines(const std::string& name);
    static bool shaderSupportsTessellation(const std::string& name) { return name == "dinosaur"; }
    static bool isTessellationAvailable();
    static void bindRayScene(KRRhiTopLevelAS* scene, KRRhiBuffer* cutouts, KRRhiTexture* masks, KRRhiTopLevelAS* creatures);
    static void bindRaySceneTo(ShaderProgram& program);
    static void bindRayVisibility(KRRayVisibility* visibility);
    static void bindRayVisibilityTo(ShaderProgram& program);
    static void loadWindConfig();
    void uploadBoneSway(ShaderProgram& program) const;
    // The map's fog (its resource file's fade colour, 0..255 per channel) and terrain size in tiles.
    void ConfigureShaderUniforms(const glm::vec3& fadeColor, int mapWidth, int mapHeight, float tileLength);
    void bindCompanionMaps(ShaderProgram* program);
    static void clearShaderCache();
    static void clearAllCaches();
    static std::shared_ptr<ShaderProgram> GetCachedShader(const std::string& key);

    // --- Per-frame uniforms ---
    void Update(const Transform& transform, const Camera& camera, double spawnTime, double stampKey);
    void writeSharedUniforms(const Transform& transform, const Camera& camera, const glm::mat4& model);
    void writeOwnUniforms(bool skipPose);
    void writePoseUniforms();
    void writeWindUniforms();

    // --- Animation ---
    bool SetAnimation(const std::weak_ptr<KRAnimation>& clip, double now, double startTime, double lastUpdateTime,
                      bool distantHint, bool fineUpdate, bool veryDistantHint, bool loop, bool holdFrame, float speed,
                      int direction);
    // Freezes the model on exactly the given frame; false when the clip is gone or the frame is outside it.
    bool SetAnimation(const std::weak_ptr<KRAnimation>& clip, int frame);
    static void ComputeAnimationPose(const KRAnimation& clip, double now, double startTime, bool loop, int& frameA,
                                     int& frameB, float& blend, float speed, int direction);
    bool getCurrentPose(std::shared_ptr<KRAnimation>& clip, int& frameA, int& frameB, float& blend) const;
    void beginAnimationCrossFade(double now, double duration);
    void tickCrossFade(double now);
    static std::shared_ptr<KRAnimationTexture> ensureAnimationTexture(const std::string& key,
                                                                     const std::shared_ptr<KRAnimation>& clip, int frameCount);
    static void clearAnimationCache();
    static void evictAnimationCache(const std::string& modelKey);
    // Builds the textures of every named clip (a model file's clips, looked up by name) not yet cached.
    using ClipLookup = std::function<std::weak_ptr<KRAnimation>(const std::string&)>;
    static void prewarmAnimationCache(const std::vector<std::string>& clipNames, const ClipLookup& clipByName,
                                      const std::string& modelKey);
    Bounds applyAnimFaceOrdered(const std::vector<std::int16_t>& frames, const std::vector<CarFace>& faces,
                                int vertexCount, int frameA, int frameB, float blend, int frameCount);
    std::string animationKeyFor(const std::string& clipName) const;
    int GetCurrentFrame() const { return currentFrame; }

    // --- Posing, hit tests and hit reactions ---
    void ComputeAnimatedVerticesForHitDetectionWithBend(const std::weak_ptr<KRAnimation>& clip, int frameA, int frameB,
                                                        float blend, float scale, float bend, float pitch);
    void ComputeAnimatedVerticesForHitDetection(const std::weak_ptr<KRAnimation>& clip, int frameA, int frameB,
                                                float blend, float scale);
    bool ComputeAnimatedVerticesForHitDetectionFromCurrentPose(float scale, float bend, float pitch);
    static glm::vec3 ApplyBend(const glm::vec3& point, float bend, float pitch);
    static glm::vec3 ApplyTwistAt(const glm::vec3& point, float height, float torsoTwist, float headTwist,
                                  const glm::vec4& spineRange);
    static glm::vec3 ApplyTwist(const glm::vec3& point, float torsoTwist, float headTwist, const glm::vec4& spineRange);
    static glm::vec3 ApplySpinePitch(const glm::vec3& point, float torsoAngle, float headAngle, const glm::vec4& spineRange,
                                     const glm::vec4& spinePivots);
    glm::vec3 applySpineTwist(const glm::vec3& point) const;
    TriangleRayHit raycastTriangles(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;
    void setFaceHitZones(std::vector<FaceHitZoneDef> defs, std::vector<std::uint8_t> zones);
    void registerHitReaction(float flash, float squash);
    float hitFlashAt(double time) const;
    glm::vec3 hitSquashAt(double time) const;
    const std::vector<Vertex>& GetVertices() const { return vertices; }
    const std::vector<std::uint32_t>& GetIndices() const { return indices; }
    const std::vector<Vertex>& getVertices() const { return vertices; }
    const std::vector<std::uint32_t>& getIndices() const { return indices; }
    const std::vector<FaceHitZoneDef>& getHitZoneDefs() const { return hitZoneDefs; }
    const std::vector<std::uint8_t>& getFaceHitZones() const { return faceHitZones; }
    Bounds GetAabbBounds() const { return currentBounds; }
    Bounds GetRestPoseBounds() const { return staticBounds; }
    KRRhiTopology topologyFor(bool tessellated) const;
    glm::vec4 spineRange() const { return {spineHipY, spineShoulderY, spineNeckY, spineHeadY}; }
    glm::vec4 spinePivots() const { return {spineHipZ, spineNeckPivotY, spineNeckZ, pitchSign}; }

    // --- Wounds ---
    void recordBulletImpact(const glm::vec3& worldPosition, const glm::vec3& worldDirection, float time, int triangle,
                            float u, float v, const glm::vec3& bloodColor, unsigned long instance, WoundKind kind,
                            float burnRadius, int burnCell);
    ImpactPlacement addBulletImpact(const glm::vec3& position, const glm::vec3& direction, float time, const glm::vec2& uv,
                                    const glm::uvec3& faceVerts, const glm::vec3& bloodColor, float footprint,
                                    float rotation, int cell, const glm::vec3& restPosition, float gateRadius,
                                    WoundKind kind, const glm::vec4& bleed);
    void clearImpacts();
    void uploadBulletImpacts(ShaderProgram* program) const;
    static bool LoadWoundAtlases(const std::string& collarPath, const std::string& bloodPath,
                                 const std::string& dartColourPath, const std::string& dartNormalPath);
    static bool ReloadWoundAtlasesForQualityChange();
    static void releaseWoundAtlases();
    // The wound rotation's random source: a value in [0, 2^31), like the C library's rand().
    using RandomSource = int (*)();
    static void setRandomSource(RandomSource source);

    // --- Drawing and instancing ---
    void drawThrough(ShaderProgram& program, int instances, bool tessellate, const KRRhiFixedFunction* fixed);
    void DrawRaw(ShaderProgram& program, int instances, const KRRhiFixedFunction* fixed = nullptr);
    void DrawNaked(ShaderProgram& program, const KRRhiFixedFunction* fixed = nullptr);
    void Draw();
    void DrawInstances(const KRRhiFixedFunction* fixed = nullptr);
    void DrawInstancesWithShader(ShaderProgram* program, const KRRhiFixedFunction* fixed = nullptr);
    void DrawFurShells(const KRRhiFixedFunction* fixed, float distance, bool sway);
    void UpdateInstances(std::vector<glm::mat4> matrices);
    void UpdateInstancePoses(const std::vector<glm::vec4>& poses);
    void setExternalPose(bool on);
    void makeVertexBufferPrivate();
    void uploadPosedVertices(const std::vector<CarFace>& faces, const std::vector<glm::vec3>& positions);
    int applyFoliageParts(const std::vector<KRFoliageWeights::Part>& parts);
    std::uint32_t getFaceFlagsByTriangleIndex(int triangle) const;
    glm::mat4 GetWorldTransform(std::size_t instance) const;

    // --- Instance record ---
    std::int32_t currentFrame = 0;
    std::unique_ptr<KRRhiBuffer> instanceBuffer;
    std::int32_t instanceCount = 0;
    std::unique_ptr<KRRhiBuffer> instancePoseBuffer;
    bool useInstancePose = false;
    std::vector<glm::mat4> instanceMatrices;
    std::unique_ptr<KRRhiBuffer> vertexBuffer;
    std::unique_ptr<KRRhiBuffer> indexBuffer;
    KRRhiBuffer* drawVertexBuffer = nullptr;
    KRRhiBuffer* drawIndexBuffer = nullptr;
    KRRhiVertexLayout vertexLayout;
    std::vector<Vertex> vertices;
    std::vector<glm::vec3> restPositions;
    std::vector<std::uint32_t> indices;
    std::vector<FaceHitZoneDef> hitZoneDefs;
    std::vector<std::uint8_t> faceHitZones;
    std::shared_ptr<ShaderProgram> shader;
    Bounds currentBounds{glm::vec3(0.0f), glm::vec3(0.0f)};
    Bounds staticBounds{glm::vec3(0.0f), glm::vec3(0.0f)};
    std::shared_ptr<KRTexture> texture;
    std::shared_ptr<KRTexture> overrideTexture;
    std::vector<float> faceTransparency;
    float transparentFaceRatio = 0.0f;
    float bodyBend = 0.0f, pitchBend = 0.0f, twistTorso = 0.0f, twistHead = 0.0f;
    float spineHipY = 0.0f, spineShoulderY = 0.0f, spineNeckY = 0.0f, spineHeadY = 0.0f;
    float torsoPitch = 0.0f, headPitch = 0.0f;
    float spineHipZ = 0.0f, spineNeckPivotY = 0.0f, spineNeckZ = 0.0f;
    float pitchSign = 0.0f;
    float maxSpawnDistance = 0.0f;
    float customAlpha = 1.0f;
    double hitReactionStart = -1.0;
    float hitFlashStrength = 0.0f, hitSquashStrength = 0.0f;
    float spawnTime = 0.0f;
    float characterScale = 1.0f;
    std::string modelKey;
    float windInfluence = 1.0f;
    bool pushable = true;
    std::shared_ptr<KRBoneSway> boneSway;
    float animationScale = 1.0f;
    float visibilityMultiplier = 1.0f;
    bool isUIShader = false;
    bool usesTessellation = false;
    std::unique_ptr<KRFurSway> furSway;
    bool rayQueryVariant = false;
    bool ownsVertexBuffer = true;
    std::shared_ptr<KRGeometry> bufferSource;
    std::shared_ptr<KRAnimationTexture> animationTexture;
    std::weak_ptr<KRAnimation> animation;
    float animationFrameA = 0.0f, animationFrameB = 0.0f, animationBlend = 0.0f;
    bool externalPose = false;
    std::unique_ptr<KRRhiBuffer> posedVertexBuffer;
    std::unique_ptr<KRRhiBuffer> restPositionBuffer;
    std::shared_ptr<KRAnimationTexture> prevAnimationTexture;
    float prevAnimationFrameA = 0.0f, prevAnimationFrameB = 0.0f, prevAnimationBlend = 0.0f, crossFadeBlend = 0.0f;
    double crossFadeStart = 0.0, crossFadeDuration = 0.15;
    std::array<BulletImpactSlot, kImpactSlots> impacts{};
    std::int32_t nextImpactSlot = 0;
    float armorHlArmor = 100.0f, armorHlMortal = 100.0f, armorHlMapMax = 2.0f, armorHlPen = -1.0f;
    bool armorHlMortalOnly = false;

private:
    void loadObjectIntoMemoryBuffer(const std::string& shaderName);
    static KRRhiDevice& requireDevice();
    static void ensureShaderFolder();
    static std::shared_ptr<ShaderProgram> buildVariant(const std::string& name, const std::string& key,
                                                       const std::string& defines, bool tessellated, bool rayQuery);
    static KRRhiVertexLayout modelVertexLayout();
    Bounds boundsOfVertices() const;
    void writeVerticesToDrawBuffer();
    void bindBaseTexture(ShaderProgram& program);
    void writeAnimationUniforms(ShaderProgram& program, bool crossFade);
    void writeHitAndHighlightUniforms(ShaderProgram& program);
    static void bindWoundAtlases(ShaderProgram& program);
    void showPose(const std::shared_ptr<KRAnimation>& clip, bool same, int frameA, int frameB, float blend, bool holdFrame);
    void applyClipOnCpu(const KRAnimation& clip, int frameA, int frameB, float blend, bool holdFrame);
    bool stampMatches(const glm::mat4& view, const glm::mat4& projection, const glm::mat4& model, double stampKey) const;
    void writeFurUniforms(ShaderProgram& program) const;

    static KRGeometrySettings s_settings;
    static RandomSource s_random;
};

// Poses face-ordered vertex records on one frame of a clip; returns the bounds of the written positions.
KRGeometry::Bounds applyAnimFaceOrdered_NoInterp(std::vector<Vertex>& records, const std::vector<CarFace>& faces,
                                                 const std::vector<std::int16_t>& frames, int vertexCount, int frame,
                                                 int frameCount);
