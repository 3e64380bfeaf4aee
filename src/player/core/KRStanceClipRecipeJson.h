// The JSON form of a stance clip recipe, read over a base record; a wrongly typed member raises
// KRConfigTypeError naming `path` and the key.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "player/core/KRStanceClipRecipe.h"

namespace KRStanceClipRecipeJson {

KRStanceClipRecipe parse(const nlohmann::json& value, const KRStanceClipRecipe& base, const std::string& path);
// With fullForm off, empty clip names and empty lists are left out.
nlohmann::json toJson(const KRStanceClipRecipe& recipe, bool fullForm);

} // namespace KRStanceClipRecipeJson
