// How every world object of one index of a map's object table is drawn and behaves: drawing
// distance, hiding, wind sway, rig, yielding to bodies, a replacement model and the sounds of
// moving through it. Read from "objectOverrides" elements of map sidecars and mods.
#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "world/core/KRFoliageSoundSet.h"

class KRWorldModel;

struct KRObjectOverride {
    float maxRenderDistance = -1.0f;    // map tiles; negative: not set
    bool hidden = false;
    std::int32_t sway = -1;             // -1 not set, 0 off, 1 on
    std::int32_t rig = -1;              // -1 not set, 0 off, 1 on
    std::int32_t yield = -1;            // -1 not set, 0 off, 1 on: gives way to bodies
    std::string model;                  // replacement model file; empty: not set
    float modelScale = 160.0f;          // meaningful only with model
    KRFoliageSoundSet movementSounds;   // sounds of moving through the object

    // Fills the fields present with their accepted types and the object index; false (nothing
    // touched) when the value is not an object with an integer "index".
    static bool parse(const nlohmann::json& value, KRObjectOverride& override, std::int32_t& index);
    // Lays a later override over this one: every field the later one sets wins.
    void merge(const KRObjectOverride& later);
    // Applies the drawing and behaviour settings that are set to a world-object model (the
    // replacement model is applied separately, before these).
    void applyTo(KRWorldModel& model) const;
    // The settings that are set, each part beginning with a space, for the log.
    std::string describe() const;

    bool operator==(const KRObjectOverride&) const = default;
};
