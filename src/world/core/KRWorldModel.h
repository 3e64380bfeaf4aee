// One kind of world object of a map (tree, bush, rock, hut) as its resource file describes it:
// the legacy object-info record, the mesh (faces and vertices in engine units), the skin and
// far-sprite textures, the drawable geometry and the optional looping clip, with what the mesh
// measures for collision, canopy and wind sway.
#pragma once
#include "legacy/KRCarFormat.h"
#include "legacy/RscSubObject.h"
#include "player/core/Transform.h"
#include "world/core/IndexedMeshLoader.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct Frustum;
struct KRRhiFixedFunction;
class KRAnimation;
class KRBoneSway;
class KRByteCursor;
class KRGeometry;
class KRSimpleGeometry;
class KRObjectFootprint;
class KRTexture;
enum class KRMapType : std::int32_t;

class KRRhiShaderProgram;

class KRWorldModel {
public:
    // The 64-byte legacy object-info record: sixteen 32-bit fields.
    struct ObjectInfo {
        std::int32_t radius = 0;               // collision radius
        std::int32_t yLo = 0;                  // bottom height
        std::int32_t yHi = 0;                  // top height
        std::int32_t shadowLength = 0;         // length of the cast shadow line, 1/256 tile
        std::int32_t shadowStrength = 0;       // darkening of the line and contact shadow
        std::int32_t shadowCircleRadius = 0;   // radius of the soft shadow circle, 1/256 tile
        std::int32_t shadowCircleStrength = 0; // darkening at the circle's centre
        std::int32_t flags = 0;                // object flags (bit 4 bounded, bit 31 animated)
        std::int32_t rest[8] = {};
    };
    static_assert(sizeof(ObjectInfo) == 64);

    // What the mesh-building step builds from: a legacy record or a replacement mesh.
    struct MeshSource {
        std::vector<CarVertex> rawVertices;     // engine units
        std::vector<CarFace> faces;             // texture coordinates in skin texels
        std::vector<RscSubObject> parts;
        std::vector<Vertex> vertices;           // drawable
        std::vector<std::uint32_t> indices;
        std::vector<std::uint16_t> skin;        // legacy texels, row-major; missing ones read black
        int skinWidth = 256;
        int skinHeight = 256;
        std::vector<std::uint8_t> hdPixels;     // RGBA8 replacement atlas laid over the skin
        int hdWidth = 0;
        int hdHeight = 0;
        std::vector<std::uint16_t> sprite;      // 128 × 128 legacy texels
        std::shared_ptr<KRTexture> skinTexture; // a ready skin used instead of the texels
    };

    // A square culling cell of placements: the union of their placed mesh boxes, grown by margins,
    // and their run in the cell order.
    struct InstanceCell {
        glm::vec3 boxMin{0.0f};
        glm::vec3 boxMax{0.0f};
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // The view a gather was made for.
    struct GatherView {
        std::array<glm::vec4, 6> planes{};
        glm::vec3 eye{1e30f};
        float distance = -1.0f;

        // Planes and eye equal bit for bit and an equal distance (a NaN distance never matches).
        bool matches(const Frustum& frustum, const glm::vec3& eye, float distance) const;
        void remember(const Frustum& frustum, const glm::vec3& eye, float distance);
    };

    // Culling counters, read by the frame statistics.
    static std::uint64_t s_cull_total;       // placements considered by near gathers
    static std::uint64_t s_cull_submitted;   // near copies gathered or reused
    static std::uint64_t s_cull_sprites;     // far copies gathered or reused
    // Sway below which the shadow passes treat a model as still.
    static float s_swayShadowCutoff;

    // Limits of one record; larger counts (and negative ones, read as unsigned) are refused.
    static constexpr std::uint32_t kMaxVertices = 65536;
    static constexpr std::uint32_t kMaxFaces = 65536;
    static constexpr std::uint32_t kMaxParts = 4096;
    static constexpr std::uint32_t kMaxSkinBytes = 16777216;
    static constexpr std::int64_t kMaxAnimationFrames = 65536;
    static constexpr int kSkinSide = 256;
    static constexpr int kSpriteSide = 128;
    static constexpr int kCanopySide = 16;
    static constexpr float kEmptyCanopy = -1e30f;
    static constexpr std::int32_t kBoundingFlag = 0x10;

    explicit KRWorldModel(const ObjectInfo& info);
    // Reads one model record at the cursor. Throws std::runtime_error for counts out of range,
    // a model without vertices or faces, a bad animation block, or a record the file does not
    // hold whole. A refused record the file holds whole is still passed over (the cursor stands
    // after it, so the next record can be read); one cut short fails the cursor. Without
    // buildTextures the skin and sprite texels are passed over (their bounds checked) and make no
    // textures or drawable geometry; with it the geometry's render device must be set
    // (KRGeometry::setShaderDevice).
    KRWorldModel(KRMapType mapType, KRByteCursor& cursor, bool buildTextures = true);
    // Forgets the model's animation textures, so no later model can be given them.
    ~KRWorldModel();
    KRWorldModel(const KRWorldModel&) = delete;
    KRWorldModel& operator=(const KRWorldModel&) = delete;

