// Which locomotion a playable creature gets when possessed, whose stamina is metered and which
// creatures may be played.
#pragma once
#include "ai/ICreatureLocomotion.h"

#include <memory>
#include <string>

struct DinoAvatarTuning;

namespace locomotion {

class KRLocomotionFactory {
public:
    // Flight for flyers (falling back to the walk clip), swimming for water creatures that do
    // not wade, none for walkers.
    static std::unique_ptr<ICreatureLocomotion> forTuning(const DinoAvatarTuning& tuning);
    // Only walkers spend stamina; flight and swimming meter their own effort.
    static bool metersStamina(Kind kind);
    // Every creature may be played.
    static bool isPlayable(const std::string& creatureId);
};

} // namespace locomotion
