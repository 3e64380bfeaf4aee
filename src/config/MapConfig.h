// The "map" section and what the map's sidecar file adds to it: the legacy map and resource
// files, layout type, name, time of day, sky and clouds, density, modes, texture splatting,
// routes, the tower and cave blocks, authored segments, the intro cinematic and object overrides.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/KRGameConfigurationRecords.h"
#include "mods/core/KRObjectOverride.h"
#include "world/core/KRMapSegment.h"

#include "legacy/KRMapType.h"

// The layout named exactly (case-sensitive); V2 for any other text.
KRMapType krMapTypeFromString(const std::string& name);
// The name written for a layout; "V2" for any value outside 1 to 5.
const char* krMapTypeName(std::int32_t type);

struct KRGameConfigurationRecords::MapConfig {
    enum TimeOfDay : std::int32_t { Day = 0, Dusk = 1, Night = 2 };
    enum CloudMode : std::int32_t { NoClouds = 0, TextureClouds = 1, GeneratedClouds = 2 };

    // A named path over map tiles.
    struct Route {
        std::vector<std::pair<std::int32_t, std::int32_t>> waypoints; // tile x, y
        bool closed = true;             // runs back from the last waypoint to the first

        bool operator==(const Route&) const = default;
    };

    // A generated multi-floor building, with an optional hand-laid single-floor plan.
    struct Tower {
        struct Plan {
            struct Door {
                std::int32_t side = 0;  // 0 west, 1 east, 2 north, 3 south
                float along = 0.5f;     // position along that side, 0 to 1

                bool operator==(const Door&) const = default;
            };
            bool present = false;
            std::int32_t cells = 2;     // cells per side
            float cellSize = 40.0f;
            float raise = 1.0f;
            float doorWidth = 11.0f;
            float doorHeight = 0.0f;
            float height = 31.0f;
            std::string wall = "veneer";
            std::string floor = "parquet";
            std::string ceiling = "flat";
            std::string leaf;
            std::vector<Door> doors;
            std::optional<std::pair<float, float>> start;
            std::int32_t facing = 0;    // 0 west, 1 east, 2 north, 3 south
            std::int32_t lampCorner = 1; // 0 nw, 1 ne, 2 sw, 3 se
            float lampGain = 1.5f;
            float lampRange = 100.0f;

            bool operator==(const Plan&) const = default;
        };
        bool enabled = false;
        std::uint64_t seed = 1;
        std::int32_t topFloor = 100;
        std::int32_t startFloor = 100;
        std::int32_t rooms = 16;        // rooms per side of a floor
        float roomSize = 128.0f;        // world units
        float originX = 0.0f;           // map tile where the tower stands
        float originY = 0.0f;
        std::int32_t introFloor = 0;
        Plan plan;

        bool operator==(const Tower&) const = default;
    };

    // A generated multi-level cave. -1 in textures, kinds and interior light means "not given".
    struct Cave {
        bool enabled = false;
        std::uint64_t seed = 1;
        std::int32_t levels = 16;
        std::int32_t startLevel = 1;
        float extent = 2048.0f;         // world units a side
        float top = 4400.0f;            // height of level 1
        float band = 240.0f;
        float originX = 0.0f;           // map tile of the cave
        float originY = 0.0f;
        bool mouthPresent = false;
        float mouthX = 0.0f;
        float mouthY = 0.0f;
        float heading = 0.0f;
        std::int32_t rockTexture = -1;
        std::int32_t floorTexture = -1;
        std::int32_t basaltTexture = -1;
        float mineShare = -1.0f;        // kind shares, normalised to sum 1
        float limestoneShare = -1.0f;
        float lavaShare = -1.0f;
        float interiorLight = -1.0f;

        bool operator==(const Cave&) const = default;
    };

    std::int32_t type = 0;              // a KRMapType value
    std::string mapPath;                // resolved "map"
    std::string rscPath;                // resolved "rsc"
    std::string map;                    // as written
    std::string rsc;                    // as written
    std::string name = "Unnamed Island";
    std::int32_t timeOfDay = Day;
    std::string sky = "flat";
    std::int32_t clouds = GeneratedClouds;
    std::vector<std::string> cloudLayers;
    std::uint32_t cloudSeed = 0;
    float visibility = 1.0f;
    float dawnFogIntensity = 0.0f;      // set by the time-of-day presets only; no key of its own
    std::int32_t maxDensity = 2048;     // creature density limit, 0 to 8192
    float ambientDensity = 1.0f;        // 0 to 4
    bool trophyMode = false;
    bool editorMode = false;
    std::string overridesPath;          // resolved "overrides"
    std::string overrides;              // as written
    std::string activeSpawnGroup;
    std::map<std::string, Route> routes;
    Tower tower;
    Cave cave;
    std::vector<KRMapSegment::Segment> segments;
    nlohmann::json cinematic;           // the sidecar's intro cinematic object, or null
    bool weatherOverride = false;       // the last sidecar application found a weather block
    bool textureSplatting = false;
    bool wideObjectIndex = false;
    std::array<std::int32_t, 4> splatLayers{-1, -1, -1, -1};
    float splatBlendWidth = 0.5f;       // tiles, 0 to 1
    float splatSharpAngle = 50.0f;      // degrees, 0 to 180; 0 or less: off
    std::map<std::int32_t, std::vector<std::int32_t>> splatRules; // texture -> exempt neighbours
    std::unordered_map<std::int32_t, KRObjectOverride> objectOverrides; // by world-object index

    bool operator==(const MapConfig&) const = default;
};
