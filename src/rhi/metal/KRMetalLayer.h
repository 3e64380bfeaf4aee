// Ties a GLFW window to a Metal layer. This platform has no Metal layer: no window gets one, extended
// dynamic range is never granted and the display headroom is 1.0 (SDR).
#pragma once

struct GLFWwindow;
struct CAMetalLayer;

class KRMetalLayer {
public:
    // Sets the layer up for a device, pixel format and colour space; edrGranted (may be null) tells
    // whether extended dynamic range was granted.
    static void configure(CAMetalLayer* layer, void* device, unsigned long pixelFormat, const char* colourSpace,
                          bool wantEDR, bool* edrGranted);
    static bool requestEDR(CAMetalLayer* layer);
};

// The window's Metal layer; null here, with a log line.
CAMetalLayer* krGlfwAttachMetalLayer(GLFWwindow* window);
// How far above SDR white the window's screen can go; at least 1.0.
float krGlfwWindowHeadroom(GLFWwindow* window);
