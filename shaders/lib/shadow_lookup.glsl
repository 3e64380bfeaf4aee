// Whether a world point is lit by a light whose depth map was drawn through the matrix: 1 lit,
// 0 in shadow; outside the map everything counts as lit.
float krShadowLit(sampler2D depthMap, mat4 matrix, vec3 world)
{
    vec4 lightSpace = matrix * vec4(world, 1.0);
    vec3 projected = lightSpace.xyz / max(lightSpace.w, 1e-6) * 0.5 + 0.5;
    if (any(lessThan(projected, vec3(0.0))) || any(greaterThan(projected, vec3(1.0)))) return 1.0;
    return projected.z - 0.002 > texture(depthMap, projected.xy).r ? 0.0 : 1.0;
}
