// The intro cinematic of a session, laid together from the game's "cinematic" section, the
// serving mod's opening cinematic and the map's own.
#pragma once
#include <nlohmann/json_fwd.hpp>

namespace KRIntroLayers {

// The base with each non-empty overlay applied as a merge patch (its "groups" left out; new
// "keyframes" without a "duration" drop the old duration). Null when the result is switched off
// or has no keyframes.
nlohmann::json resolve(const nlohmann::json& base, const nlohmann::json& firstOverlay, const nlohmann::json& secondOverlay);

} // namespace KRIntroLayers
