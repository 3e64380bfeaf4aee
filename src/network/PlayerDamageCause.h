// Why a player was hurt, as the damage message carries it.
#pragma once
#include <cstdint>

namespace Network {

enum class PlayerDamageCause : std::uint8_t { Unknown = 0, Shot = 1, Melee = 2, Bite = 3, Crush = 4 };

} // namespace Network
