// How a creature's motion trail looks: the ribbon that follows some of its model's vertices.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

struct KRMotionTrailStyle {
    bool enabled = true;
    std::vector<std::int32_t> vertices;   // model vertex indices the trail follows
    bool hasColor = false;
    glm::vec3 color{1.0f, 1.0f, 1.0f};    // each 0..1
    float width = 0.0f;                   // ribbon width, not below 0
    float lifetime = 0.0f;                // seconds a trail point lives, 0..5
    float opacity = 1.0f;                 // 0..4

    // The style of the record's "trail" object; the defaults when it is missing or no object.
    // A present key of the wrong type raises KRConfigTypeError naming "trail.<key>".
    static KRMotionTrailStyle fromArgs(const nlohmann::json& record);

    bool operator==(const KRMotionTrailStyle&) const = default;
};
