// The JSON form of locomotion recipes and weapon grips. Readers lay an object over a base record;
// a wrongly typed member raises KRConfigTypeError naming `path` and the key.
#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "player/core/KRLocomotionRecipe.h"

namespace KRLocomotionRecipeJson {

// The base with the grip members the object names replaced; a non-object gives the base.
KRGripSpec parseGrip(const nlohmann::json& value, const KRGripSpec& base, const std::string& path = "grip");
nlohmann::json gripToJson(const KRGripSpec& grip);

KRLocomotionRecipe parse(const nlohmann::json& value, const KRLocomotionRecipe& base, const std::string& path);
// With fullForm off, clip slots that are empty are left out.
nlohmann::json toJson(const KRLocomotionRecipe& recipe, bool fullForm);

} // namespace KRLocomotionRecipeJson
