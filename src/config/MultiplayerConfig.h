// The "multiplayer" section, as far as merging mods reads it: whether this machine takes part in
// a session and whether it hosts it.
#pragma once
#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::MultiplayerConfig {
    bool enabled = false;
    bool host = false;

    // A network client: in a session, and not its host.
    bool isClient() const { return enabled && !host; }
    bool operator==(const MultiplayerConfig&) const = default;
};
