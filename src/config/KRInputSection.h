// The reader of the configuration's "input" section: the preset, the look sensitivities, the
// pad's dead zone and the key bindings, read over the chosen preset.
#pragma once
#include <nlohmann/json_fwd.hpp>

struct KRInputConfig;

namespace KRInputSection {

// Applies the Modern preset, then reads the section of the whole document over it. Reports on
// standard output with the tag "[Config] "; a wrongly typed value raises KRConfigTypeError
// naming its key.
void read(const nlohmann::json& document, KRInputConfig& input);

// The section as written to config.json: always the preset and sensitivities, "bindings" only
// when some action has a binding.
nlohmann::json write(const KRInputConfig& input);

} // namespace KRInputSection
