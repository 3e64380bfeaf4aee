// Where the head of a legacy clip rides: the mean over its frames of the highest point among the
// vertices of the front 15 % of the body (the lowest z). The swim waterline is drawn from it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

class KRSwimWaterline {
public:
    // data: frame after frame of vertex triplets (x, y, z) in 1/8 units. None when the counts are
    // not positive or the data is too short for them. The result is in model units.
    static std::optional<float> headTop(const std::vector<std::int16_t>& data, int frames, int vertices);
};
