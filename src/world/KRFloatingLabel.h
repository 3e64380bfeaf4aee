// Short texts floating over world points (the editor's flag and direction labels): projected
// onto the screen, faded with distance and drawn on ImGui's foreground layer over a one-pixel
// black shadow.
#pragma once
#include <cstdint>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRFloatingLabel {
public:
    struct Colour {
        std::uint8_t r = 255, g = 255, b = 255;
        float alphaScale = 255.0f;   // the text's alpha byte at full strength
    };

    // Pixels from the top left, or nothing when the point lies behind the camera or outside the view volume.
    static std::optional<glm::vec2> project(const glm::mat4& projectionView, const glm::vec3& point, float screenWidth,
                                            float screenHeight);
    // Full strength up to half the reach, then falling linearly to 0.2 at the reach, and 0.2 beyond.
    static float fade(float distance, float reach);
    // Centred on the screen point: the shadow one pixel right and down (alpha fade × 200), then the text.
    static void draw(const char* text, const glm::vec2& screen, float fade, const Colour& colour);
};
