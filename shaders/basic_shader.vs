#version 410 core
// Props and world objects: posed like creatures, without tessellation, swaying in the wind and
// shaking with the ground's tremor. Plants are parted and laid over by the bodies pushing through
// them and trees lean away from heavy ones. A world object's far sprite is drawn with the same
// program, its quad turned into the placement's cross.
#include "lib/model_vertex.glsl"
#include "lib/model_pose.glsl"
#include "lib/object_sprite.glsl"
#include "lib/object_sway.glsl"
#include "lib/horizontal_rotation.glsl"
#include "lib/foliage_push.glsl"
#include "lib/trunk_flex.glsl"

uniform vec3 cameraPos;
uniform float uPushable;
uniform float uPushModelBase;
uniform float uPushModelSpan;

out vec2 vUV;
out vec3 vNormal;
out vec4 vWorld;
flat out float vInstanceDistance;
flat out int vLeaf;

// The world position bent by the bodies near a plant and by the lean of a tree.
vec3 bentByBodies(vec3 world, vec3 local)
{
    vec3 foot = (aInstance * vec4(0.0, uPushModelBase, 0.0, 1.0)).xyz;
    float up = clamp((local.y - uPushModelBase) / max(uPushModelSpan, 1e-3), 0.0, 1.0);
    if (uPushable > 0.5) {
        vec2 dir;
        float plantHeight = length(mat3(aInstance) * vec3(0.0, uPushModelSpan, 0.0));
        float bend = krFoliageBend(foot, plantHeight, dir);
        world = krFoliageLay(world, foot, up, dir, bend);
        world += krFoliagePush(world, up);
    }
    return krTrunkFlex(world, foot, up, krTrunkFlexTilt(foot.xz));
}

void main()
{
    if (uBillboard) {
        placeVertex(krSpriteCorner(aPos), vec3(0.0, 1.0, 0.0), vWorld, vNormal);
        vNormal = uBillboardNormal;
    } else {
        vec3 local = posedPosition(aPos, aOwner);
        if (!useAnimation) local += krObjectSway(local, aFoliage);
        placeVertex(local, animatedNormal(aNormal, aOwner), vWorld, vNormal);
        if (!useAnimation) vWorld.xyz = bentByBodies(vWorld.xyz, local);
    }
    vUV = aUV;
    vInstanceDistance = length(aInstance[3].xyz - cameraPos);
    vLeaf = (aFlags & 5u) == 5u ? 1 : 0;   // double-sided opacity faces are leaves
    gl_Position = projection_view * vWorld;
}
