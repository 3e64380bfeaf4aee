// The collision body of a walking player: an upright capsule standing on the player's feet,
// answering questions put to the map's physics query scene. A player controller owns the one
// installed in it; controllers without a body discard it.
#pragma once

class ICapsuleCollision {
public:
    virtual ~ICapsuleCollision() = default;
};
