#include "ai/KRLocomotionFactory.h"

namespace locomotion {

bool KRLocomotionFactory::metersStamina(Kind kind)
{
    return kind == Kind::Ground;
}

bool KRLocomotionFactory::isPlayable(const std::string&)
{
    return true;
}

} // namespace locomotion
