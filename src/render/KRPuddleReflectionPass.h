// What the rain pools on the ground mirror: one full-screen pass after the scene that blends, over
// ground covered by a pool, the environment probe, a traced ray where ray reflections are on (traced
// here, or read from the ray visibility record) and a screen-space trace of the scene. Without
// pools it runs once per program change, into a single pixel. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;
class TerrainRenderer;

class KRPuddleReflectionPass {
public:
    struct Frame {
        KRRhiTexture* sceneColour = nullptr;
        KRRhiTexture* sceneDepth = nullptr;
        KRRhiTexture* environment = nullptr;         // the probe's current cube map
        KRRhiTexture* environmentPrevious = nullptr; // the one it blends from
        float environmentMix = 1.0f;
    };

    KRPuddleReflectionPass(KRRhiDevice& device, std::filesystem::path shaderDirectory);
    ~KRPuddleReflectionPass();

    // The ray scene's generation + 1 while the terrain traces reflections, else 0.
    static std::int64_t programKey(const TerrainRenderer& terrain);
    ShaderProgram* pickProgram(TerrainRenderer& terrain);
    void run(TerrainRenderer& terrain, const Frame& frame);

private:
    void buildRayProgram(TerrainRenderer& terrain);
    void setUniforms(ShaderProgram& program, TerrainRenderer& terrain, const Frame& frame, bool active) const;
    void draw(ShaderProgram& program, bool active);

    KRRhiDevice& m_device;
    std::filesystem::path m_shaderDirectory;
    std::unique_ptr<ShaderProgram> m_plainProgram;
    std::unique_ptr<ShaderProgram> m_rayProgram;
    std::uint64_t m_boundGeneration = 0;
    std::int64_t m_lastKey = -1;
};
