// The map editor's tile flags made visible: NOWAY cells, spawn points, optionally steep and
// blocked cells, and the overlay's trophy slots, each a short vertical line in its kind's colour
// standing on the ground near the camera. Scanned on demand (after binding and after flag
// edits), drawn each editor frame.
#pragma once
#include "world/KRTerrainModificationSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRRhiBuffer;
class KRRhiDevice;
class ShaderProgram;
class V2MapFile;

class KRFlagRenderer {
public:
    enum class TileFlagType : std::int32_t { NoWay = 0, SpawnPoint = 1, Steep = 2, Blocked = 3, TrophySlot = 4 };
    using TrophySlotData = KRTerrainModificationSystem::TrophySlotData;

    struct FlagMarker {
        float tileX = 0.0f, tileZ = 0.0f;
        glm::vec3 position{0.0f};   // the line's base: the tile anchor on the ground (plus a slot's offsets)
        TileFlagType type = TileFlagType::NoWay;
        glm::vec4 color{1.0f};
        std::string label;
        float rotation = 0.0f;      // a trophy slot's
    };

    static constexpr float kLineBase = 0.5f;    // above the ground
    static constexpr float kLineTop = 32.0f;
    static constexpr float kLabelHeight = 34.0f;

    KRFlagRenderer();
    ~KRFlagRenderer();
    KRFlagRenderer(const KRFlagRenderer&) = delete;
    KRFlagRenderer& operator=(const KRFlagRenderer&) = delete;

    // Builds the marker program from shaderDirectory/flag_marker.vs and .fs; false (logged) when it fails.
    bool initialize(KRRhiDevice& device, const std::string& shaderDirectory);
    void createBuffers();
    void cleanup();
    void bind(std::shared_ptr<V2MapFile> map);   // forgets the markers; no scan
    void scanFlags();
    glm::vec4 getColorForType(TileFlagType type) const;
    std::string getLabelForType(TileFlagType type) const;
    // The lines of the markers within maxDistance of the camera, measured on the ground plane.
    void render(const glm::mat4& projectionView, const glm::vec3& cameraPos, float maxDistance);
    // The markers' labels on ImGui's foreground layer, 2 units over the lines' tops, fading from
    // half the distance on (inside an ImGui frame).
    void renderLabels(const glm::mat4& projection, const glm::mat4& view, const glm::vec3& cameraPos, float screenWidth,
                      float screenHeight, float maxDistance);

    void addTrophySlot(const TrophySlotData& slot);
    void removeTrophySlot(int x, int z);
    void clearTrophySlots() { trophySlots.clear(); }
    bool hasTrophySlotAt(int x, int z) const { return getTrophySlotAt(x, z) != nullptr; }
    const TrophySlotData* getTrophySlotAt(int x, int z) const;

    KRRhiDevice* device = nullptr;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<ShaderProgram> program;
    std::vector<FlagMarker> markers;
    std::unique_ptr<KRRhiBuffer> lineBuffer;
    bool initialized = false;
    bool showNoWay = true, showSpawnPoints = true, showSteep = false, showBlocked = false, showTrophySlots = true;
    std::vector<TrophySlotData> trophySlots;

private:
    void addMarker(int x, int z, TileFlagType type, float offsetX = 0.0f, float offsetZ = 0.0f, float rotation = 0.0f);
};