    // Builds or rebuilds everything the mesh determines. Throws std::out_of_range for a source
    // without raw vertices.
    void buildFromMesh(MeshSource& source);
    // Builds the model from a replacement mesh: the legacy clip no longer fits, so the model
    // stops being animated and forgets its clip.
    void replaceMesh(MeshSource& source);

    // The model's object-info record.
    const ObjectInfo* getObjectInfo() const { return &m_info; }
    const std::vector<CarFace>& faces() const { return m_faces; }
    const std::vector<CarVertex>& vertices() const { return m_vertices; }   // engine units
    const KRTexture* skin() const { return m_skin.get(); }
    KRTexture* skin() { return m_skin.get(); }
    // The far sprite's picture; null without drawable geometry.
    const KRTexture* sprite() const;
    const std::shared_ptr<KRAnimation>& animation() const { return m_animation; }
    bool isAnimated() const { return animated && m_animation != nullptr; }
    KRGeometry* getGeometry() const { return m_geometry.get(); }
    // The far sprite quad in the plane z = 0 over the model's box; null without drawable geometry.
    KRSimpleGeometry* getFarGeometry() const { return m_farGeometry.get(); }
    // The key of this model's clips in the animation texture cache: unique for the process.
    const std::string& modelKey() const { return m_modelKey; }
    // The named parts of the model (pivots in engine units) and their wind-sway rig, when the
    // parts make one.
    const std::vector<RscSubObject>& parts() const { return m_parts; }
    std::shared_ptr<const KRBoneSway> boneSway() const { return m_boneSway; }
    // The walls of a bounding model (flag 0x10) without foliage, in world units; null otherwise.
    const KRObjectFootprint* footprint() const { return m_footprint.get(); }
    bool hasBoundingBox() const { return (m_info.flags & kBoundingFlag) != 0; }
    // Paints per-vertex foliage weights from an RGBA8 image; the number of vertices painted
    // (none without drawable geometry).
    int applyFoliageWeights(const std::uint8_t* pixels, int width, int height);

    // Attaches the part rig to the geometry, or detaches it.
    void setBoneRigEnabled(bool enabled);
    // Forces wind sway on or off, as a map sidecar asks.
    void setSwayOverride(bool on);
    // Whether bodies push through the trunk instead of being stopped: never with a footprint.
    bool isYieldable() const;
    // uPushModelBase and uPushModelSpan: the model's lowest height and its height above it (model
    // units), which plants bend and trunks lean over.
    void applyPushExtent(KRRhiShaderProgram& program) const;
    // The canopy height over a point of the model (model units): false outside the grid or over an
    // empty cell; edge tells whether the cell lies on the grid border or next to an empty cell.
    bool canopyTopAt(float x, float z, float& height, bool& edge) const;
    // Advances the clip, only near the viewer once the model has cells.
    void updateAnimation(double now, const glm::vec3& viewer);

    // ---- placements and culling cells (main thread) ----
    // Registers a placement and queues its matrix for updateNearInstances.
    void addNear(const Transform& transform);
    // Uploads the queued matrices to the geometry and empties the queue.
    void updateNearInstances();
    // Forgets every placement and extra near copy; the cells stay until rebuilt.
    void clearInstances();
    // Sorts the placements into square cells of the given size (none for a size of 0 or less).
    void buildInstanceCells(float cellSize);
    // Uploads the copies within the distance (0 or less: any) in the frustum unless the view or
    // the gathered set is unchanged; the number of near copies.
    std::int64_t updateVisibleInstances(const Frustum& frustum, const glm::vec3& eye, float distance);
    // As updateVisibleInstances for the far sprites beyond the distance; 0 unless the model has
    // a far geometry with a baked impostor and cells.
    std::int64_t updateFarVisibleInstances(const Frustum& frustum, const glm::vec3& eye, float distance);
    // The far sprites' instanced draw, with the given fixed-function state or the default.
    void renderFarInstances(const KRRhiFixedFunction* fixed);
    // Copies added at run time; a far list on a model without a baked impostor joins the near one.
    void setExtraInstances(std::vector<glm::mat4> nearCopies, std::vector<glm::mat4> farCopies);
    // Uploads the copies near a point for a shadow pass; their number.
    std::int64_t updateShadowInstances(const glm::vec3& centre, float radius, bool swayingOnly);
    // Removes the placement nearest to the point (x, z) within half a tile and rebuilds the cells.
    bool removePlacementAt(const glm::vec2& position, float tileLength);
    // Whether a cell box lies within the radius of the point; true while there are no cells.
    bool hasInstanceWithin(const glm::vec3& point, float radius) const;
    const std::vector<Transform>& getTransforms() const { return m_placements; }
    std::size_t getPlacementCount() const { return m_placements.size(); }
    const std::vector<InstanceCell>& instanceCells() const { return m_cells; }
    bool hasCells() const { return m_cellsBuilt; }
    // Turns wind off for a model with little foliage that stands too rarely to read as vegetation.
    void finalizeSwayClassification();

