// The reader and writer of the configuration's "multiplayer" section (without the avatar members)
// and the host session keys that the host dialog patches into a configuration file.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include "config/MultiplayerConfig.h"

namespace KRMultiplayerSection {

using MultiplayerConfig = KRGameConfigurationRecords::MultiplayerConfig;

// The host session values saved beside the multiplayer section.
struct HostSessionExtras {
    float aiAggression = 1.0f;
    float aiSensitivity = 1.0f;
    bool engagementEnabled = true;
};

// Reads the document's "multiplayer" object over the record; nothing when there is none. A
// wrongly typed value read with a default raises KRConfigTypeError naming its key; a port outside
// 1 to 65535 is refused with a "[Config] " message and the port's default is kept.
void read(const nlohmann::json& document, MultiplayerConfig& multiplayer);

// The section as the configuration writes it: the fixed members, the host session rules, the
// saved presets and the trusted lists when they are not empty.
nlohmann::json write(const MultiplayerConfig& multiplayer);

// Patches the host session keys into a configuration document: the rules, the saved presets,
// "maxPlayers", "voiceChat", "voiceRange" and "mapRotationMinutes" of "multiplayer",
// "difficulty"."aiAggression" and "aiSensitivity", and "engagement"."enabled"; objects that are
// missing are made.
void patchHostSession(nlohmann::json& document, const MultiplayerConfig& multiplayer, const HostSessionExtras& extras);

} // namespace KRMultiplayerSection
