// Replaces the mesh of a map's world-object models by glTF models that a map sidecar or a mod
// names in its object overrides. Only what the mesh determines is rebuilt (collision radii,
// canopy, sway, rig, far quad, skin); placements, overrides and sounds stay on the object index.
// A model file is loaded only from the game's folders: the base folder, the mods folder and the
// user's maps folder.
#pragma once
#include "mods/core/KRObjectOverride.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KRGLTFModel;
class KRWorldModel;
class PathResolver;
class V2MapRscFile;

class KRWorldModelReplacement {
public:
    using Overrides = std::unordered_map<std::int32_t, KRObjectOverride>;
    static constexpr int kSkinSide = 256;

    // Rebuilds the model from the glTF model's meshes at the scale; false (the model unchanged)
    // when it has no whole triangle. The skin comes from the first base colour texture, else the
    // model keeps its own. label names the model in the log.
    static bool replaceMesh(KRWorldModel& model, const KRGLTFModel& replacement, float scale, const std::string& label);
    // Applies the overrides that name a model; how many models were replaced. An override whose
    // model is missing, refused by the folder rule or unreadable keeps the legacy mesh (logged).
    static int applyAll(V2MapRscFile& resources, const Overrides& overrides, const PathResolver& resolver);
    // Whether a model file may be loaded: no ".." element, and inside one of the game's folders
    // once links are resolved. False with the reason.
    static bool isAllowedModelPath(const std::string& path, const PathResolver& resolver, std::string& reason);
    // An RGBA8 picture reduced to 256 x 256 legacy texels: each the mean of its source rectangle
    // (at least one pixel), opaque above half alpha, else 0.
    static std::vector<std::uint16_t> reduceToSkin(const std::vector<std::uint8_t>& rgba, int width, int height);
};
