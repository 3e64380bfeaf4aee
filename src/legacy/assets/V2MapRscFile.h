// The resource file (.RSC) of one map and everything it yields for a session: the terrain
// textures, the world-object models, the skies and their colours, the fog zones, the random
// and ambient sounds with their ambient areas, and the water bodies. Loaded once, then read;
// only the registered water, the area timers and the random-sound generator change later.
#pragma once
#include "legacy/RscAmbientArea.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRAudioSource;
class KRGeneratedClouds;
class KRRhiDevice;
class KRRhiTexture;
class KRTerrainTextureSet;
class KRByteCursor;
class KRTexture;
class KRWorldModel;
class V2MapFile;
class V2Sky;
enum class KRMapType : std::int32_t;
namespace libZQ2 {
class Sound;
}

// One fog zone of a map (20 bytes in the file).
struct RscFogZone {
    std::int32_t rgb = 0;       // packed colour: red bits 0-7, green 8-15, blue 16-23
    float altitude = 0.0f;      // zone ceiling in raw height units
    std::int32_t danger = 0;    // 1 = lethal fog
    float transparency = 1.0f;
    float hlimit = 0.0f;        // height limit
};

// One water body of a map (16 bytes in the file).
struct KRWaterEntity {
    std::int32_t textureIndex = 0;
    std::int32_t level = 0;     // surface level in raw height units
    float transparency = 0.0f;
    std::int32_t fogColor = 0;  // packed colour: red bits 0-7, green 8-15, blue 16-23

    // The same body: equal texture and level.
    bool sameAs(const KRWaterEntity& other) const
    {
        return textureIndex == other.textureIndex && level == other.level;
    }
};

class V2MapRscFile {
public:
    // Limits of the file's counts; larger (or negative) counts refuse the file.
    static constexpr std::int32_t kMaxTextures = 4096;
    static constexpr std::int32_t kMaxModels = 4096;
    static constexpr std::int32_t kMaxFogZones = 1024;
    static constexpr std::int32_t kMaxSounds = 1024;
    static constexpr std::int32_t kMaxWaterBodies = 256;
    static constexpr int kTextureSide = 128;
    static constexpr int kSkySide = 256;
    static constexpr int kSoundRate = 22050;
    static constexpr int kFirstGameWaterSlots = 24;

    // Whether a loaded file builds its images: the converted terrain textures with their atlas
    // and texture array, the world models' skins and sprites, the skies and the starfield; on by
    // default. Off, every texel and sky image is still read or passed over with its bounds
    // checked (terrainPixels() keeps the terrain textures) but there are no textures, skies or
    // starfield, for programs that only check resource files (set before loading).
    static bool s_buildImages;

    // An empty resource set, filled through the setters (tests, editors).
    V2MapRscFile();
    // Loads the file at path (found in any letter case). device: the render device, which must be
    // the one textures upload to (KRTexture::setDevice; std::invalid_argument otherwise);
    // rootFolder: the game's base folder; hdFolder: the map's HD folder or empty. Throws
    // std::runtime_error for a missing file or a count out of range and std::ios_base::failure for
    // a file cut short; the message is printed first.
    V2MapRscFile(KRRhiDevice& device, KRMapType mapType, const std::string& path, const std::string& rootFolder,
                 const std::string& hdFolder = {}, float terrainRelief = 1.0f, bool seamBorders = false);
    // Loads the bytes of a resource file (name: named in messages) as above.
    V2MapRscFile(KRRhiDevice& device, KRMapType mapType, std::span<const std::uint8_t> bytes, const std::string& name,
                 const std::string& rootFolder, const std::string& hdFolder = {}, float terrainRelief = 1.0f,
                 bool seamBorders = false);
    ~V2MapRscFile();
    V2MapRscFile(const V2MapRscFile&) = delete;
    V2MapRscFile& operator=(const V2MapRscFile&) = delete;

    void setFogZones(std::vector<RscFogZone> zones);
    void setWaterBodies(std::vector<KRWaterEntity> bodies);
    void setWorldModels(std::vector<std::unique_ptr<KRWorldModel>> models);

