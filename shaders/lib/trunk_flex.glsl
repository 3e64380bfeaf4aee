// Trees leaning away from heavy bodies: per leaning tree its anchor and its lean toward x and z.
// A trunk bends rather than hinges: half the lean at the root, all of it at the crown. Needs
// lib/horizontal_rotation.glsl included before it.
#ifndef KR_TRUNK_FLEX_INCLUDED
#define KR_TRUNK_FLEX_INCLUDED
#define KR_MAX_FLEX 16
uniform int uFlexCount = 0;
uniform vec4 uFlex[KR_MAX_FLEX]; // anchor x, z, tilt x, z

// The lean of the tree standing at the foot, (0, 0) for any other placement.
vec2 krTrunkFlexTilt(vec2 foot)
{
    for (int i = 0; i < uFlexCount && i < KR_MAX_FLEX; ++i) {
        vec2 d = uFlex[i].xy - foot;
        if (dot(d, d) < 1.0) return uFlex[i].zw;
    }
    return vec2(0.0);
}

vec3 krTrunkFlex(vec3 p, vec3 foot, float up, vec2 tilt)
{
    float lean = length(tilt);
    if (lean < 1e-4) return p;
    float u = clamp(up, 0.0, 1.0);
    return krTurnToward(p, foot, tilt / lean, lean * (0.5 + 0.5 * u * (3.0 - u) * 0.5));
}
#endif
