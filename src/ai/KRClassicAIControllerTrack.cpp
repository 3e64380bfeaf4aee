// The walk debugging of the position step, switched on by the environment variable
// KR_WALKABLE_DEBUG: where a creature is and what it does, every 0.25 s; bodies found inside a
// building's walls, every 0.2 s; and the objects that stop a step, at most every 0.25 s.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "world/KRStructureFootprint.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

constexpr double kTrackSeconds = 0.25;
constexpr double kBreachSeconds = 0.2;
constexpr int kMoveReportEvery = 60;
constexpr float kBreachProbeRadius = 0.5f;

std::atomic<std::uint32_t> g_moveReports{0};

const char* crossingName(std::int32_t kind)
{
    static constexpr std::array<const char*, 5> kNames{"none", "sideways", "rising", "dropping", "through"};
    return kind >= 0 && kind < static_cast<std::int32_t>(kNames.size()) ? kNames[static_cast<std::size_t>(kind)] : "none";
}

} // namespace

bool KRClassicAIController::tracksWalking()
{
    return std::getenv("KR_WALKABLE_DEBUG") != nullptr;
}

std::string KRClassicAIController::feetPlace() const
{
    std::ostringstream text;
    text << config.name << " at (" << position.x << ", " << position.y - config.heightOffset << ", " << position.z << ")";
    return text.str();
}

void KRClassicAIController::trackWalking(float dx, float dz, double dt)
{
    if (g_moveReports.fetch_add(1, std::memory_order_relaxed) % kMoveReportEvery == 0) {
        reportToDebugWindow("Move: dx=" + std::to_string(dx) + " dz=" + std::to_string(dz) + " vspeed=" +
                            std::to_string(speed) + " pos=(" + std::to_string(position.x) + "," +
                            std::to_string(position.z) + ")");
    }
    if (!tracksWalking()) return;
    breachLogTimer += dt;
    if (breachLogTimer >= kBreachSeconds) {
        breachLogTimer = 0.0;
        reportWallBreach();
    }
    trackLogTimer += dt;
    if (trackLogTimer < kTrackSeconds) return;
    trackLogTimer = 0.0;
    std::cout << "[AITrack] " << feetPlace() << " state=" << static_cast<int>(state) << " phase=" << static_cast<int>(phase)
              << " toHunter=" << KRHeading::groundDistance(position, playerPosition) << " noway=" << noWayCount
              << " escaping=" << escaping << " fleeing=" << afraid << " afraid=" << afraidTimeMs << " target=("
              << targetPlace.x << ", " << targetPlace.z << ") id=" << uniqueId << " run=0 v=" << speed << "\n";
}

void KRClassicAIController::reportWallBreach() const
{
    const float feet = position.y - config.heightOffset;
    const WallBreach breach = findWallBreach(map.get(), resources.get(), {position.x, feet, position.z}, blockerHeight);
    if (breach.found) {
        std::cout << "[WallBreach] " << feetPlace() << " body " << feet << ".." << feet + blockerHeight << " inside #"
                  << breach.objectIndex << " at tile (" << breach.tile.x << ", " << breach.tile.y << ") walls "
                  << breach.wallBottom << ".." << breach.wallTop << " cell " << breach.runBottom << ".."
                  << breach.runTop << " onSurface=" << onSurface << " skipped=" << objectTestSkipped
                  << " state=" << static_cast<int>(state) << "\n";
    }
    if (!s_structure) return;
    const auto floor = s_structure->floorAt({position.x, position.z});
    if (floor && s_structure->bodyBlocked({position.x, position.z}, kBreachProbeRadius, *floor, blockerHeight)) {
        std::cout << "[WallBreach] " << feetPlace() << " inside the building's walls, state=" << static_cast<int>(state)
                  << "\n";
    }
}

void KRClassicAIController::reportWallBlock(const WorldObjectHit& hit, double dt)
{
    if (!hit.blocked || !tracksWalking()) return;
    wallLogTimer += dt;
    if (wallLogTimer < kTrackSeconds) return;
    wallLogTimer = 0.0;
    std::cout << "[WallBlock] " << feetPlace() << " by #" << hit.objectIndex << " " << crossingName(hit.enterKind)
              << " run " << hit.runBottom << ".." << hit.runTop << " feet " << hit.feetBefore << " -> " << hit.feetAt
              << " body " << blockerHeight << " state=" << static_cast<int>(state) << "\n";
}
