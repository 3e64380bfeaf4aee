#include "render/core/KRRayVisibility.h"

#include "rhi/KRRhiDevice.h"

void KRRayVisibility::clear(KRRhiShaderProgram& program)
{
    program.setBool("useRayVisibility", false);
}