    // Textures: 0 the atlas, i + 1 terrain texture i; null outside the list.
    KRTexture* getTexture(int index) const;
    int getTextureCount() const { return m_textureCount; }
    // Tiles per row of the atlas.
    int getTextureAtlasWidth() const { return m_atlasWidth; }
    static constexpr int getAtlasTileWidth() { return 128; }
    static constexpr int getAtlasTilePadding() { return 32; }
    // The converted terrain textures: chains, CPU copies and the GPU array.
    KRTerrainTextureSet& terrainTextures() { return *m_terrain; }
    const KRTerrainTextureSet& terrainTextures() const { return *m_terrain; }
    // The render device the file's GPU resources live on.
    KRRhiDevice* getDevice() const { return m_device; }
    // Recreates the GPU array when it is missing (main thread only).
    void ensureTextureArrayOnMainThread(KRRhiDevice& device);
    const std::vector<glm::vec3>& getTextureAverageColors();
    // The terrain textures' legacy pixels, 128 × 128 each, in file order.
    const std::vector<std::vector<std::uint16_t>>& terrainPixels() const { return m_terrainPixels; }

    int getWorldModelCount() const;
    // The model of an object index, or null outside 0 .. count - 1 and for a refused record.
    KRWorldModel* getWorldModel(int index) const;
    // The largest reach of any model's wall footprint (0 with none). Measured on the main thread
    // whenever the models change (updateMaxFootprintReach), so any thread may read it.
    float getMaxFootprintReach() const { return m_maxFootprintReach.load(std::memory_order_relaxed); }
    // Measures the reach again; the main thread calls it after the models' footprints change.
    void updateMaxFootprintReach();
    // HD textures and foliage weights of the world objects from the HD folder ("OBJ%03zu…").
    void attachHDObjectTextures();
    void attachFoliageWeights();

    // The sky of a time of day: 1 dawn, 2 night when the map has them; otherwise the day sky.
    // Null only for a resource set made empty.
    V2Sky* getDaySky() const { return m_daySky.get(); }
    V2Sky* getSkyForTimeOfDay(int timeOfDay) const;
    // The star sky texture shared by the skies; null without its file.
    KRRhiTexture* getStarfield() const { return m_starfield.get(); }
    // Installs the cloud mode (0 none, 1 texture, 2 generated) on the skies; in mode 2 the
    // generated clouds are made from the layer names (empty: the default stack) or given them.
    void setCloudMode(int mode, const std::vector<std::string>& layerNames, float renderScale, std::uint32_t seed,
                      float temporalBlend);
    int getCloudMode() const { return m_cloudMode; }
    KRGeneratedClouds* getGeneratedClouds() const { return m_generatedClouds.get(); }
    glm::vec4 getFadeColor() const;
    glm::vec4 getDawnFadeColor() const;
    static glm::vec4 getNightFadeColor() { return {10.2f, 12.75f, 22.95f, 1.0f}; }

    // The fog zone; an index outside the list logs and gives the nearest one (a default
    // record when there is none).
    const RscFogZone& getFog(int index) const;
    int getFogCount() const { return static_cast<int>(m_fogZones.size()); }
    int getWaterCount() const;
    // The water body; an index outside the list logs and gives the nearest one.
    const KRWaterEntity& getWater(int index) const;
    // Adds a body unless one of the registered ones is the same.
    void registerDynamicWater(const KRWaterEntity& entity);
    // Index of the same body among the registered ones; -1 when none.
    int findMatchingWater(const KRWaterEntity& entity) const;

    // Sounds and ambient areas.
    const std::vector<std::shared_ptr<libZQ2::Sound>>& randomSounds() const { return m_randomSounds; }
    int getAmbientAreaCount() const { return static_cast<int>(m_areas.size()); }
    const RscAmbientArea* getAmbientArea(int area) const;
    // Ambient volume ÷ 128 within 0 … 2; 1 outside the areas.
    float getAmbientAreaVolumeScale(int area) const;
    // The area's acoustic environment; 0 outside the areas.
    std::uint32_t getAmbientEnvironment(int area) const;
    // The area's ambient loop; throws std::out_of_range outside the areas.
    std::shared_ptr<KRAudioSource> getAmbientAudio(int area) const;

