#include "player/KRLocomotionFactory.h"

#include "ai/KRFlightLocomotion.h"
#include "ai/KRSwimLocomotion.h"
#include "player/DinoAvatarTuning.h"

namespace locomotion {

std::unique_ptr<ICreatureLocomotion> KRLocomotionFactory::forTuning(const DinoAvatarTuning& tuning)
{
    switch (tuning.locomotionKind()) {
    case Kind::Flight:
        return std::make_unique<KRFlightLocomotion>(tuning.flight, tuning.walkClip);
    case Kind::Swim:
        return std::make_unique<KRSwimLocomotion>(tuning.swim);
    case Kind::Ground:
        break;
    }
    return nullptr;
}

bool KRLocomotionFactory::metersStamina(Kind kind)
{
    return kind == Kind::Ground;
}

bool KRLocomotionFactory::isPlayable(const std::string&)
{
    return true;
}

} // namespace locomotion
