// Ties a GLFW window to a Metal layer and sets layers up. This platform attaches no layer to a
// window and its display headroom is 1.0 (SDR); configure and requestEDR act on whatever layer the
// installed Metal implementation gives.
#pragma once
#include <memory>

#include "rhi/metal/KRMetalApi.h"

struct GLFWwindow;
struct CAMetalLayer;

class KRMetalLayer {
public:
    // Sets the layer up for a device, pixel format and colour space (null keeps the layer's), opaque
    // and framebuffer-only; asks for extended dynamic range when wanted. edrGranted (may be null)
    // tells whether it was granted.
    static void configure(KRMtlLayer& layer, const std::shared_ptr<KRMtlDevice>& device, KRMtlPixelFormat pixelFormat,
                          const char* colourSpace, bool wantEDR, bool* edrGranted);
    // Opts in to extended dynamic range the first way the layer knows; false, with a log line, when
    // it knows neither.
    static bool requestEDR(KRMtlLayer& layer);
};

// The window's Metal layer; null here, with a log line.
CAMetalLayer* krGlfwAttachMetalLayer(GLFWwindow* window);
// How far above SDR white the window's screen can go; at least 1.0.
float krGlfwWindowHeadroom(GLFWwindow* window);
