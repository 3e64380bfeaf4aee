// The frame's lightning flash as lit surfaces see it: written by the frame loop, read by shaders.
#pragma once
#include <glm/vec3.hpp>

struct KRLightningLight {
    static float g_intensity;   // 0..1
    static glm::vec3 g_worldDir; // towards the flash
    static glm::vec3 g_color;
};
