#include "rhi/KRRhiDevice.h"

void KRRhiImGui::setPlatformLayer(PlatformLayer layer)
{
    platform.newFrame = std::move(layer.newFrame);
    platform.shutdown = std::move(layer.shutdown);
}
