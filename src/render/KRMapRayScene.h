// The ray-query scene of one map: a static structure of the terrain chunks and every placement of
// every world model (with the records, alpha masks and colours that let a ray be cut by leaves and
// colour what it hits), and a small creature structure of the bodies near the viewer, re-posed
// each frame from a cache. Only a device that traces rays gives structures. Main thread, except
// the posing calls, which may run on a worker pool.
#pragma once
#include "render/core/KRTerrainRayScene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRGeometry;
class KRRhiBottomLevelAS;
class KRWorldModel;
struct KRRhiGeometryDesc;
struct KRRhiInstance;

class KRMapRayScene final : public KRTerrainRayScene {
public:
    // Runs body(i) for i in [0, count), possibly on workers; the scene poses through it.
    using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

    static constexpr unsigned kCreatureCapacity = 48;
    static constexpr std::size_t kAlwaysPosed = 8;
    static constexpr std::size_t kMostPosed = 16;
    static constexpr std::size_t kMostNewEntries = 6;
    static constexpr int kMaskSide = 256;
    static constexpr int kColourSide = 128;

    // Throws what the device throws.
    KRMapRayScene(KRRhiDevice& device, const std::vector<Chunk>& chunks, const V2MapRscFile* resources);
    ~KRMapRayScene() override;

    // The factory the terrain renderer builds its scene through.
    static void install();
    // Where posing runs with three or more bodies to pose; empty: on the calling thread.
    static void setPoseRunner(ParallelFor runner);

    void updateCreatures(const std::vector<CreatureCaster>& casters, const glm::vec3& viewer, float radius) override;

    // Whether shadow rays sample the sun's disc: with a continuous day from dusk halfway to day
    // on, otherwise at every hour but night.
    static bool softShadows();

    KRRhiTopLevelAS* accelerationStructure() const override { return m_scene.get(); }
    KRRhiTopLevelAS* creatureStructure() const override { return m_creatureScene.get(); }
    KRRhiBuffer* cutoutBuffer() const override { return m_cutoutRecords.get(); }
    KRRhiTexture* alphaMasks() const override { return m_alphaMasks.get(); }
    KRRhiTexture* colourTexture() const override { return m_modelColours.get(); }
    void bindTo(KRRhiShaderProgram& program) override;

    // What the build made, for the log line and for tests.
    struct Counts {
        int chunks = 0;
        int models = 0;
        int placements = 0;
        int maskLayers = 0;
        int colourLayers = 0;
    };
    const Counts& counts() const { return m_counts; }
    const std::vector<glm::vec4>& records() const { return m_records; }
    std::size_t cachedCreatures() const { return m_creatures.size(); }
    unsigned creatureInstances() const { return m_creatureInstanceCount; }

private:
    struct Model {
        std::unique_ptr<KRRhiBuffer> positions;
        std::unique_ptr<KRRhiBuffer> opaqueFaces;
        std::unique_ptr<KRRhiBuffer> cutoutFaces;
        std::unique_ptr<KRRhiBottomLevelAS> bottomLevel;
        const KRWorldModel* source = nullptr;
        std::uint32_t firstRecord = 0;
    };
    struct Creature {
        std::unique_ptr<KRRhiBuffer> positions;
        std::unique_ptr<KRRhiBuffer> faces;
        std::unique_ptr<KRRhiBottomLevelAS> bottomLevel;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        std::uint64_t lastPosedFrame = 0;
        bool usedThisFrame = false;
    };
    struct Candidate;

    void buildTerrain(const std::vector<Chunk>& chunks);
    void buildModel(const KRWorldModel& model);
    int appendColourLayer(const KRWorldModel& model);
    void appendMaskLayer(const KRWorldModel& model);
    void buildTextures();
    void buildScenes();

    std::vector<Candidate> nearestCandidates(const std::vector<CreatureCaster>& casters, const glm::vec3& viewer,
                                             float radius) const;
    void markRebuilds(std::vector<Candidate>& candidates) const;
    void placeAll(std::vector<Candidate>& candidates) const;
    bool addCreatureInstance(Candidate& candidate, std::size_t& newEntries, std::vector<KRRhiInstance>& instances);

    KRRhiDevice& m_device;
    std::unique_ptr<KRRhiBottomLevelAS> m_terrainBottomLevel;
    std::vector<Model> m_models;
    std::unique_ptr<KRRhiTopLevelAS> m_scene;
    std::unordered_map<const void*, Creature> m_creatures;
    std::uint64_t m_creatureFrame = 0;
    std::unique_ptr<KRRhiTopLevelAS> m_creatureScene;
    unsigned m_creatureInstanceCount = 0;
    std::unique_ptr<KRRhiBuffer> m_cutoutRecords;
    std::unique_ptr<KRRhiTexture> m_alphaMasks;
    std::unique_ptr<KRRhiTexture> m_modelColours;
    std::vector<glm::vec4> m_records;
    std::vector<std::uint8_t> m_maskData;
    std::vector<std::uint8_t> m_colourData;
    Counts m_counts;
};
