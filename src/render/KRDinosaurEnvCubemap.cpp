#include "render/KRDinosaurEnvCubemap.h"

#include "render/KREnvironmentProbe.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

void bindDinosaurEnvCubemap(ShaderProgram* program, bool reflectionsOn, const KREnvironmentProbe* probe,
                            KRRhiTexture* fallback)
{
    if (!program) {
        return;
    }
    KRRhiShaderProgram& native = *program->program;
    const bool use = probe && reflectionsOn && probe->hasCaptured();
    native.setBool("hasEnvCubemap", use);
    native.setInt("envCubemap", 10);
    native.bindTexture("envCubemap", use ? probe->currentCubemap() : fallback);
    native.setInt("envCubemapPrev", 12);
    native.bindTexture("envCubemapPrev", use ? probe->previousCubemap() : fallback);
    native.setFloat("envCubemapMix", use ? probe->blend() : 1.0f);
}