    // ---- debug shapes (render thread) ----
    // Every placement's collision box in cyan: the collision radius across, from the bottom to the
    // top height. Nothing without placements.
    void renderBoundingBox(const glm::mat4& projectionView);
    // Every placement's collision cylinder in yellow; nothing without a collision radius.
    void renderRadiusCylinder(const glm::mat4& projectionView);
    // The instance matrices of those draws: unit shapes scaled and moved onto each placement.
    std::vector<glm::mat4> boundingBoxInstances() const;
    std::vector<glm::mat4> radiusCylinderInstances() const;

    std::string name;
    double animationStart = 0.0;
    double animationLastUpdate = 0.0;
    bool animated = false;
    // Box of the raw vertices (hidden ones included), model units.
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    // Highest visible vertex per cell of the x-z box, rows along z; kEmptyCanopy where none.
    std::array<float, kCanopySide * kCanopySide> canopyHeights{};
    float trunkRadius = 0.0f;   // widest reach of visible vertices in the lowest 30 % of the height
    float baseRadius = 0.0f;    // the same in the bottom band
    float boleRadius = 0.0f;    // as trunkRadius, over non-foliage faces only
    float opaqueCoverage = 0.0f;
    // Share of opaque texels in the whole skin.
    float skinOpaqueShare = 0.0f;
    // Share of faces that are foliage (double-sided opacity faces).
    float foliageShare = 0.0f;
    float swayAmplitude = 0.0f;
    std::int32_t swayOverride = -1;   // -1 automatic, 0 forced off, 1 forced on
    std::int32_t yieldOverride = -1;  // -1 automatic, 0 no, 1 yes
    bool rigEnabled = false;
    KRMapType mapType{};
    bool impostorReady = false;
    bool spriteHasContent = false;
    // Render distance limit in tiles; negative = none.
    float maxRenderDistance = -1.0f;
    bool hidden = false;

private:
    void readObjectInfo(KRByteCursor& cursor);
    // Each consumes its block and gives the reason it refuses the record (empty when none).
    std::string readMesh(KRByteCursor& cursor, bool buildTextures);
    void readParts(KRByteCursor& cursor, std::uint32_t count, std::vector<RscSubObject>& parts);
    std::string readAnimation(KRByteCursor& cursor, bool build);
    void measureShape();
    std::unique_ptr<KRTexture> buildSprite(const std::vector<std::uint16_t>& texels);
    void buildFarGeometry(std::unique_ptr<KRTexture> sprite);
    void buildSkin(MeshSource& source);
    void measureCoverage(const MeshSource& source);
    void buildBoneSway();
    void buildFootprint(const MeshSource& source);
    // height and width of the raw vertices' extents.
    void applyWind(float height, float width);
    void attachClipToGeometry();
    // Appends the matrices of the placements in the frustum between the distances, adding their
    // signature; dMax at the largest float means no limit.
    void gatherInstances(const Frustum& frustum, const glm::vec3& eye, float dMin, float dMax,
                         std::vector<glm::mat4>& out, double& signature) const;
    void appendCellInstances(const InstanceCell& cell, std::vector<glm::mat4>& out) const;
    bool anyCellWithin(const glm::vec3& point, float radius) const;

    ObjectInfo m_info;
    bool m_buildTextures = true;
    std::string m_modelKey;
    std::vector<CarFace> m_faces;
    std::vector<CarVertex> m_vertices;
    std::vector<RscSubObject> m_parts;
    std::shared_ptr<KRBoneSway> m_boneSway;
    std::unique_ptr<KRObjectFootprint> m_footprint;
    std::shared_ptr<KRTexture> m_skin;
    std::shared_ptr<KRAnimation> m_animation;
    std::unique_ptr<KRGeometry> m_geometry;
    std::unique_ptr<KRSimpleGeometry> m_farGeometry;
    std::unique_ptr<KRSimpleGeometry> m_debugBox;        // made by the first debug draw
    std::unique_ptr<KRSimpleGeometry> m_debugCylinder;

    std::vector<glm::mat4> m_nearInstances;
    std::vector<Transform> m_placements;
    std::vector<std::uint32_t> m_cellOrder;
    std::vector<InstanceCell> m_cells;
    std::vector<glm::mat4> m_visibleNear;
    std::vector<glm::mat4> m_extraNear;
    std::vector<glm::mat4> m_extraFar;
    bool m_extraNearDirty = false;
    bool m_extraFarDirty = false;
    std::int64_t m_nearCount = -1;   // -1: nothing valid uploaded
    double m_nearSignature = 0.0;
    GatherView m_nearView;
    std::vector<glm::mat4> m_visibleFar;
    std::int64_t m_farCount = -1;
    double m_farSignature = 0.0;
    GatherView m_farView;
    bool m_cellsBuilt = false;
};
