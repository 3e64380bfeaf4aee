// A chase scene for the walkable surface tests: the generated lake map with, around a point on its
// dry ground, world-object boxes in a real physics world: a low deck east of the point, a roof 30
// above the deck north of it (reachable only by leaping up from the deck), a narrow deck west
// (clearance 1 at its middle) and four decks stacked 12 apart south. Boxes are 1 unit thick and
// their edges lie between cell centres of a snapshot built around the point. Header-only.
#pragma once
#include "ai/KRWalkableSurfaceMap.h"
#include "physics/KRPhysicsWorld.h"
#include "support/CreatureMapRig.h"

#include <chrono>
#include <thread>
#include <vector>

namespace krtest {

class ChaseSceneRig {
public:
    static constexpr float kDeckRise = 4.0f;
    static constexpr float kRoofRise = 34.0f;
    static constexpr float kStackSpacing = 12.0f;

    ChaseSceneRig()
    {
        map = rig.load(CreatureTestWorld::Map::Water);
        origin = CreatureMapRig::tileCentre(40.0f, 40.0f) - glm::vec3(8.0f, 0.0f, 8.0f);
        origin.y = map->getHeightAtWorldPosition(origin);
        deck(12, 52, -20, 20, kDeckRise);                   // east: cells 2..6 by -2..2
        deck(12, 52, 20, 44, kRoofRise);                    // north of it: cells 2..6 by 3..5
        deck(-52, -28, -20, 20, kDeckRise);                 // west: cells -6..-4 by -2..2
        for (int level = 1; level <= 4; ++level) deck(-12, 12, -52, -28, kStackSpacing * float(level));
    }

    // A point of the scene, in units from the origin, at a height above its ground.
    glm::vec3 at(float dx, float dz, float rise = 0.0f) const { return origin + glm::vec3(dx, rise, dz); }

    KRWalkableSurfaceMap::Dependencies dependencies() const
    {
        return {&physics, map.get(), rig.resources().get(), false, {}};
    }

    // The hunter's walk from the origin east onto the deck, then a leap up onto the roof.
    std::vector<KRWalkableSurfaceMap::TrailSample> hunterTrail() const
    {
        const auto s = [&](float dx, float dz, float rise, bool onSurface, bool jumping) {
            const glm::vec3 p = at(dx, dz, rise);
            return KRWalkableSurfaceMap::TrailSample{p.x, p.z, p.y, onSurface, jumping};
        };
        return {s(0, 0, 0, false, false),         s(8, 0, 0, false, false),          s(16, 0, kDeckRise, true, false),
                s(24, 0, kDeckRise, true, false), s(24, 8, kDeckRise, true, false),  s(24, 16, kDeckRise, true, false),
                s(24, 20, 15, false, true),       s(24, 22, 30, false, true),        s(24, 24, kRoofRise, true, false),
                s(32, 32, kRoofRise, true, false)};
    }

    // Drives a map with the hunter standing at p until its first routed snapshot is in; returns the
    // number of probing frames the build took.
    static int buildAround(KRWalkableSurfaceMap& surfaces, const glm::vec3& p, bool onSurface, double& now)
    {
        int frames = 0;
        do {
            surfaces.update(p, onSurface, false, now, true, 192);
            now += 1.0 / 30.0;
            ++frames;
        } while (surfaces.building());
        waitForRouting(surfaces, p, onSurface, now);
        return frames;
    }

    // Polls the map without probing until no routing is in flight.
    static void waitForRouting(KRWalkableSurfaceMap& surfaces, const glm::vec3& p, bool onSurface, double& now)
    {
        while (surfaces.routingInFlight()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            surfaces.update(p, onSurface, false, now, true, 0);
        }
    }

    CreatureMapRig rig;
    std::shared_ptr<V2MapFile> map;
    KRPhysicsWorld physics;
    glm::vec3 origin{0.0f};

private:
    void deck(float x0, float x1, float z0, float z1, float top)
    {
        const glm::vec3 centre = at(0.5f * (x0 + x1), 0.5f * (z0 + z1), top - 0.5f);
        physics.addStaticBox(centre, {0.5f * (x1 - x0), 0.5f, 0.5f * (z1 - z0)}, KRPhysicsWorld::kStaticGroup, -1);
    }
};

} // namespace krtest
