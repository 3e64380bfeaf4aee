#include "rhi/metal/KRMetalLayer.h"

#include <cstdio>

void KRMetalLayer::configure(CAMetalLayer* layer, void*, unsigned long, const char*, bool wantEDR, bool* edrGranted)
{
    bool granted = false;
    if (wantEDR)
        granted = requestEDR(layer);
    if (edrGranted)
        *edrGranted = granted;
}

bool KRMetalLayer::requestEDR(CAMetalLayer*)
{
    std::printf("[Metal] no EDR opt-in available on this system; values above white will clip\n");
    return false;
}

CAMetalLayer* krGlfwAttachMetalLayer(GLFWwindow*)
{
    std::printf("[Metal] no content view to attach the layer to\n");
    return nullptr;
}

float krGlfwWindowHeadroom(GLFWwindow*)
{
    return 1.0f;
}
