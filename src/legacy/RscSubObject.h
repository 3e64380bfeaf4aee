// One part (sub-object) of a world-object model in a map's resource file: its name, pivot and
// parent part. Vertices name their part through their owner number.
#pragma once
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

struct RscSubObject {
    std::string name;
    glm::vec3 pivot{0.0f};       // engine coordinates
    std::int32_t parent = -1;    // index of the parent part, −1 none
    std::int32_t extra = 0;      // the record's second 16-bit field, kept as read
};
