// The guest's picture of the host's creatures: one entity per creature the host has announced,
// keyed by the creature's id. For now only its table is here, for the classic radar to read; the
// replication that fills it from the host's messages comes with the creature replication.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

class KRRemotePlayerController;

class KRNetworkAIReplica {
public:
    struct Entity {
        std::shared_ptr<KRRemotePlayerController> body;   // reports where the creature is
        std::int16_t kindIndex = -1;                      // the creature kind, negative for none
        bool dead = false;
        bool shownOnRadar = true;
    };
    using Table = std::map<std::uint64_t, Entity>;

    virtual ~KRNetworkAIReplica() = default;
    virtual const Table& entities() const = 0;
};