    // Random sounds of the area the listener is in, called each frame; an area outside the
    // list is ignored (not ready, no sound).
    void updateRandomSoundTimer(int area, double elapsedSeconds);
    bool isRandomSoundReady(int area) const;
    void resetRandomSoundTimer(int area);
    // A source for a random row of the area, placed around the listener; null when the area has
    // no row to play (at night, timeOfDay 2, only rows without flags play).
    std::shared_ptr<KRAudioSource> getRandomAudioFromPool(int area, int timeOfDay, const glm::vec3& listener,
                                                          const V2MapFile* map, float range);
    // Makes the random choices repeatable.
    void seedRandomSounds(std::uint32_t seed);

    // The area environment's name ("Generic" … "Underwater", else "Unknown").
    static const char* environmentName(std::uint32_t environment);

private:
    // The settings of a load before anything is read; checks the device.
    V2MapRscFile(KRRhiDevice& device, KRMapType mapType, const std::string& rootFolder, const std::string& hdFolder,
                 float terrainRelief, bool seamBorders);
    void read(std::span<const std::uint8_t> bytes, const std::string& name);
    void readHeader(KRByteCursor& cursor);
    void readTerrainTextures(KRByteCursor& cursor);
    void convertTerrainTextures();
    void createTextureArray();
    void readWorldModels(KRByteCursor& cursor);
    void readSkies(KRByteCursor& cursor);
    std::unique_ptr<V2Sky> readSky(KRByteCursor& cursor, int colourTriple);
    void loadStarfield();
    void readFogZones(KRByteCursor& cursor);
    void readRandomSounds(KRByteCursor& cursor);
    void readAmbientAreas(KRByteCursor& cursor);
    void readWaterBodies(KRByteCursor& cursor);
    std::shared_ptr<libZQ2::Sound> readSound(KRByteCursor& cursor, const char* name, const char* label, int index);
    // A countdown uniform in [f/2, 3f/2) seconds, in milliseconds (capped at the int range).
    std::int32_t drawTimerMs(std::int32_t frequency);
    void logAreaAtLoad(int index, const RscAmbientArea& area, std::int32_t frequency) const;
    RscAmbientArea* area(int index);
    std::uint32_t nextParkMiller(std::uint32_t state) const;
    bool firstGame() const;

    KRRhiDevice* m_device = nullptr;
    KRMapType m_mapType{};
    std::string m_rootFolder;
    std::string m_hdFolder;
    float m_terrainRelief = 1.0f;
    bool m_seamBorders = false;
    std::string m_shaderFolder;

    std::int32_t m_textureCount = 0;
    std::array<std::int32_t, 9> m_skyColours{};     // dawn, day, night RGB (first game: day only)
    std::array<std::int32_t, 9> m_secondColours{};  // kept as read
    std::vector<std::vector<std::uint16_t>> m_terrainPixels;
    std::unique_ptr<KRTerrainTextureSet> m_terrain;
    int m_atlasWidth = 0;
    std::vector<std::unique_ptr<KRTexture>> m_textures;
    std::vector<std::unique_ptr<KRWorldModel>> m_worldModels;
    std::atomic<float> m_maxFootprintReach{0.0f};
    // The skies draw with the starfield and the generated clouds, so those outlive them.
    std::unique_ptr<KRRhiTexture> m_starfield;
    std::unique_ptr<KRGeneratedClouds> m_generatedClouds;
    int m_cloudMode = 1;
    std::unique_ptr<V2Sky> m_dawnSky;
    std::unique_ptr<V2Sky> m_daySky;
    std::unique_ptr<V2Sky> m_nightSky;
    std::vector<std::uint8_t> m_reservedBlock;      // 16384 bytes kept as read
    std::vector<RscFogZone> m_fogZones;
    std::vector<std::shared_ptr<libZQ2::Sound>> m_randomSounds;
    std::vector<std::shared_ptr<libZQ2::Sound>> m_ambientSounds;
    std::vector<std::shared_ptr<KRAudioSource>> m_ambientSources;
    std::vector<RscAmbientArea> m_areas;
    std::vector<KRWaterEntity> m_waterBodies;
    std::size_t m_registeredWater = 0;
    std::mt19937 m_random;
    std::uint32_t m_soundPlacementState = 1;        // Park-Miller state, 1 … 2^31 - 2
};
