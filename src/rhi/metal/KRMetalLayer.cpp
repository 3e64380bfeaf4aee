#include "rhi/metal/KRMetalLayer.h"

#include <cstdio>

void KRMetalLayer::configure(KRMtlLayer& layer, const std::shared_ptr<KRMtlDevice>& device, KRMtlPixelFormat pixelFormat,
                             const char* colourSpace, bool wantEDR, bool* edrGranted)
{
    bool granted = false;
    layer.setDevice(device);
    layer.setPixelFormat(pixelFormat);
    layer.setFramebufferOnly(true);
    if (colourSpace)
        layer.setColourSpace(colourSpace);
    layer.setOpaque(true);
    if (wantEDR)
        granted = requestEDR(layer);
    if (edrGranted)
        *edrGranted = granted;
}

bool KRMetalLayer::requestEDR(KRMtlLayer& layer)
{
    if (layer.preferHighDynamicRange()) {
        std::printf("[Metal] EDR via preferredDynamicRange = CADynamicRangeHigh\n");
        return true;
    }
    if (layer.wantExtendedDynamicRangeContent()) {
        std::printf("[Metal] EDR via wantsExtendedDynamicRangeContent\n");
        return true;
    }
    std::printf("[Metal] no EDR opt-in available on this macOS; values above white will clip\n");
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
