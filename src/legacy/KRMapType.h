// The layout and size of a legacy map, as the map's configuration names it.
#pragma once

enum KRMapType : int {
    KRMapTypeV2 = 0,      // the second game's layout, 1024 tiles a side (any other name)
    KRMapTypeV1 = 1,      // "V1": the first game's layout, 512 tiles a side
    KRMapTypeMega = 2,    // "Mega": 2048 tiles a side
    KRMapTypeMega2x = 3,  // "Mega2x": 4096 tiles a side
    KRMapTypeSmall = 4,   // "Small": 256 tiles a side
    KRMapTypeMedium = 5,  // "Medium": 512 tiles a side, second-game layout
};
