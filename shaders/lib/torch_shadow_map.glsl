#ifndef KR_TORCH_SHADOW_MAP_INCLUDED
#define KR_TORCH_SHADOW_MAP_INCLUDED
// The fraction of the torch's light blocked at a fragment, from the torch's depth map.
uniform sampler2D flashlightShadowMap;
uniform mat4 flashlightSpaceMatrix;

float krTorchShadowMap(vec3 worldPos, vec3 lampPos)
{
    vec4 lightSpace = flashlightSpaceMatrix * vec4(worldPos, 1.0);
    if (lightSpace.w <= 0.0)
        return 0.0;
    vec3 projected = lightSpace.xyz / lightSpace.w * 0.5 + 0.5;
    if (projected.z > 1.0 || any(lessThan(projected.xy, vec2(0.0))) || any(greaterThan(projected.xy, vec2(1.0))))
        return 0.0;
    float bias = 0.0005 + 0.00002 * length(worldPos - lampPos);
    vec2 texel = 1.0 / vec2(textureSize(flashlightShadowMap, 0));
    float blocked = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            blocked += projected.z - bias > texture(flashlightShadowMap, projected.xy + vec2(x, y) * texel).r ? 1.0 : 0.0;
    return blocked / 9.0;
}
#endif
