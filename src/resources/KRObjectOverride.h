// A per-object override of a map's world objects, from a map sidecar or a mod: drawing
// distance, hiding, sway, rig, yielding, a replacement model and the movement sound set.
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "world/KRFoliageSoundSet.h"

struct KRObjectOverride {
    float maxRenderDistance = -1.0f;    // drawing distance in map tiles; negative: not set
    bool hidden = false;                // the object is not drawn
    std::int32_t sway = -1;             // -1 not set, 0 off, 1 on
    std::int32_t rig = -1;              // -1 not set, 0 off, 1 on
    std::int32_t yield = -1;            // -1 not set, 0 off, 1 on: gives way to bodies
    std::string model;                  // replacement model file; empty: not set
    float modelScale = 160.0f;          // scale of the replacement model
    KRFoliageSoundSet movementSounds;   // played when something moves through the object

    // Fills `target` and `index` from an object with an integer "index"; false leaves both untouched.
    static bool parse(const nlohmann::json& value, KRObjectOverride& target, std::int32_t& index);
    // Lays a later override over this one.
    void merge(const KRObjectOverride& later);
    // The settings that are set, each part beginning with a space (" hidden maxDist=12.500000 tiles").
    std::string describe() const;

    bool operator==(const KRObjectOverride&) const = default;
};
