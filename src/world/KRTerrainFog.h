// The map's ground fog as the fogged programs read it: up to 16 zones (colour, height limit,
// transparency, ceiling, ground level), the half-resolution R8 fog map (0 none, n zone n - 1), an
// R16F array of per-zone weights blurred over 4 fog cells (kept on the CPU too), the fog noise
// and flow images, and the zone and depth of the camera.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;
class V2MapFile;
class V2MapRscFile;

class KRTerrainFog {
public:
    static constexpr int maxZones = 16;
    static constexpr int blurRadius = 4;

    struct Zone {
        glm::vec3 color{1.0f};
        float limit = 10000.0f;
        float transparency = 10000.0f;
        float maxOpacity = 0.0f;
        float altitude = 15000.0f;
        float groundLevel = 0.0f;
    };

    KRTerrainFog(KRRhiDevice& device, V2MapFile& map, std::shared_ptr<V2MapRscFile> resources);
    ~KRTerrainFog();

    // The zone table, the fog map and the weights.
    void createFogMapTexture();
    void createFogWeightTexture();
    bool loadFogNoiseTextures(const std::string& noisePath, const std::string& flowPath);
    // Sends the fog state; without fieldsUnit (negative) the two noise images go to their units.
    void setupFogUniforms(KRRhiShaderProgram* program, bool bindNoise, int noiseUnit, int flowUnit, int fieldsUnit);
    int getFogIndexAtWorldPos(float x, float z) const;
    float sampleFogWeightCPU(int zone, float x, float z) const;
    void precomputeCameraFogData(const glm::vec3& camera);

    bool fogEnabled = false;
    bool fogSuppressed = false;   // programs are told there are no zones
    float fogNoiseStrength = 0.65f;
    float fogNoiseWorldScale = 1024.0f;
    float fogCeilingVariance = 24.0f;
    float fogCeilingWorldScale = 2048.0f;

    int numFogZones() const { return m_numZones; }
    const std::array<Zone, maxZones>& zones() const { return m_zones; }
    int cameraFogIndex() const { return m_cameraFogIndex; }
    float cameraZoneDepth() const { return m_cameraZoneDepth; }
    const std::vector<float>& fogWeightsCPU() const { return m_weightsCPU; }
    int fogMapWidth() const { return m_width; }
    int fogMapHeight() const { return m_height; }
    bool fogNoiseLoaded() const { return m_noiseLoaded; }
    KRRhiTexture* fogMap() const { return m_fogMap.get(); }
    KRRhiTexture* fogWeights() const { return m_weights.get(); }
    KRRhiTexture* fogFieldsArray() const { return m_fieldsArray.get(); }

private:
    struct Image {
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
    };

    void collectZones(std::vector<bool>& present, std::vector<double>& levelSums, std::vector<int>& samples);
    void describeZone(int zone, float groundLevel);
    std::vector<float> blurredMask(int zone) const;
    std::unique_ptr<KRRhiTexture> loadImage(const std::string& path, const char* name, Image& image);
    void sendZoneTable(KRRhiShaderProgram& program) const;
    bool bindFogFields(KRRhiShaderProgram& program, int fieldsUnit) const;

    KRRhiDevice& m_device;
    V2MapFile& m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
    std::array<Zone, maxZones> m_zones{};
    int m_numZones = 0;
    std::vector<std::uint8_t> m_cells;
    int m_width = 0, m_height = 0;
    std::vector<float> m_weightsCPU;
    std::unique_ptr<KRRhiTexture> m_fogMap, m_weights, m_noise, m_flow, m_fieldsArray;
    Image m_noiseImage, m_flowImage;
    bool m_noiseLoaded = false;
    int m_cameraFogIndex = -1;
    float m_cameraZoneDepth = 0.0f;
};
