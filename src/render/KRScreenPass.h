// What every full-screen pass of the post chain shares: colour targets of a given size, passes
// that clear them, and the full-screen quad drawn with depth and blending off.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <memory>

class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class ShaderProgram;

class KRScreenPass {
public:
    // A texture and the target that draws into it.
    struct Target {
        std::unique_ptr<KRRhiTexture> texture;
        std::unique_ptr<KRRhiRenderTarget> target;
    };

    // A sampled colour texture (clamp to edge, one level, allocated empty) and its target; either
    // is null when the device refuses it.
    static Target makeColourTarget(KRRhiDevice& device, int width, int height, KRRhiFormat format, bool linear,
                                   const char* label);
    // Begins a pass on the target clearing every colour attachment to transparent black.
    static void beginCleared(KRRhiDevice& device, KRRhiRenderTarget* target, int colourAttachments, const char* label);
    // Draws the device's full-screen quad with the program: depth test and write off, no blending,
    // no culling.
    static void drawQuad(KRRhiDevice& device, ShaderProgram& program);
};
