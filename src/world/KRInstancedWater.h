// The map's water surfaces, owned by the terrain renderer. Water is grouped into bodies (one
// level, fog colour and texture each); every water cell, and the ring of cells around the water,
// gives one instance of a shared unit quad, so a whole lake is one instanced draw, also split into
// 32 x 32 tile blocks that a view culls. Building from a map yields the per-cell underwater state
// (three floats a cell: level, wave weight, swell weight), the water map and underwater fog colour
// textures and the boxes the renderer tests for water in view. The object answers the water
// questions asked by world position.
#pragma once
#include "rhi/KRRhiTypes.h"
#include "world/KRWaterWaveField.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRRhiBuffer;
class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
struct Frustum;
struct KRWaterEntity;
class V2MapFile;
class V2MapRscFile;

class KRInstancedWater {
public:
    struct InstanceBlock {
        std::unique_ptr<KRRhiBuffer> buffer;
        std::uint32_t count = 0;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    struct ReflectionBlock {
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    struct WaterEntity {
        std::int32_t textureIndex = 0;
        float level = 0.0f;           // world height: the raw level times the map's height scale
        float transparency = 0.0f;
        std::int32_t rawLevel = 0;
        std::int32_t instanceCount = 0;
        std::unique_ptr<KRRhiBuffer> instanceBuffer;
        std::vector<InstanceBlock> blocks;
        glm::vec3 fogColor{0.0f};
        float minSurfaceOpacity = 0.0f;
    };
    struct WaterPlaneInfo {
        float level = 0.0f;
        float transparency = 0.0f;
        std::int32_t textureIndex = 0;
    };

    static constexpr int blockTiles = 32;
    static constexpr float blockHeightMargin = 140.0f;

    explicit KRInstancedWater(KRRhiDevice& device);
    ~KRInstancedWater();
    KRInstancedWater(const KRInstancedWater&) = delete;
    KRInstancedWater& operator=(const KRInstancedWater&) = delete;

    // Rebuilds everything from the map; returns the underwater state, three floats a map cell. On a
    // first-game map the bodies are found by level and texture in the resource file, which gains
    // a record for each body it did not hold yet.
    std::vector<float> build(const V2MapFile& map, V2MapRscFile* resources);
    // Builds again from the bound map (after water edits); empty and unchanged without one.
    std::vector<float> rebuild();
    // Releases all geometry and textures but the flow map and forgets the bodies.
    void cleanup();
    // The flow map from a grey image (kept across builds); false, with no flow map, when unreadable.
    bool loadFlowMapTexture(const std::string& path);

    // Every body's quads with one instanced draw each; the culled draw only the blocks in view.
    void render(KRRhiShaderProgram& program, const KRRhiFixedFunction& state);
    void renderCulled(KRRhiShaderProgram& program, const Frustum& frustum, const KRRhiFixedFunction& state);

    // The first body with quads above level 0; 0 and black without one.
    float getPrimaryWaterLevel() const;
    glm::vec3 getPrimaryWaterFogColor() const;
    // The body of the map cell under (x, z): none or one plane. On a first-game map, the body the
    // last build gave the cell (its own level and texture), not always the first one.
    std::vector<WaterPlaneInfo> getWaterPlanesAt(float x, float z) const;
    // The highest plane there; the lowest float without one.
    float getHighestWaterLevelAt(float x, float z) const;

    const std::string& flowMapPath() const { return m_flowMapPath; }
    const std::vector<WaterEntity>& entities() const { return m_entities; }
    const std::vector<ReflectionBlock>& reflectionBlocks() const { return m_reflectionBlocks; }
    std::int32_t totalInstances() const { return m_totalInstances; }
    glm::vec4 oceanBorders() const { return glm::vec4(0.0f); }   // no sea continues past the border yet
    KRRhiTexture* waterMapTexture() const { return m_waterMap.get(); }
    KRRhiTexture* underwaterFogColorTexture() const { return m_underwaterFogColor.get(); }
    KRRhiTexture* shoreDistanceTexture() const { return m_shoreDistance.get(); }
    KRRhiTexture* flowMapTexture() const { return m_flowMap.get(); }
    // Shore distances and wave weights of the last build.
    const KRWaterWaveField& waves() const { return m_waves; }

private:
    struct BuildGrids;

    void appendEntity(const KRWaterEntity& record, int index, bool logFogFromTexture);
    void classifyWaterVertices(BuildGrids& grids);
    int bodyOfWaterVertex(int x, int z, bool promoted);
    int promotedBody(int x, int z);
    int ensureEntity(int body);
    void recordWaterVertex(BuildGrids& grids, int x, int z, int body);
    static void spreadRing(BuildGrids& grids);
    void buildQuads(BuildGrids& grids);
    void buildReflectionBlocks(const BuildGrids& grids);
    void createEntityBuffers(const BuildGrids& grids);
    void createQuad();
    void createTextures(const BuildGrids& grids);
    void buildShoreDistances(BuildGrids& grids);
    void drawInstances(KRRhiShaderProgram& program, const KRRhiFixedFunction& state, KRRhiBuffer& instances,
                       std::uint32_t count);

    KRRhiDevice& m_device;
    const V2MapFile* m_map = nullptr;
    V2MapRscFile* m_resources = nullptr;
    std::vector<WaterEntity> m_entities;
    std::vector<ReflectionBlock> m_reflectionBlocks;
    std::vector<std::int16_t> m_bodyOfCell;   // of the last build's water cells, -1 elsewhere
    std::int32_t m_totalInstances = 0;
    std::unique_ptr<KRRhiBuffer> m_quadVertices, m_quadIndices;
    std::unique_ptr<KRRhiTexture> m_waterMap, m_underwaterFogColor, m_shoreDistance, m_flowMap;
    std::string m_flowMapPath;
    KRWaterWaveField m_waves;
};
