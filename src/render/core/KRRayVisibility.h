// What the ray visibility phase traced for one camera, as the scene programs receive it: the sun
// and torch shadows, eight lamp transmissions, a reflection, and the prepass surface the rays left
// from. A record only points at textures; the phase owns them.
#pragma once
#include <cstdint>

#include <glm/mat4x4.hpp>

class KRRhiShaderProgram;
class KRRhiTexture;

class KRRayVisibility {
public:
    virtual ~KRRayVisibility() = default;
    virtual void bind(KRRhiShaderProgram& program) const;
    // Tells a program that no record applies.
    static void clear(KRRhiShaderProgram& program);

    KRRhiTexture* visibility = nullptr;      // red sun (or moon) shadow, green torch shadow; 0 lit
    KRRhiTexture* lampsA = nullptr;          // transmissions of lamps 0 to 3; 1 clear
    KRRhiTexture* lampsB = nullptr;          // lamps 4 to 7
    KRRhiTexture* prepassDepth = nullptr;
    KRRhiTexture* prepassPosition = nullptr; // absent in the water record
    KRRhiTexture* prepassNormal = nullptr;   // absent in the water record
    KRRhiTexture* reflection = nullptr;      // colour and hit distance; -1 miss, -2 off the stride grid, -3 no water
    std::int32_t reflectionStride = 1;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
};
