// The frame's held dynamic lights and the one selection of at most eight that every shader of the
// frame shares. Render thread only.
#pragma once
#include "render/core/KRLightSource.h"

#include <array>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRRhiShaderProgram;

class KRDynamicLights {
public:
    static constexpr int kMaxSelected = 8;

    static std::vector<KRLightSource> g_held;
    static bool g_dirty;
    static glm::vec3 g_cameraPos;
    static int g_count;
    static std::array<glm::vec3, kMaxSelected> g_pos;
    static std::array<glm::vec3, kMaxSelected> g_dir;
    static std::array<glm::vec3, kMaxSelected> g_color;
    static std::array<glm::vec4, kMaxSelected> g_params; // range, cos inner, cos outer, kind code

    // Keeps a light with positive intensity and range, its direction normalised (down -z without
    // length) and its outer cone at least 0.01 degrees wider than its inner one.
    static void add(KRLightSource light);
    // Empties the held list (the selection is kept until the next select after an add).
    static void clear();
    // Refreshes the selection when the held list changed since the last call.
    static void select();
    // Selects, then writes "numDynamicLights" and, when there are any, the four light arrays.
    static void writeSelection(KRRhiShaderProgram& program);
    // intensity x range / max(distance - range, 1).
    static float score(const KRLightSource& light, const glm::vec3& viewer);
};
