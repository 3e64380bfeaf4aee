// How the frame lights the particles and motes drawn in the air: the sun's colour and strength and
// the shadow maps they are darkened by. The world lighting phase fills it once a frame.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRRhiTexture;

struct KRParticleLighting {
    glm::vec3 sunColor{1.0f};
    float sunLevel = 1.0f; // the sun's strength relative to full daylight, 0..1
    float shadowStrength = 0.0f;
    bool shadowsEnabled = false;
    KRRhiTexture* shadowMap = nullptr; // not owned
    glm::mat4 lightSpaceMatrix{1.0f};
    bool creatureShadowsEnabled = false;
    KRRhiTexture* creatureShadowMap = nullptr; // not owned
    glm::mat4 creatureLightSpaceMatrix{1.0f};
};
