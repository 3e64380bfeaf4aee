#include "platform/window/KRScreenFrame.h"

#include "rhi/KRRhiDevice.h"

void krClearScreenPass(KRRhiDevice& device, const char* label, float r, float g, float b, float a)
{
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {r, g, b, a};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = label;
    KRRhiCommandList& commands = device.cmd();
    commands.beginPass(pass);
    commands.endPass();
}

void krBeginScreenFrame(KRRhiDevice& device, float r, float g, float b, float a)
{
    krClearScreenPass(device, "Screen frame", r, g, b, a);
}
