// The frame's sun as the sky and the lighting see it: written by the frame loop before anything is
// drawn, read by every pass of the frame.
#pragma once
#include <glm/vec3.hpp>

struct KRAirlight {
    static glm::vec3 g_sunWorldDir; // towards the sun
    static glm::vec3 g_sunColor;
};
