#version 410 core
// Props and world objects: the skin with its wounds, the char and blood marks, the sun's shadow,
// and the crossfade between the mesh and its far sprite.
#include "lib/model_shading.glsl"
#include "lib/object_char.glsl"
#include "lib/object_lod.glsl"
#include "lib/object_sprite.glsl"
#include "lib/shadow_lookup.glsl"

uniform bool enableShadows;
uniform sampler2D shadowMap;
uniform mat4 lightSpaceMatrix;
uniform float shadowStrength;

in vec2 vUV;
in vec3 vNormal;
in vec4 vWorld;
flat in float vInstanceDistance;
flat in int vLeaf;
out vec4 fragColor;

void main()
{
    if (krLodFadesOut(vInstanceDistance, gl_FragCoord.xy))
        discard;
    vec4 skin = modelSkin(vUV);
    if (uBillboard ? krSpriteTexelElsewhere(skin.a) : enable_transparency && skin.a < 0.5)
        discard;
    vec3 normal = length(vNormal) > 1e-6 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
    vec3 marked = krApplyObjectMarks(skin.rgb, vWorld.xyz, normal, vLeaf == 1);
    float sun = 1.0;
    if (enableShadows)
        sun = 1.0 - clamp(shadowStrength, 0.0, 1.0) * (1.0 - krShadowLit(shadowMap, lightSpaceMatrix, vWorld.xyz));
    fragColor = lightModel(marked, normal, sun);
}
