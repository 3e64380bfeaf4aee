// One kind of world object of a map (tree, bush, rock, hut) as its resource file describes it:
// the legacy object-info record, the mesh (faces and vertices in engine units), the skin and
// far-sprite textures and the optional looping clip.
#pragma once
#include "legacy/KRCarFormat.h"
#include "legacy/RscSubObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KRAnimation;
class KRBoneSway;
class KRByteCursor;
class KRObjectFootprint;
class KRTexture;
enum class KRMapType : std::int32_t;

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

    // Limits of one record; larger counts (and negative ones, read as unsigned) are refused.
    static constexpr std::uint32_t kMaxVertices = 65536;
    static constexpr std::uint32_t kMaxFaces = 65536;
    static constexpr std::uint32_t kMaxParts = 4096;
    static constexpr std::uint32_t kMaxSkinBytes = 16777216;
    static constexpr std::int64_t kMaxAnimationFrames = 65536;
    static constexpr int kSkinSide = 256;
    static constexpr int kSpriteSide = 128;
    static constexpr std::int32_t kBoundingFlag = 0x10;

    explicit KRWorldModel(const ObjectInfo& info);
    // Reads one model record at the cursor. Throws std::runtime_error for counts out of range,
    // a model without vertices or faces, a bad animation block, or a record the file does not
    // hold whole. A refused record the file holds whole is still passed over (the cursor stands
    // after it, so the next record can be read); one cut short fails the cursor. Without
    // buildTextures the skin and sprite texels are passed over (their bounds checked) and make no
    // textures (both null).
    KRWorldModel(KRMapType mapType, KRByteCursor& cursor, bool buildTextures = true);
    ~KRWorldModel();

    // The model's object-info record.
    const ObjectInfo* getObjectInfo() const { return &m_info; }
    const std::vector<CarFace>& faces() const { return m_faces; }
    const std::vector<CarVertex>& vertices() const { return m_vertices; }   // engine units
    const KRTexture* skin() const { return m_skin.get(); }
    KRTexture* skin() { return m_skin.get(); }
    const KRTexture* sprite() const { return m_sprite.get(); }               // none on first-game maps
    const std::shared_ptr<KRAnimation>& animation() const { return m_animation; }
    bool isAnimated() const { return m_animation != nullptr; }
    // The named parts of the model (pivots in engine units) and their wind-sway rig, when the
    // parts make one.
    const std::vector<RscSubObject>& parts() const { return m_parts; }
    const std::shared_ptr<const KRBoneSway>& boneSway() const { return m_boneSway; }
    // The walls of a bounding model (flag 0x10) without foliage, in world units; null otherwise.
    const KRObjectFootprint* footprint() const { return m_footprint.get(); }
    bool hasBoundingBox() const { return (m_info.flags & kBoundingFlag) != 0; }
    // Paints per-vertex foliage weights from an RGBA8 image; the number of vertices painted
    // (none until the model has drawable geometry).
    int applyFoliageWeights(const std::uint8_t* pixels, int width, int height);

    // Share of opaque texels in the whole skin.
    float skinOpaqueShare = 0.0f;
    // Share of faces that are foliage (double-sided opacity faces).
    float foliageShare = 0.0f;
    // Render distance limit in tiles; negative = none.
    float maxRenderDistance = -1.0f;

private:
    void readObjectInfo(KRByteCursor& cursor);
    // Each consumes its block and gives the reason it refuses the record (empty when none).
    std::string readMesh(KRMapType mapType, KRByteCursor& cursor, bool buildTextures);
    void readParts(KRByteCursor& cursor, std::uint32_t count);
    void buildBoneSway();
    void buildFootprint();
    std::string readAnimation(KRByteCursor& cursor, bool build);

    ObjectInfo m_info;
    std::vector<CarFace> m_faces;
    std::vector<CarVertex> m_vertices;
    std::vector<RscSubObject> m_parts;
    std::shared_ptr<const KRBoneSway> m_boneSway;
    std::unique_ptr<KRObjectFootprint> m_footprint;
    std::unique_ptr<KRTexture> m_skin;
    std::unique_ptr<KRTexture> m_sprite;
    std::shared_ptr<KRAnimation> m_animation;
};
