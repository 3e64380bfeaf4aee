// The state label the debug overlay floats over a creature.
#include "ai/KRClassicAIController.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace {

const char* stateShortName(AIState state)
{
    switch (state) {
    case AIState::PASSIVE:
        return "PASSIVE";
    case AIState::ACTIVE:
        return "CHASE";
    case AIState::DETECT_TRIGGER:
        return "DETECT";
    case AIState::DAMAGE_ABORT:
        return "DMG_ABT";
    }
    return "?";
}

const char* yesNo(bool value) { return value ? "Y" : "n"; }

} // namespace

std::string KRClassicAIController::buildDebugOverlayString() const
{
    std::ostringstream text;
    text << spawnName;
    if (packId >= 0 && packSlot > 0) {
        text << " [F" << packSlot << "]";
    } else if (packId >= 0 && packSlot == 0) {
        text << " [LEAD]";
    }
    const float tiles = std::hypot(playerPosition.x - position.x, playerPosition.z - position.z) / tileLength();
    text << std::fixed << std::setprecision(1);
    text << "\nstate=" << stateShortName(state) << "  vspd=" << speed << "  hp=" << static_cast<int>(health) << "/"
         << static_cast<int>(maxHealth);
    text << "\nNoWay=" << noWayCount << "  esc=" << yesNo(escaping) << "/L" << escapeLevel
         << "  afraid=" << afraidTimeMs / 1000;
    text << "\navoid=" << yesNo(avoiding) << "  side=" << detourSide << "  retrig=" << detourRepeatCount;
    text << "\nipt=" << yesNo(routingViaWaypoint) << "  blocked=" << blockedChecks
         << "  fmTgt=" << yesNo(formationTargetActive);
    text << "\ndist=" << tiles << "t";
    return text.str();
}
