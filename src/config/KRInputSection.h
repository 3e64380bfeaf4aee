// The reader of the configuration's "input" section: the preset, the look sensitivities, the
// pad's dead zone and the key bindings, read over the chosen preset.
#pragma once
#include <nlohmann/json_fwd.hpp>

struct KRInputConfig;

namespace KRInputSection {

// Applies the Modern preset, then reads the section of the whole document over it. Reports on
// standard output with the tag "[Config] "; a wrongly typed scalar throws the JSON type error.
void read(const nlohmann::json& document, KRInputConfig& input);

} // namespace KRInputSection
