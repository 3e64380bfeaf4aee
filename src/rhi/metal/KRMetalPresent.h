// Presents the OpenGL back end's extended-range frames through a Metal layer. This platform has no
// Metal: initialisation reports that and fails, so an extended-range OpenGL device is never made.
#pragma once

struct GLFWwindow;

class KRMetalPresent {
public:
    static bool init(GLFWwindow* window);
    static bool isActive() { return false; }
    static bool hasEDR() { return false; }
    static void shutdown() {}
};
