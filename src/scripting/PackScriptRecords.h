// What a pack and its script exchange: the senses the pack script director hands a pack brain,
// the shots and gunshots a member queued between ticks, and the orders the brain answers with.
// Bearings are compass degrees (0 toward -z, 90 toward +x), distances are tiles on the flat.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace scripting {

struct PackEvent {
    enum class Kind : std::uint8_t { Shot = 0, Gunshot = 1 };
    Kind kind = Kind::Shot;        // a bullet reached the member, or the member heard a shot
    std::uint64_t member = 0;
    float bearing = 0.0f;          // from the member to the shooter or to where the shot was fired
    float distance = 0.0f;
    float damage = 0.0f;           // hit points taken; 0 for a hit that did nothing
    bool killed = false;
};

struct PackOrder {
    enum Mode : std::uint8_t { Classic = 0, Attack = 1, Move = 2 };
    std::uint8_t mode = Classic;
    float bearing = 0.0f;          // from the prey to the move point
    float distance = 0.0f;         // from the prey to the move point
    bool run = true;               // move at a run rather than a walk
    float stopAt = 1.0f;           // the animal mills within this of the point once there
};

using PackOrders = std::vector<std::pair<std::uint64_t, PackOrder>>;

struct PackMemberSense {
    std::uint64_t id = 0;
    bool leader = false;
    float health = 0.0f;           // of its maximum, 0..1
    bool engaged = false;          // in its active state
    float preyBearing = 0.0f;      // from the prey to this animal
    float preyDistance = 0.0f;
    float leaderBearing = 0.0f;    // from the leader to this animal
    float leaderDistance = 0.0f;
    float facing = 0.0f;           // where it looks
    bool arrived = false;          // within reach of its move point
    std::string order;             // "classic", "attack" or "move"
};

struct PackSenses {
    double now = 0.0;
    float dt = 0.0f;
    bool engaged = false;          // the leader is in its active state
    bool hasPrey = false;          // there is a hunter the leader is after
    float preyDistance = 0.0f;     // from the leader to the prey
    float preyBearing = 0.0f;      // from the leader to the prey
    float preySpeed = 0.0f;        // tiles a second
    bool preyCrouched = false;
    std::vector<PackMemberSense> members;  // the living members, the leader first
};

} // namespace scripting
