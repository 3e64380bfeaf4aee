// The ground's ray-traced scene: acceleration structures built from the terrain's chunk meshes
// and ground meshes, against which the terrain, water and world objects trace shadows and
// reflections. The lighting side installs the factory that builds it; without one no scene is
// made and the ground keeps its shadow maps.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRGeometry;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
class KRRhiTopLevelAS;
class V2MapRscFile;

class KRTerrainRayScene {
public:
    // One mesh handed to the scene.
    struct Chunk {
        KRRhiBuffer* vertexBuffer = nullptr;
        std::uint32_t vertexStride = 0;   // 24 for shared-grid vertices, 40 otherwise
        std::uint32_t reserved = 0;
        std::uint32_t vertexCount = 0;
        KRRhiBuffer* indexBuffer = nullptr;
        std::uint32_t indexFormat = 0;    // 0 16-bit, 1 32-bit
        std::uint32_t indexCount = 0;
    };
    // Where a body offered to the creature structure stands this frame.
    struct CreaturePlacement {
        KRGeometry* geometry = nullptr; // the mesh whose current vertices are traced; null: no placement
        glm::mat4 transform{1.0f};
        bool externallyPosed = false;   // driven by a ragdoll pose: rebuilt whenever it is used
    };
    // A creature or remote player offered for this frame (the creature AI makes them).
    struct CreatureCaster {
        const void* body = nullptr;     // identity only: keys the cache
        glm::vec3 position{0.0f};
        // Fills the placement; with pose true also poses the mesh on the CPU. False: not placeable.
        std::function<bool(bool pose, CreaturePlacement&)> place;
    };
    // May throw a standard exception when the scene cannot be built.
    using Factory = std::function<std::unique_ptr<KRTerrainRayScene>(KRRhiDevice&, const std::vector<Chunk>&,
                                                                     const V2MapRscFile*)>;

    virtual ~KRTerrainRayScene() = default;

    // Grows by one per scene made in the process: programs bound to an older scene rebuild.
    const std::uint64_t generation;

    static void setFactory(Factory factory);
    // The factory's scene, or null without a factory.
    static std::unique_ptr<KRTerrainRayScene> create(KRRhiDevice& device, const std::vector<Chunk>& chunks,
                                                     const V2MapRscFile* resources);

    virtual KRRhiTopLevelAS* accelerationStructure() const = 0;   // null when the build made no geometry
    virtual KRRhiTopLevelAS* creatureStructure() const = 0;       // optional
    virtual KRRhiBuffer* cutoutBuffer() const = 0;
    virtual KRRhiTexture* alphaMasks() const = 0;
    virtual KRRhiTexture* colourTexture() const = 0;               // for reflections; optional
    // Binds what a program needs to trace against the scene.
    virtual void bindTo(KRRhiShaderProgram& program) = 0;
    // Re-poses the creature structure from the bodies within the radius of the viewer, once a
    // frame; a scene without a creature structure ignores it.
    virtual void updateCreatures(const std::vector<CreatureCaster>& casters, const glm::vec3& viewer, float radius);

protected:
    KRTerrainRayScene();
};
