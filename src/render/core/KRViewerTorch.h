// The viewer's own flashlight as shaders receive it. The world lighting phase points g_torch at the
// frame's flashlight while it is on, and at nothing otherwise.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRRhiShaderProgram;
class KRRhiTexture;

class KRViewerTorch {
public:
    // The flashlight as the shadow manager keeps it.
    struct Source {
        glm::mat4 spaceMatrix{1.0f};
        glm::vec3 position{0.0f};
        glm::vec3 direction{0.0f, 0.0f, -1.0f};
        glm::vec3 right{1.0f, 0.0f, 0.0f};
        float beamSeparation = 0.0f;
        float convergence = 0.0f;
        float coneAngleDegrees = 0.0f;
        float outerAngleDegrees = 0.0f;
        float range = 0.0f;
        float brightness = 0.0f;
        glm::vec3 color{1.0f};
        KRRhiTexture* shadowMap = nullptr;
    };

    static const Source* g_torch;

    // Sets the flashlight inputs of the program; its shadow map goes to the given texture unit.
    static void apply(KRRhiShaderProgram& program, int unit);
    // The same inputs from a given flashlight, which is on.
    static void applySource(KRRhiShaderProgram& program, const Source& torch, int unit);
};
