// Which possessed creatures get a locomotion of their own and whose stamina is metered.
#pragma once
#include "ai/ICreatureLocomotion.h"

#include <string>

namespace locomotion {

class KRLocomotionFactory {
public:
    // Only walkers spend stamina; flight and swimming meter their own effort.
    static bool metersStamina(Kind kind);
    // Every creature may be played.
    static bool isPlayable(const std::string& creatureId);
};

} // namespace locomotion
