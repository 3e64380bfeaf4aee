#ifndef KR_VIEWER_TORCH_INCLUDED
#define KR_VIEWER_TORCH_INCLUDED
// The viewer's torch: two side lamps and a centre lamp aimed at one point ahead, each a stretched
// spot with a soft spill and a sharper core.
uniform bool enableFlashlight = false;
uniform vec3 flashlightPosition;
uniform vec3 flashlightDirection = vec3(0.0, 0.0, -1.0);
uniform float flashlightConeAngle = 0.436;
uniform float flashlightOuterAngle = 0.611;
uniform float flashlightRange = 800.0;
uniform float flashlightBrightness = 2.2;
uniform vec3 flashlightColor = vec3(1.0, 0.95, 0.85);
uniform vec3 flashlightRight = vec3(1.0, 0.0, 0.0);
uniform float flashlightBeamSeparation = 5.0;
uniform float flashlightConvergence = 170.0;
uniform float flashlightBeamPitch = -6.0;
uniform float flashlightCenterGain = 0.85;
uniform float flashlightVerticalStretch = 1.7;
uniform float flashlightCoreGain = 0.9;
uniform float flashlightCoreSharpness = 3.0;

// The strongest of the torch's three beams at a point, and the point's distance from that beam's lamp.
float krTorchBeam(vec3 worldPos, out float distanceToLamp)
{
    float pitch = radians(flashlightBeamPitch);
    vec3 forward = normalize(flashlightDirection);
    vec3 right = normalize(flashlightRight - forward * dot(flashlightRight, forward));
    vec3 up = cross(right, forward);
    vec3 aimed = normalize(forward * cos(pitch) + up * sin(pitch));
    vec3 target = flashlightPosition + aimed * flashlightConvergence;
    float cosInner = cos(flashlightConeAngle);
    float cosOuter = cos(flashlightOuterAngle);
    float best = 0.0;
    distanceToLamp = length(worldPos - flashlightPosition);
    for (int beam = 0; beam < 3; ++beam) {
        float offset = beam == 0 ? -1.0 : (beam == 1 ? 1.0 : 0.0);
        vec3 lamp = flashlightPosition + offset * flashlightBeamSeparation * right;
        vec3 axisDir = normalize(target - lamp);
        vec3 beamRight = normalize(cross(axisDir, up));
        vec3 beamUp = cross(beamRight, axisDir);
        vec3 toFragment = worldPos - lamp;
        vec3 local = vec3(dot(toFragment, beamRight), dot(toFragment, beamUp) / flashlightVerticalStretch,
                          dot(toFragment, axisDir));
        float cosAngle = local.z / max(length(local), 0.0001);
        float spill = clamp((cosAngle - cosOuter) / (cosInner - cosOuter), 0.0, 1.0);
        float core = pow(clamp((cosAngle - cosInner) / (1.0 - cosInner), 0.0, 1.0), flashlightCoreSharpness);
        float gain = beam == 2 ? flashlightCenterGain : 1.0;
        float factor = (spill + core * flashlightCoreGain) * gain;
        if (factor > best) {
            best = factor;
            distanceToLamp = length(toFragment);
        }
    }
    return best;
}
#endif
