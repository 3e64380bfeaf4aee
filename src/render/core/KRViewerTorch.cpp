#include "render/core/KRViewerTorch.h"

#include "rhi/KRRhiDevice.h"

const KRViewerTorch::Source* KRViewerTorch::g_torch = nullptr;

void KRViewerTorch::apply(KRRhiShaderProgram& program, int unit)
{
    if (g_torch == nullptr) {
        program.setBool("enableFlashlight", false);
        return;
    }
    applySource(program, *g_torch, unit);
}

void KRViewerTorch::applySource(KRRhiShaderProgram& program, const Source& torch, int unit)
{
    constexpr float kDegreesToRadians = 3.14159f / 180.0f;
    program.setBool("enableFlashlight", true);
    program.setMat4("flashlightSpaceMatrix", torch.spaceMatrix);
    program.setVec3("flashlightPosition", torch.position);
    program.setVec3("flashlightDirection", torch.direction);
    program.setVec3("flashlightRight", torch.right);
    program.setFloat("flashlightBeamSeparation", torch.beamSeparation);
    program.setFloat("flashlightConvergence", torch.convergence);
    program.setFloat("flashlightConeAngle", torch.coneAngleDegrees * kDegreesToRadians);
    program.setFloat("flashlightOuterAngle", torch.outerAngleDegrees * kDegreesToRadians);
    program.setFloat("flashlightRange", torch.range);
    program.setFloat("flashlightBrightness", torch.brightness);
    program.setVec3("flashlightColor", torch.color);
    program.setInt("flashlightShadowMap", unit);
    if (torch.shadowMap != nullptr) {
        program.bindTexture("flashlightShadowMap", torch.shadowMap);
    }
}
