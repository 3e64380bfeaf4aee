// The layout and size of a legacy map, as the map's configuration names it.
#pragma once
#include <cstdint>

enum class KRMapType : std::int32_t {
    V2 = 0,      // the second game's layout, 1024 tiles a side (any other name)
    V1 = 1,      // "V1": the first game's layout, 512 tiles a side
    Mega = 2,    // "Mega": 2048 tiles a side
    Mega2x = 3,  // "Mega2x": 4096 tiles a side
    Small = 4,   // "Small": 256 tiles a side
    Medium = 5,  // "Medium": 512 tiles a side, second-game layout
};
