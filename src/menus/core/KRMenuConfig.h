// Menu configuration documents: mod overlays laid over a base menu document.
#pragma once
#include <nlohmann/json_fwd.hpp>

namespace KRMenuConfig {

// The base with the overlay merged in: objects member by member, arrays of objects matched by their
// string "id" (unmatched overlay elements appended), any other value replaced by the overlay's.
nlohmann::json deepMergeJson(const nlohmann::json& base, const nlohmann::json& overlay);

} // namespace KRMenuConfig
