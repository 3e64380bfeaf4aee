// A routed grid of cells around one chased hunter: for every cell the terrain and up to three
// walkable surfaces stacked above it, where the hunter's trail went, and flow fields that tell a
// creature on any cell and surface which way to step toward the hunter. Built and routed by a
// KRWalkableSurfaceMap on a copy nobody else sees; once handed out it never changes, so the queries
// below may run from any number of threads at once.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

class KRWalkableSurfaceSnapshot {
public:
    static constexpr float kNoSurface = -1e9f;
    static constexpr float kFlowTrailStep = 8.0f;   // the least rise allowed along the trail
    static constexpr std::uint32_t kInferredSurface = 0xFFFFFFFFu;
    static constexpr std::uint8_t kUnrouted = 255;
    static constexpr int kLayers = 4;
    static constexpr int kModes = 3;
    static constexpr int kClasses = 3;
    // The eight directions, counter-clockwise from +x; the opposite of d is d ^ 4.
    static constexpr std::array<int, 8> kDx{1, 1, 0, -1, -1, -1, 0, 1};
    static constexpr std::array<int, 8> kDz{0, 1, 1, 1, 0, -1, -1, -1};
    static constexpr std::array<float, 8> kLen{1.0f, 1.41421f, 1.0f, 1.41421f, 1.0f, 1.41421f, 1.0f, 1.41421f};

    // One recorded rise of the hunter of more than 24 units from take-off to landing.
    struct TrailJump {
        std::int32_t fromCell = -1;
        std::int32_t fromLayer = 0;
        std::int32_t toCell = -1;
        std::int32_t toLayer = 0;
        float rise = 0.0f;
    };

    // A decoded flow entry: where the first step toward the goal leads.
    struct RouteStep {
        std::int32_t cell = -1;
        std::int32_t layer = 0;
        bool onSurface = false;
        bool leap = false;
        std::int32_t stride = 1;
        std::int32_t direction = 0;
    };

    float originX = 0.0f, originZ = 0.0f;
    float centreX = 0.0f, centreZ = 0.0f;
    float cellSize = 0.0f;
    std::int32_t width = 0, height = 0;
    std::vector<float> layer1Heights;
    std::vector<float> upperLayerHeights;        // layers 2 and 3 at 2·cell and 2·cell + 1
    std::vector<std::uint32_t> upperLayerIds;
    std::vector<float> terrainHeights;
    std::vector<std::uint8_t> wadeable;
    std::vector<std::uint8_t> steep;
    std::vector<std::uint32_t> layer1Ids;
    std::vector<std::uint8_t> layer1Clearance;
    std::vector<std::uint8_t> upperLayerClearance;
    std::array<std::array<std::array<std::vector<std::uint8_t>, kLayers>, kModes>, kClasses> flows;   // [class][mode][layer]
    std::int32_t goalCell = -1;
    std::int32_t goalLayer = 0;
    bool goalOnSurface = false;
    std::array<std::array<std::int32_t, kClasses>, kModes> routedCounts{};   // [mode][class]
    bool debug = false;
    std::vector<std::uint8_t> groundTrail;
    std::vector<std::uint8_t> layer1Trail;
    std::vector<std::uint8_t> upperLayerTrail;
    std::vector<float> trailRise;
    std::vector<TrailJump> trailJumps;
    std::vector<std::int32_t> trailJumpIndex;   // 4·cell + layer: the last jump starting there, or -1

    std::int32_t cellCount() const { return width * height; }
    std::int32_t cellIndexAt(float x, float z) const;
    std::int32_t layerAt(float x, float z, float y, float tolerance) const;
    float surfaceAt(float x, float z, int layer) const;
    float surfaceAtNear(float x, float z, float y) const;
    float surfaceNear(float x, float z, float y, float tolerance, float radiusCells) const;
    bool surfaceJoins(float x0, float z0, int layer0, float x1, float z1, int layer1) const;
    bool surfaceJoins(std::int32_t cell0, int layer0, std::int32_t cell1, int layer1) const;
    std::int32_t trailStepLayer(float x0, float z0, int layer0, float x1, float z1, float y1) const;
    bool nextStep(std::int32_t cell, int layer, int mode, RouteStep& step, int clearance) const;
    std::int32_t nearestRoutedCell(float x, float z, int layer, int radius, int mode, int clearance) const;
    std::int32_t nearestReachableRoutedCell(float x, float z, int mode, int clearance) const;
    bool nearestRoutedDirection(float x, float z, int layer, int radius, glm::vec2& direction, int mode,
                                int clearance) const;
    bool routeDirection(float x, float z, int layer, glm::vec2& direction, int lookAhead, int mode, int clearance,
                        std::int32_t* cellOut = nullptr) const;

    // The two changes made while a snapshot is built or routed, never after it is handed out.
    int addFloor(std::int32_t cell, float height, std::uint32_t surfaceId);
    void markTrail(std::int32_t cell, int layer);

    // Height and id of a surface layer (1..3) of a cell; kNoSurface and 0 when absent.
    float surfaceHeight(std::int32_t cell, int layer) const;
    std::uint32_t surfaceId(std::int32_t cell, int layer) const;
    void setSurface(std::int32_t cell, int layer, float height, std::uint32_t id);
    // The terrain for layer 0, else the surface.
    float nodeHeight(std::int32_t cell, int layer) const;
    bool trailMarked(std::int32_t cell, int layer) const;
    std::uint8_t clearanceOf(std::int32_t cell, int layer) const;
    // The layer (1..3) of the cell's surface nearest to y within limit, equal distances going to
    // the higher layer; 0 when none.
    int nearestLayer(std::int32_t cell, float y, float limit) const;
    const std::vector<std::uint8_t>& flow(int clearance, int mode, int layer) const;
    std::vector<std::uint8_t>& flow(int clearance, int mode, int layer);
    glm::vec2 cellCentre(std::int32_t cell) const;

private:
    bool gridCoordinates(float x, float z, float& gx, float& gz) const;
    // As nearestLayer, ignoring surfaces below floor.
    int nearestLayerAbove(std::int32_t cell, float y, float limit, float floor) const;
    float cornerBlend(float gx, float gz, float reference, float floor) const;
};
