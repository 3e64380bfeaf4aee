// One static world object (a glTF model) that the "objects" section places on the map in
// addition to the legacy map's own objects.
#pragma once
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

struct ConfigStaticObject {
    enum PositionType : std::int32_t { Xyz = 0, Ground = 1, Water = 2 };
    enum Shape : std::int32_t { Mesh = 0, Box = 1, Solid = 2 };

    nlohmann::json source;              // the entry as written
    std::string file;                   // resolved model path
    std::int32_t positionType = Xyz;
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec3 rotation{0.0f};           // degrees; a single number turns about the vertical axis
    float windInfluence = 0.0f;
    float heightOffset = 0.0f;
    std::string animation;
    bool collisionEnabled = false;
    std::int32_t collisionShape = Mesh;
    bool blocksMovement = true;
    bool blocksShots = true;
    bool blocksAI = true;
    std::string material = "default";

    bool operator==(const ConfigStaticObject&) const = default;
};
