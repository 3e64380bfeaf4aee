// What a mod changes about weapons and models it does not own: weapon patches and HD material
// maps (with an optional stance recipe) for spawns, weapons or model files.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/KRPathUtilities.h"

// A patch of an existing weapon.
struct ConfigWeaponOverride {
    std::string target;         // weapon id
    nlohmann::json patch;       // the member without "overrides", paths rewritten
    std::string modPath;        // the patching mod's folder

    bool operator==(const ConfigWeaponOverride&) const = default;
};

// HD material maps for a spawn or weapon ("target") or for a model file ("model").
struct ConfigMaterialOverride {
    std::string target;                     // spawn id or weapon reference; empty for a model entry
    std::string model;                      // resolved model path; empty for a target entry
    KRPathUtilities::SidecarOverrides sidecars;
    std::optional<nlohmann::json> stance;   // the stance clip recipe object, as given
    std::string modFolder;

    bool operator==(const ConfigMaterialOverride&) const = default;
};
