#version 410 core
// Depth of instanced world objects for a shadow map. The wind and tremor displacement follows the
// world-object colour pass; with windStrength, tremorStrength and windInfluence at 0 (as every
// shadow pass sets them) the vertex stays where it is. A leaning tree leans here as it does in the
// colour pass, so its crown's shadow moves with it (no lean while uFlexCount is 0).
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 3) in float aFaceValue;
layout(location = 4) in mat4 aInstance;
layout(location = 10) in vec3 aSway;        // weight, phase, rate or rig part index
layout(location = 13) in vec2 aFoliagePart; // give, need

#include "lib/object_sway.glsl"
#include "lib/horizontal_rotation.glsl"
#include "lib/trunk_flex.glsl"

uniform mat4 lightSpaceMatrix;
uniform float uPushModelBase;
uniform float uPushModelSpan;

out vec2 vUV;
out float vFaceValue;
out float vSwayWeight;
#ifdef RAY_PREPASS
#define KR_RAY_PREPASS_VERTEX 1
#include "lib/ray_prepass.glsl"
#endif

void main()
{
    mat4 instance = aInstance;
    instance[0][3] = 0.0; // the colour pass keeps a fade value here
    vec3 local = aPos + krObjectSway(aPos, aSway);
    vec3 foot = (instance * vec4(0.0, uPushModelBase, 0.0, 1.0)).xyz;
    float up = clamp((local.y - uPushModelBase) / max(uPushModelSpan, 1e-3), 0.0, 1.0);
    vec4 world = vec4(krTrunkFlex((instance * vec4(local, 1.0)).xyz, foot, up, krTrunkFlexTilt(foot.xz)), 1.0);
    vUV = aUV;
    vFaceValue = aFaceValue;
    vSwayWeight = aSway.x;
#ifdef RAY_PREPASS
    krRayPrepassVertex(world.xyz);
#endif
    gl_Position = lightSpaceMatrix * world;
}
